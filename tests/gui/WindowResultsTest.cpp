// The results view: the figures averaged over the trials with their 95 %
// bands, in the variants' own colours and markers; delay and jitter in ms;
// missing trials flagged; files that hold nothing named and not counted; a
// study drawn against its swept parameter.
#include <QAction>
#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <set>

#include "WindowFixture.h"
#include "figures/Palette.h"
#include "gui/ResultFiles.h"
#include "gui/ResultsView.h"

namespace tess::gui::test {

namespace {
// figure picks the quantity: 0 throughput, 1 delay, 2 jitter, 3 coverage, 4 delivery. i is the
// point along the x axis, and at() catches an index past the end of the curve.
const CurvePoint& At(const Curve& c, int figure, size_t i) {
  return c.figures[static_cast<size_t>(figure)].at(i);
}
}  // namespace

TEST(WindowResults, ResultFilesAreAveragedOverTrialsWithTheirBands) {
  tess::test::TempFolder dir;
  // Five lines per file: node counts, throughput, delay in µs, jitter in µs, coverage. Each column
  // belongs to the node count at its top, so this trial has throughput 100 at 2 nodes and 200 at
  // 6.
  dir.Write("ResultingMatlabDataTrial1Alg2.txt", "2 6 \r\n100 200 \r\n10000 20000 \r\n1000 2000 \r\n100 50 \r\n");
  dir.Write("ResultingMatlabDataTrial2Alg2.txt", "2 6 \r\n300 400 \r\n30000 40000 \r\n3000 4000 \r\n100 70 \r\n");
  // Plain line feeds and a fractional value must read as well as the CR LF files.
  dir.Write("ResultingMatlabDataTrial1Alg3.txt", "2 \n5.5 \n1000 \n2000 \n3 \n");
  dir.Write("ResultingMatlabDataTrial2Alg3.txt", "\r\n\r\n\r\n\r\n\r\n");  // a run that wrote nothing
  // Two node counts but a single throughput: the file is refused as a whole and becomes a problem,
  // and variant 4 gets no curve.
  dir.Write("ResultingMatlabDataTrial1Alg4.txt", "2 6 \r\n1 \r\n1 1 \r\n1 1 \r\n1 1 \r\n");
  dir.Write("ResultingMatlabDataTrial1Alg5.txt", "2 6 \r\n1 x \r\n1 1 \r\n1 1 \r\n1 1 \r\n");
  dir.Write("other.txt", "1\n");
  const ResultData data = ReadResults(QString::fromStdString(dir.path().string()));
  EXPECT_EQ(data.source, "result files");
  // Both Alg2 files and the first Alg3 file. The three unusable ones are listed as problems
  // instead, and other.txt, whose name does not fit, appears in neither count.
  EXPECT_EQ(data.files, 3);
  ASSERT_EQ(data.problems.size(), 3);
  EXPECT_TRUE(data.problems[0].contains("line 2: 1 values, line 1 has 2")) << data.problems[0].toStdString();
  EXPECT_TRUE(data.problems[1].contains("\"x\" is not a number"));
  EXPECT_TRUE(data.problems[2].contains("Trial2Alg3.txt: holds no values")) << data.problems[2].toStdString();
  EXPECT_FALSE(data.hasDelivery);

  // -1 draws against the node count; an index from 0 up picks a swept parameter, as the study test
  // below does.
  const ResultCurves rc = CurvesOf(data, -1);
  ASSERT_EQ(rc.curves.size(), 2u);
  EXPECT_EQ(rc.mostTrials, 2);
  const Curve& a2 = rc.curves[0];
  EXPECT_EQ(a2.variant, 2);
  EXPECT_EQ(a2.trials, 2);
  // Throughput at 2 nodes: 100 and 300 -> 200 +- t(1) * 141.42 / sqrt(2).
  EXPECT_DOUBLE_EQ(At(a2, 0, 0).x, 2);
  EXPECT_DOUBLE_EQ(At(a2, 0, 0).mean, 200);
  // The deviation of 100 and 300 is 141.42, divided by sqrt(2) gives 100, and t for one degree of
  // freedom is 12.706, so the band reaches 1270.6 either way.
  EXPECT_NEAR(At(a2, 0, 0).half, 12.706 * 100, 1e-9);
  EXPECT_DOUBLE_EQ(At(a2, 1, 1).mean, 30);  // delay in ms: 20000 and 40000 µs
  EXPECT_DOUBLE_EQ(At(a2, 2, 1).mean, 3);   // jitter in ms
  EXPECT_DOUBLE_EQ(At(a2, 3, 1).mean, 60);  // coverage
  EXPECT_TRUE(a2.figures[4].empty());       // no delivery in these files
  EXPECT_EQ(rc.curves[1].trials, 1);        // the empty file is not a trial
  // One trial has no spread to estimate, so its band is zero wide instead of a division by n - 1 =
  // 0.
  EXPECT_DOUBLE_EQ(At(rc.curves[1], 0, 0).half, 0);

  ResultsView view(QString::fromStdString(dir.path().string()), nullptr);
  EXPECT_EQ(view.CurveCount(), 2);
  EXPECT_EQ(view.CurveNames(0), (QStringList{"Alg2 (TIA Enh1)", "Alg3 (TIA Enh2) — 1 of 2 trials"}));
  EXPECT_TRUE(view.Summary().contains("Missing trials: Alg3 (TIA Enh2) has 1 of 2 trials"))
      << view.Summary().toStdString();
  EXPECT_TRUE(view.Summary().contains("holds no values")) << view.Summary().toStdString();
  EXPECT_TRUE(view.Chart(1)->axes(Qt::Vertical).at(0)->titleText().contains("(ms)"));
}

TEST(WindowResults, SevenVariantsInSevenColoursAndMarkersFromTheFiguresPalette) {
  tess::test::TempFolder dir;
  std::string csv =
      "variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,jitter_us,"
      "coverage_pct,delivery_pct\n";
  // 7 variants, 3 trials and 2 topologies give 42 rows. Delivery depends on the trial alone (81,
  // 82, 83), so each curve has the mean 82.
  for (int v = 2; v <= 8; ++v)
    for (int t = 1; t <= 3; ++t)
      for (int k = 1; k <= 2; ++k)
        csv += std::to_string(v) + ",x," + std::to_string(t) + "," + std::to_string(k) + "," +
               std::to_string(4 * k) + "," + std::to_string(100 * v + t) + ",20000,3000,90," +
               std::to_string(80 + t) + "\n";
  dir.Write("results.csv", csv);
  ResultsView view(QString::fromStdString(dir.path().string()), nullptr);
  ASSERT_EQ(view.CurveCount(), 7);
  std::set<QRgb> colours;
  std::set<std::pair<int, bool>> markers;
  // Chart 4 is delivery. Line and scatter series are told apart by type, and a series of another
  // kind is passed over.
  for (QAbstractSeries* s : view.Chart(4)->series()) {
    if (auto* marks = qobject_cast<QScatterSeries*>(s)) {
      // A marker counts as its shape together with whether it is hollow, so two variants may share
      // a shape if just one of them is filled white.
      markers.insert({static_cast<int>(marks->markerShape()), marks->brush().color() == Qt::white});
      continue;
    }
    if (auto* line = qobject_cast<QLineSeries*>(s)) {
      colours.insert(line->pen().color().rgb());
      // One point for each node count, 4 and 8; the trials are already merged.
      ASSERT_EQ(line->count(), 2);
      EXPECT_DOUBLE_EQ(line->at(0).y(), 82);  // delivery, the mean over trials 1..3
    }
  }
  // The sets drop duplicates, so seven entries mean that no two variants look alike.
  EXPECT_EQ(colours.size(), 7u);
  EXPECT_EQ(markers.size(), 7u);
  EXPECT_TRUE(colours.count(QColor::fromRgb(figures::StyleOf(3).rgb).rgb()));
  EXPECT_FALSE(view.Summary().contains("Missing")) << view.Summary().toStdString();
  view.resize(1100, 720);
  view.show();
  // The picture stays in the build folder to be looked at; the test itself only requires that it
  // could be written.
  EXPECT_TRUE(view.grab().save(QStringLiteral(TESSARAN_BUILD_DIR "/window-results.png"), "PNG"));
}

TEST(WindowResults, AStudyIsDrawnAgainstItsSweptParameter) {
  tess::test::TempFolder dir;
  std::string csv =
      "# partial study: 1 of 3 points not done\n"
      "point,MaxK,variant,variant_caption,trial,topology,non_gw_nodes,throughput_kbps,delay_us,"
      "jitter_us,coverage_pct,delivery_pct\n";
  // Throughput is 100 * k + 10 * topo, the same in both trials: 110 and 120 for MaxK 1, 310 and
  // 320 for MaxK 3. That gives the means 115 and 315 expected below.
  for (int k : {1, 3})
    for (int t = 1; t <= 2; ++t)
      for (int topo = 1; topo <= 2; ++topo)
        csv += "p" + std::to_string(k) + "," + std::to_string(k) + ",2,x," + std::to_string(t) + "," +
               std::to_string(topo) + "," + std::to_string(4 * topo) + "," +
               std::to_string(100 * k + 10 * topo) + ",1000,1000,50,50\n";
  dir.Write("results.csv", csv);
  const ResultData data = ReadResults(QString::fromStdString(dir.path().string()));
  EXPECT_EQ(data.sweptNames, QStringList{"MaxK"});
  // The leading comment line of the CSV comes back without its "# ".
  EXPECT_EQ(data.partial, "partial study: 1 of 3 points not done");
  const ResultCurves rc = CurvesOf(data, 0);
  EXPECT_EQ(rc.xTitle, "MaxK");
  ASSERT_EQ(rc.curves.size(), 1u);
  // Eight rows shrink to two points, one per value of MaxK, because topologies and trials are
  // averaged away.
  ASSERT_EQ(rc.curves[0].figures[0].size(), 2u);
  EXPECT_DOUBLE_EQ(At(rc.curves[0], 0, 0).x, 1);
  EXPECT_DOUBLE_EQ(At(rc.curves[0], 0, 0).mean, 115);  // each trial's mean over its topologies
  EXPECT_DOUBLE_EQ(At(rc.curves[0], 0, 1).x, 3);
  EXPECT_DOUBLE_EQ(At(rc.curves[0], 0, 1).mean, 315);

  ResultsView view(QString::fromStdString(dir.path().string()), nullptr);
  EXPECT_EQ(view.CurveCount(), 1);
  EXPECT_TRUE(view.Chart(0)->title().contains("MaxK")) << view.Chart(0)->title().toStdString();
  EXPECT_TRUE(view.Summary().contains("Partial")) << view.Summary().toStdString();
}

// The file goes into the fixture's folder and no path is passed on, so the menu action has to find
// the working folder by itself.
TEST_F(WindowTest, ResultsMenuDrawsTheWorkingFolder) {
  folder.Write("ResultingMatlabDataTrial1Alg8.txt", "2 \r\n1 \r\n1 \r\n1 \r\n1 \r\n");
  w->Action("actionResults")->trigger();
  auto* view = w->findChild<ResultsView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->CurveCount(), 1);
  // One column in one file makes one row, one variant and one trial.
  EXPECT_TRUE(view->Summary().startsWith("result files: 1 row(s) of 1 variant(s), 1 trial(s) at most"))
      << view->Summary().toStdString();
}

}  // namespace tess::gui::test
