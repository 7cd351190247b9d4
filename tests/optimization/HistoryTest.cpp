// The optimization history: time stamps, resampling a run onto the time
// axis, summing and averaging runs, the plot text and its file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestForm.h"

namespace tess::test {
namespace {

// The stamp is (year x 365 + day of the year) days plus the time of day. Its calendar has no leap
// day, so a span across February 29 comes out shorter than the real one.
TEST(History, TimeStampCountsHundredthsOfA365DayYear) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
    long double expected;
  };
  // (2001 x 365 + 1) days x 8640000 hundredths.
  const long double jan1 = 6310362240000.0L;
  // The time of day is cut, not rounded, to hundredths: 13:45:30.567 gives 13 x 360000 + 45 x 6000
  // + 30 x 100 + 56 = 4953056. March 1 lies 31 + 28 = 59 days after January 1.
  for (const Case& c : {Case{2001, 1, 1, 0, 0, 0, 0, jan1},
                        Case{2001, 1, 1, 13, 45, 30, 567, jan1 + 4953056},
                        Case{2001, 1, 1, 0, 0, 0, 10, jan1 + 1},
                        Case{2001, 1, 1, 0, 0, 0, 999, jan1 + 99},
                        Case{2001, 3, 1, 0, 0, 0, 0, jan1 + 59 * 8640000.0L},
                        Case{2001, 12, 31, 0, 0, 0, 0, jan1 + 364 * 8640000.0L}}) {
    EXPECT_EQ(TForm1::TimeStampOf(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms)),
              c.expected)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << "."
        << c.ms;
  }
  // 29 February counts as 1 March; the turn of a year is one tick.
  EXPECT_EQ(TForm1::TimeStampOf(EncodeDateTime(2024, 2, 29, 12, 0, 0, 0)),
            TForm1::TimeStampOf(EncodeDateTime(2024, 3, 1, 12, 0, 0, 0)));
  EXPECT_EQ(TForm1::TimeStampOf(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0)) -
                TForm1::TimeStampOf(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999)),
            1.0L);
}

// Rows of the current run's history: islands 1..3, overall, elapsed time.
void SetHistory(TForm1& f, const std::vector<std::vector<std::string>>& rows) {
  // Row 0 is the header, so run row r goes to grid row r + 1. Column 0, the row label, is not
  // written. Each inner vector needs at least five texts, as the index is not checked.
  TStringGrid& H = f.StringGridOptimizationDB;
  H.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 1; c <= 5; ++c) H.SetCell(c, static_cast<int>(r) + 1, rows[r][c - 1]);
}

std::vector<std::string> Column(const TStringGrid& g, int c) {
  std::vector<std::string> out;
  for (int r = 1; r < g.RowCount(); ++r) out.push_back(g.Cell(c, r));
  return out;
}

// Resampling makes a staircase: tick t stands in row t + 1 and holds the latest history row whose
// time is not after t. Times 0, 100 and 250 give -1 for ticks 0 to 99, 5 for 100 to 249 and 7 for
// 250.
TEST(History, ResampleGivesOneRowPerHundredth) {
  TestForm f;
  SetHistory(*f, {{"1", "1", "1", "-1", "0"}, {"2", "2", "2", "5", "100"},
                  {"3", "3", "3", "7", "250"}});
  f->ResampleFirstRun();
  const TStringGrid& T = f->StringGridOptimizationDBTemp;
  ASSERT_EQ(T.RowCount(), 252);  // times 0..250
  for (int r = 1; r <= 251; ++r) ASSERT_EQ(T.Cell(5, r), IntToStr(r - 1)) << r;
  EXPECT_EQ(T.Cell(4, 1), "-1");
  EXPECT_EQ(T.Cell(4, 100), "-1");  // time 99
  EXPECT_EQ(T.Cell(4, 101), "5");   // time 100
  EXPECT_EQ(T.Cell(1, 101), "2");
  EXPECT_EQ(T.Cell(4, 250), "5");
  EXPECT_EQ(T.Cell(4, 251), "7");
  EXPECT_EQ(T.Cell(3, 251), "3");
}

// Two rows share time 3. The first takes tick 3 and the second moves on to tick 4, so no step
// vanishes; the row of time 5 still finds its own tick free.
TEST(History, StepsWithinOneHundredthAreShownOneTickApart) {
  TestForm f;
  SetHistory(*f, {{"1", "1", "1", "1", "0"}, {"2", "2", "2", "2", "3"},
                  {"3", "3", "3", "3", "3"}, {"4", "4", "4", "4", "5"}});
  f->ResampleFirstRun();
  EXPECT_EQ(Column(f->StringGridOptimizationDBTemp, 4),
            (std::vector<std::string>{"1", "1", "1", "2", "3", "4"}));
}

TEST(History, LaterRunsAreSummedAndAveraged) {
  TestForm f;
  SetHistory(*f, {{"1", "1", "1", "1", "0"}, {"2", "2", "2", "2", "2"},
                  {"3", "3", "3", "3", "3"}});
  f->ResampleFirstRun();
  EXPECT_EQ(Column(f->StringGridOptimizationDBTemp, 4),
            (std::vector<std::string>{"1", "1", "2", "3"}));

  // A longer run: ticks 4..6 first copy the sums of tick 3, then every tick
  // gets the value of the latest row this run had reached.
  SetHistory(*f, {{"10", "10", "10", "10", "0"}, {"20", "20", "20", "20", "1"},
                  {"30", "30", "30", "30", "6"}});
  // Tick by tick this run adds 10, 20, 20, 20, 20, 20, 30. Ticks 0 to 3 held 1, 1, 2, 3, so tick 1
  // becomes 21 and tick 6 becomes 3 + 30 = 33. Column 5 is the time axis and stays out of the
  // sums.
  f->AccumulateRun();
  const TStringGrid& T = f->StringGridOptimizationDBTemp;
  EXPECT_EQ(Column(T, 4), (std::vector<std::string>{"11", "21", "22", "23", "23", "23", "33"}));
  EXPECT_EQ(Column(T, 1), Column(T, 4));
  EXPECT_EQ(Column(T, 5), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));

  // A shorter run adds its final values to the later ticks.
  SetHistory(*f, {{"1", "1", "1", "1", "0"}, {"2", "2", "2", "2", "1"}});
  // The last value, 2, holds from tick 1 on: 21 + 2 = 23, and at the end 33 + 2 = 35. The axis
  // does not shrink.
  f->AccumulateRun();
  EXPECT_EQ(Column(T, 4), (std::vector<std::string>{"12", "23", "24", "25", "25", "25", "35"}));

  // The divisor is the number of runs summed: 12 / 3 = 4 and 35 / 3 = 11.6666666666667, with 15
  // significant digits. Plot lines put the time first, then columns 1 to 4.
  f->AverageRuns(3);
  EXPECT_EQ(Column(T, 4), (std::vector<std::string>{"4", "7.66666666666667", "8", "8.33333333333333",
                                                    "8.33333333333333", "8.33333333333333",
                                                    "11.6666666666667"}));
  f->MemoOptimisationDataForMatlab.Lines.Clear();
  f->WriteOptimizationPlotData();
  const auto& lines = f->MemoOptimisationDataForMatlab.Lines.Items;
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "0 4 4 4 4");
  EXPECT_EQ(lines[6], "6 11.6666666666667 11.6666666666667 11.6666666666667 11.6666666666667");
}

// The separator is shared by the whole process, so the destructor puts the point back even when an
// ASSERT leaves the test early.
struct DecimalComma {
  DecimalComma() { SetDecimalSeparator(','); }
  ~DecimalComma() { SetDecimalSeparator('.'); }
};

TEST(History, PlotTextAlwaysUsesADecimalPoint) {
  TestForm f;
  DecimalComma comma;
  SetHistory(*f, {{"0,75", "1", "1", "-1", "0"}, {"1,5", "1", "1", "2,25", "1"}});
  f->ResampleFirstRun();
  f->AverageRuns(1);
  f->WriteOptimizationPlotData();
  const auto& lines = f->MemoOptimisationDataForMatlab.Lines.Items;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "0 0.75 1 1 -1");
  EXPECT_EQ(lines[1], "1 1.5 1 1 2.25");

  f->MemoOptimisationDataForMatlab.Lines.Clear();
  f->StringGridOptimizationDB.SetCell(0, 1, "1");
  f->StringGridOptimizationDB.SetCell(0, 2, "2");
  // The step plot reads the history itself and starts a line with the row label of column 0: 2
  // here, where the time plot had 1.
  f->WriteStepPlotData();
  EXPECT_EQ(lines[1], "2 1.5 1 1 2.25");
}

TEST(History, RowsCopyTheThroughputTable) {
  TestForm f;
  f->AddNode(1, 100, 100, 0);
  f->AddNode(2, 200, 100, 0);
  f->CreateEdge(1, 2, 1.0f, 1);
  f->StartOptimizationHistory(true);
  // Starting the history fills row 1 and step i fills row i + 2, so step 0 gives row 2 with the
  // label 2.
  f->AddOptimizationHistoryRow(0);
  const TStringGrid& H = f->StringGridOptimizationDB;
  ASSERT_EQ(H.RowCount(), 3);
  EXPECT_EQ(H.Cell(0, 1), "1");
  EXPECT_EQ(H.Cell(0, 2), "2");
  for (int r : {1, 2}) {
    EXPECT_EQ(H.Cell(1, r), "1");
    EXPECT_EQ(H.Cell(3, r), "1");
    EXPECT_EQ(H.Cell(4, r), "-1");
  }
  EXPECT_EQ(H.Cell(5, 1), "0");
  const long double elapsed = StrToFloat(H.Cell(5, 2));
  EXPECT_GE(elapsed, 0);
  EXPECT_EQ(elapsed, std::floor(elapsed));

  // A later run of a series keeps the row label of row 1.
  f->StringGridOptimizationDB.SetCell(0, 1, "x");
  f->StartOptimizationHistory(false);
  EXPECT_EQ(H.Cell(0, 1), "x");
  EXPECT_EQ(H.RowCount(), 2);
}

TEST(History, SaveDialogWritesThePlotText) {
  TestForm f;
  f->MemoOptimisationDataForMatlab.Lines.Add("0 1 1 1 -1");
  f->MemoOptimisationDataForMatlab.Lines.Add("1 1 1 1 -1");
  // The answers are used up in order, one per dialog; nullopt stands for Cancel, which must add no
  // third file.
  f.host.DialogAnswers = {std::string("plot"), std::string("run.dat"), std::nullopt};
  f->ButtonSaveOptimizationDatFileClick();  // no extension: ".txt"
  f->ButtonSaveOptimizationDatFileClick();
  f->ButtonSaveOptimizationDatFileClick();  // cancelled
  EXPECT_EQ(f->SaveDialogOptimizationDatFile.InitialDir, f.folder.path().string());
  EXPECT_EQ(f.folder.Read("plot.txt"), "0 1 1 1 -1\r\n1 1 1 1 -1\r\n");
  EXPECT_EQ(f.folder.Read("run.dat"), "0 1 1 1 -1\r\n1 1 1 1 -1\r\n");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(f.folder.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
  EXPECT_EQ(f->SaveDialogOptimizationDatFile.Title, "Save .dat file of Optimization Data");
}

TEST(History, TimerCountsTicks) {
  TestForm f;
  f->TimerOptimization.Tag = 5;
  f->TimerOptimizationTimer();
  f->TimerOptimizationTimer();
  EXPECT_EQ(f->OptimizationTickCount, 2.0L);
  EXPECT_EQ(f->TimerOptimization.Tag, 0);
}

}  // namespace
}  // namespace tess::test
