// The optimization history: after every step the island and overall average
// throughputs of the throughput table, with the time since the run began in
// hundredths of a second; the resampling of a series of runs onto one time
// axis, their sum and average; the plot text and its ".dat" file.
//
// Every figure lives as cell text: it is read with the text-to-float
// conversion and written back with the float-to-text conversion.
#include <cmath>
#include <filesystem>

#include "app/Unit1.h"

namespace tess {

namespace {
// Row 1 of the throughput table: islands 1..3 before an addition and the
// overall value, into columns 1..4 of a history row.
void CopyThroughputRow(const TStringGrid& table, TStringGrid& history, int row) {
  history.SetCell(1, row, table.Cell(4, 1));
  history.SetCell(2, row, table.Cell(5, 1));
  history.SetCell(3, row, table.Cell(6, 1));
  history.SetCell(4, row, table.Cell(10, 1));
}

// The plot text always carries a decimal point, whatever the locale wrote.
void ApplyCommaRule(TStrings& lines) {
  for (int i = 0; i < lines.Count(); ++i) lines[i] = StringReplace(lines[i], ",", ".", true);
}

// The history row that tick j (row j of the time series) shows: src moves on
// by at most one history row per tick, when that row was written by then.
int AdvanceSource(const TStringGrid& history, int src, int j) {
  if (src + 1 < history.RowCount() && StrToInt(history.Cell(5, src + 1)) <= j - 1) ++src;
  return src;
}

long double CellValue(const TStringGrid& g, int col, int row) {
  return StrToFloat(g.Cell(col, row));
}
}  // namespace

long double TForm1::TimeStampOf(TDateTime t) {
  // Every year has 365 days and February 28: a count, not a calendar.
  static const int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned short year, month, day, hour, min, sec, msec;
  DecodeDate(t, year, month, day);
  DecodeTime(t, hour, min, sec, msec);
  int days = day;
  for (int m = 1; m < month && m <= 12; ++m) days += kMonthLengths[m - 1];
  long double r = static_cast<long double>(year) * 365 + days;
  r = ((r * 24 + hour) * 60 + min) * 60 + sec;
  return r * 100 + std::floor(static_cast<long double>(msec) * 0.1);
}

void TForm1::StartOptimizationHistory(bool isFirstRun) {
  TStringGrid& H = StringGridOptimizationDB;
  H.SetRowCount(2);
  if (isFirstRun) H.SetCell(0, 1, "1");
  CopyThroughputRow(StringGridThroughputTable, H, 1);
  OptimizationClock = Now();
  OptimizationStartTimeStamp = TimeStampOf(OptimizationClock);
  H.SetCell(5, 1, "0");
}

void TForm1::AddOptimizationHistoryRow(int i) {
  TStringGrid& H = StringGridOptimizationDB;
  H.SetRowCount(H.RowCount() + 1);
  H.SetCell(0, i + 2, IntToStr(i + 2));
  CopyThroughputRow(StringGridThroughputTable, H, i + 2);
  OptimizationClock = Now();
  H.SetCell(5, i + 2, FloatToStr(TimeStampOf(OptimizationClock) - OptimizationStartTimeStamp));
}

void TForm1::ResampleFirstRun() {
  const TStringGrid& H = StringGridOptimizationDB;
  TStringGrid& T = StringGridOptimizationDBTemp;
  T.SetRowCount(2);
  for (int c = 1; c <= 5; ++c) T.SetCell(c, 1, H.Cell(c, 1));
  // One row per hundredth of a second from 0 to the run's final time.
  const long double last = CellValue(H, 5, H.RowCount() - 1);
  while (last > T.RowCount() - 2) {
    T.SetRowCount(T.RowCount() + 1);
    T.SetCell(5, T.RowCount() - 1, IntToStr(T.RowCount() - 2));
  }
  int src = 1;
  for (int j = 2; j <= T.RowCount() - 1; ++j) {
    src = AdvanceSource(H, src, j);
    for (int c = 4; c >= 1; --c) T.SetCell(c, j, H.Cell(c, src));
  }
}

void TForm1::AccumulateRun() {
  const TStringGrid& H = StringGridOptimizationDB;
  TStringGrid& T = StringGridOptimizationDBTemp;
  int src = 1;
  // A run longer than the axis so far: the earlier runs keep their final
  // sums on the new ticks.
  const long double last = CellValue(H, 5, H.RowCount() - 1);
  while (last > T.RowCount() - 2) {
    T.SetRowCount(T.RowCount() + 1);
    const int r = T.RowCount() - 1;
    T.SetCell(5, r, IntToStr(T.RowCount() - 2));
    for (int c = 4; c >= 1; --c) T.SetCell(c, r, T.Cell(c, r - 1));
  }
  for (int j = 1; j <= T.RowCount() - 1; ++j) {
    src = AdvanceSource(H, src, j);
    for (int c = 4; c >= 1; --c)
      T.SetCell(c, j, FloatToStr(CellValue(T, c, j) + CellValue(H, c, src)));
  }
}

void TForm1::AverageRuns(int N) {
  TStringGrid& T = StringGridOptimizationDBTemp;
  for (int i = 1; i <= T.RowCount() - 1; ++i)
    for (int c = 4; c >= 1; --c) T.SetCell(c, i, FloatToStr(CellValue(T, c, i) / N));
}

void TForm1::WriteOptimizationPlotData() {
  const TStringGrid& T = StringGridOptimizationDBTemp;
  TStrings& out = MemoOptimisationDataForMatlab.Lines;
  for (int r = 1; r <= T.RowCount() - 1; ++r)
    out.Add(T.Cell(5, r) + " " + T.Cell(1, r) + " " + T.Cell(2, r) + " " + T.Cell(3, r) + " " +
            T.Cell(4, r));
  ApplyCommaRule(out);
}

void TForm1::StartStepHistory() {
  TStringGrid& H = StringGridOptimizationDB;
  H.SetRowCount(2);
  H.SetCell(0, 1, "1");
  CopyThroughputRow(StringGridThroughputTable, H, 1);
}

void TForm1::AddStepHistoryRow(int i) {
  TStringGrid& H = StringGridOptimizationDB;
  H.SetRowCount(H.RowCount() + 1);
  H.SetCell(0, i + 2, IntToStr(i + 2));
  CopyThroughputRow(StringGridThroughputTable, H, i + 2);
}

void TForm1::WriteStepPlotData() {
  const TStringGrid& H = StringGridOptimizationDB;
  TStrings& out = MemoOptimisationDataForMatlab.Lines;
  for (int r = 1; r <= H.RowCount() - 1; ++r)
    out.Add(H.Cell(0, r) + " " + H.Cell(1, r) + " " + H.Cell(2, r) + " " + H.Cell(3, r) + " " +
            H.Cell(4, r));
  ApplyCommaRule(out);
}

void TForm1::ButtonSaveOptimizationDatFileClick() {
  TSaveDialog& dialog = SaveDialogOptimizationDatFile;
  // The dialog opens in the working folder, where the run's other files lie.
  dialog.InitialDir = WorkingFolder.string();
  if (!dialog.Execute(Host)) return;
  std::string name = dialog.FileName;
  if (!name.empty() && !std::filesystem::path(name).has_extension())
    name += "." + dialog.DefaultExt;
  dialog.FileName = name;
  MemoOptimisationDataForMatlab.Lines.SaveToFile(PathOf(name));
}

void TForm1::TimerOptimizationTimer() {
  OptimizationTickCount = OptimizationTickCount + 1;
  TimerOptimization.Tag = 0;
}

}  // namespace tess
