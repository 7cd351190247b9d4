// The widgets that show the form's controls: one widget per control, made at
// the control's place and brought up to date from it at every
// synchronisation. Input on a widget goes back into the control (typed text,
// a chosen item) and starts the control's handler through the window.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "controls/Controls.h"
#include "gui/Handlers.h"

class QWidget;

namespace tess::gui {

class GridView;
class MainWindow;

class ControlMirrors : public QObject {
  Q_OBJECT

 public:
  explicit ControlMirrors(MainWindow& window);

  // A button whose click calls `click` (nothing when `available` is false:
  // the button then stays disabled).
  QWidget* Button(TButton& b, QWidget* parent, std::function<void()> click, bool available);
  QWidget* Label(TLabel& l, QWidget* parent);
  QWidget* Panel(TPanel& p, QWidget* parent);
  // Typing writes the text into the control at once; `onChange` runs on
  // every change and `onEnter` on Enter, as operations named `title`.
  QWidget* Edit(TEdit& e, QWidget* parent, const Handler& onChange = {},
                const Handler& onEnter = {}, const QString& title = {});
  QWidget* Combo(TComboBox& c, QWidget* parent);
  QWidget* Progress(TProgressBar& p, QWidget* parent);
  QWidget* UpDown(TUpDown& u, QWidget* parent, const Handler& changing, const Handler& change,
                  const QString& title = {});
  QWidget* Shape(TShape& s, QWidget* parent);
  QWidget* Grid(TStringGrid& g, QWidget* parent);
  QWidget* Memo(TMemo& m, QWidget* parent);

  // Registers a widget made elsewhere for a control, with its synchronisation.
  void Register(const TControl& c, QWidget* w, std::function<void()> sync);
  // A synchronisation that belongs to no control (menus, panes).
  void AddSync(std::function<void()> sync) { syncers_.push_back(std::move(sync)); }
  // Where a control's widget stands: its own place unless a layout of the
  // window moves it (the editing column, the chart's border labels).
  void SetPlacement(const TControl& c, std::function<QRect(QRect)> place);

  QWidget* WidgetOf(const TControl& control) const;
  // Runs every synchronisation; widgets' signals are ignored meanwhile.
  void SyncAll();
  bool Syncing() const { return syncing_; }

  // Places w at the control's place (with the minimum size), shows or hides
  // it and enables it as the control is.
  // `placedAs` names the control whose placement applies when c is a copy.
  void SyncGeometry(QWidget* w, const TControl& c, int minWidth = 0, int minHeight = 0,
                    const TControl* placedAs = nullptr) const;

 private:
  MainWindow& window_;
  std::vector<std::function<void()>> syncers_;
  std::map<const TControl*, QWidget*> widgets_;
  std::map<const TControl*, std::function<QRect(QRect)>> placements_;
  bool syncing_ = false;
};

}  // namespace tess::gui
