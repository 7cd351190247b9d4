// Headless controls of the main window.
//
// Each control is a plain object holding exactly the properties the model
// reads and writes (Caption, Text, Left, Top, ItemIndex, Lines, Cells, ...).
// They draw nothing: a front end (the Qt window, the command line, a test)
// reads them after each handler and shows them its own way. Everything that
// needs a person -- a message box, a file dialog, "repaint this control now",
// a Cancel -- goes through THost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/SysUtils.h"

namespace tess {

// Colours as the platform encodes them: 0x00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clBtnFace = 0xF0F0F0;
constexpr TColor clGradientActiveCaption = 0xEAD1B9;

class TControl;
class TOpenDialog;
class TSaveDialog;

// What the model needs from whoever runs it.
class THost {
 public:
  virtual ~THost() = default;
  // A modal message box; returns when the person has dismissed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message of the model that one simulation raised `count` times (more
  // than once), given once when the simulation ends or is stopped instead of
  // at every occurrence. A host that keeps messages as records takes the
  // text and the count apart; by default it is one message with the count.
  virtual void ShowRepeatedMessage(const std::string& text, unsigned long long count) {
    ShowMessage(text + " (" + std::to_string(count) + " times in this simulation)");
  }
  // Modal file dialogs: true when confirmed, with dialog.FileName set to the
  // chosen file (a full or working-folder-relative path).
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
  virtual bool ExecuteSaveDialog(TSaveDialog& dialog) = 0;
  // "Repaint this control now" during long work. Front ends may throttle.
  virtual void Refresh(const TControl& /*control*/) {}
  // Whether a refresh now would be shown. The engine builds the texts of the
  // labels it updates at every event only then (and once at the end of a
  // run); a host that shows nothing during a run says false.
  virtual bool WantsRefresh() { return false; }
  // The form was repainted (every line drawn on its canvas is gone).
  virtual void FormRepainted() {}
  // True once the person asked the running job to stop.
  virtual bool StopRequested() { return false; }
};

// Raised when a long job stops because the person asked it to.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation stopped by the user") {}
};

class TControl {
 public:
  virtual ~TControl() = default;
  std::string Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Enabled = true;
  int Tag = 0;
  THost* Host = nullptr;  // set by the form; used by Refresh
  // Repaint at once (the platform's Refresh).
  void Refresh() const {
    if (Host) Host->Refresh(*this);
  }
};

// A label. Auto-sized labels take the width and height of their caption in
// the window's default font (6 x 13 pixels a character cell), so that the
// model can centre them without a real font.
class TLabel : public TControl {
 public:
  std::string Caption;
  bool AutoSize = true;
  TColor Color = clBtnFace;
  TColor FontColor = clBlack;
  bool FontBold = false;
  bool Transparent = true;
  void SetCaption(const std::string& text) {
    Caption = text;
    if (AutoSize) {
      Width = 6 * static_cast<int>(text.size());
      Height = 13;
    }
  }
};

class TButton : public TControl {
 public:
  std::string Caption;
};

class TPanel : public TControl {
 public:
  std::string Caption;
  TColor Color = clBtnFace;
  bool CaptionLeft = false;
};

class TEdit : public TControl {
 public:
  std::string Text;
};

class TStrings {
 public:
  std::vector<std::string> Items;
  int Count() const { return static_cast<int>(Items.size()); }
  void Add(const std::string& s) { Items.push_back(s); }
  void Clear() { Items.clear(); }
  std::string& operator[](int i) { return Items[static_cast<size_t>(i)]; }
  const std::string& operator[](int i) const { return Items[static_cast<size_t>(i)]; }
  // Replaces the lines with those of the file; CR LF, LF and CR all end a
  // line. EFileError when the file cannot be read.
  void LoadFromFile(const std::filesystem::path& file);
  // Replaces the lines with those of a text, split as LoadFromFile does.
  void SetText(const std::string& text);
  // Writes every line followed by CR LF. The text goes to a temporary file in
  // the same folder first and then replaces the target, so a crash never
  // leaves a half-written file in place of a good one. EFileError on failure.
  void SaveToFile(const std::filesystem::path& file) const;
  std::string Text() const;  // every line followed by CR LF
};

class TMemo : public TControl {
 public:
  TStrings Lines;
};

class TComboBox : public TControl {
 public:
  std::vector<std::string> Items;
  int ItemIndex = -1;
  std::string Text;
  // Selecting an item shows its text, as the platform's combo box does.
  void SetItemIndex(int i) {
    ItemIndex = (i >= 0 && i < static_cast<int>(Items.size())) ? i : -1;
    if (ItemIndex >= 0) Text = Items[static_cast<size_t>(ItemIndex)];
  }
};

class TProgressBar : public TControl {
 public:
  int Min = 0, Max = 100, Position = 0, Step = 1;
  bool Smooth = false;
  void StepIt() {
    Position += Step;
    if (Position > Max) Position = Max;
  }
};

class TUpDown : public TControl {
 public:
  int Min = 0, Max = 100, Position = 0;
  bool Wrap = false;
  TEdit* Associate = nullptr;
};

enum class TShapeType { stCircle, stRectangle };
enum class TBrushStyle { bsSolid, bsClear, bsDiagCross };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TShape : public TControl {
 public:
  TShapeType Shape = TShapeType::stRectangle;
  TBrush Brush;
  bool PenVisible = true;
  TShape() { Width = 65; Height = 65; }
};

class TStringGrid : public TControl {
 public:
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedRows = 1, FixedCols = 1;
  std::vector<int> ColWidths;
  // Cells outside ColCount x RowCount keep their text but are not shown.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

 private:
  int cols_ = 5, rows_ = 5;
  std::vector<std::vector<std::string>> cells_;  // [row][col]
};

class TTabbedNotebook : public TControl {
 public:
  std::vector<std::string> Pages;
  int PageIndex = 0;
};

class TOpenDialog {
 public:
  std::string Title, Filter, DefaultExt, FileName, InitialDir;
  bool Execute(THost& host) { return host.ExecuteOpenDialog(*this); }
};

class TSaveDialog {
 public:
  std::string Title, Filter, DefaultExt, FileName, InitialDir;
  bool Execute(THost& host) { return host.ExecuteSaveDialog(*this); }
};

class TTimer {
 public:
  bool Enabled = false;
  int Interval = 1000;
  int Tag = 0;
};

// The form canvas keeps the lines drawn on it until the form is repainted.
struct TCanvasLine {
  int X1, Y1, X2, Y2;
  TColor Color;
  int Width;
};

class TCanvas {
 public:
  int PenWidth = 1;
  TColor PenColor = clBlack;
  std::vector<TCanvasLine> Lines;
  void MoveTo(int x, int y) { penX_ = x; penY_ = y; }
  void LineTo(int x, int y) {
    Lines.push_back({penX_, penY_, x, y, PenColor, PenWidth});
    penX_ = x;
    penY_ = y;
  }

 private:
  int penX_ = 0, penY_ = 0;
};

}  // namespace tess
