// View → Replay…: a trace opened over the open network, what the slider's
// time shows against the trace's own rows, the trace of the window's next
// simulation, and the files it refuses.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "WindowFixture.h"
#include "cli/Cli.h"
#include "gui/GuiSupport.h"
#include "gui/NetworkDocument.h"
#include "gui/ReplayWindow.h"

namespace tess::gui::test {
namespace {

// A data row of a trace, read here straight from its text: time, event,
// node, end and the peers (the routing's JSON is skipped).
struct TextRow {
  long long time = 0;
  std::string event;
  int node = -1, id = -1;
  long long end = -1;
  std::vector<int> peers;
};

std::vector<TextRow> RowsOf(const std::string& file) {
  std::ifstream in(file);
  std::vector<TextRow> rows;
  std::string line;
  bool columns = false;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) continue;
    if (!columns) {
      columns = true;  // the column names
      continue;
    }
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (f.size() < 10 && std::getline(ss, cell, ',')) f.push_back(cell);
    std::getline(ss, cell);
    TextRow r;
    r.time = std::stoll(f[0]);
    r.event = f[1];
    if (!f[2].empty()) r.node = std::stoi(f[2]);
    if (f.size() > 4 && !f[4].empty()) r.id = std::stoi(f[4]);
    if (f.size() > 8 && !f[8].empty()) r.end = std::stoll(f[8]);
    if (r.event != "routing") {
      std::stringstream peers(cell);
      int p;
      while (peers >> p) r.peers.push_back(p);
    }
    rows.push_back(r);
  }
  return rows;
}

class ReplayTest : public WindowTest {
 protected:
  void OpenNetwork(const std::string& example) {
    answers = {tess::test::ExamplePath(example)};
    Click(F().ButtonOpenFile);
    ASSERT_EQ(F().NumOfActiveNodes > 0, true);
  }
  // `simulate --trace` of an example network, variant 5 ("LCRT Enh1").
  std::string TraceOf(const std::string& example, const std::string& name) {
    const std::string network = tess::test::ExamplePath(example), out = Path(name);
    const char* argv[] = {"tessaran-cli", "simulate", network.c_str(), "--algorithm", "5",
                          "--simulations", "1", "--trace", out.c_str()};
    std::ostringstream o, e;
    EXPECT_EQ(cli::Run(9, argv, o, e), 0) << e.str();
    return out;
  }
  ReplayWindow* Replay() {
    w->Action("actionReplay")->trigger();
    auto* r = w->findChild<ReplayWindow*>();
    EXPECT_NE(r, nullptr);
    return r;
  }
  // Open Trace… with the file given to its dialog.
  bool OpenTrace(ReplayWindow* r, const std::string& file) {
    QSignalSpy loaded(r, &ReplayWindow::Loaded);
    answers = {file};
    QTest::mouseClick(r->findChild<QPushButton*>("ReplayOpen"), Qt::LeftButton);
    if (!loaded.wait(20000)) return false;
    return loaded.front().front().toBool();
  }
};

TEST_F(ReplayTest, TheSliderShowsTheSendsTheTraceHasInProgressAtItsTime) {
  OpenNetwork("base-a.txt");
  const std::string file = TraceOf("base-a.txt", "base-a-trace.csv");
  ReplayWindow* r = Replay();
  ASSERT_TRUE(OpenTrace(r, file)) << S(r->Problem());
  EXPECT_TRUE(r->Problem().isEmpty());
  EXPECT_EQ(r->Header().variant, "LCRT Enh1");
  EXPECT_EQ(r->Duration(), 100'000'000);
  auto* slider = r->findChild<QSlider*>("ReplaySlider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->maximum(), 100'000);  // ms

  const std::vector<TextRow> rows = RowsOf(file);
  std::vector<std::pair<int, int>> links;  // of the header's "# link: a,b,rate" lines
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind("# ", 0) == 0)
      if (line.rfind("# link: ", 0) == 0) {
        int a = 0, b = 0;
        std::sscanf(line.c_str(), "# link: %d,%d", &a, &b);
        links.emplace_back(a, b);
      }
  }
  ASSERT_EQ(links.size(), 11u);
  std::vector<const TextRow*> sends;
  for (const TextRow& row : rows)
    if (row.event == "send") sends.push_back(&row);
  ASSERT_GT(sends.size(), 1000u);
  // The times: the slider's whole milliseconds at the video start, round
  // sends all over the run, and the exact microseconds of a send's start,
  // the last one before its end and its end (a send is on air from its start
  // to just before its end), set on the replay's clock as the jumps set it.
  std::vector<long long> times{0, 10'000'000, 20'000'000, 99'999'000};
  for (std::size_t i = 0; i < sends.size(); i += sends.size() / 40) {
    times.push_back(sends[i]->time / 1000 * 1000);
    times.push_back((sends[i]->end + 999) / 1000 * 1000);
    for (long long exact : {sends[i]->time, sends[i]->end - 1, sends[i]->end}) times.push_back(exact);
  }
  for (long long t : times) {
    if (t % 1000 == 0) {
      if (slider->value() == t / 1000) slider->setValue(slider->value() == 0 ? 1 : 0);
      slider->setValue(static_cast<int>(t / 1000));
    } else {
      r->SetTime(t);
    }
    ASSERT_EQ(r->Time(), t);
    std::multiset<std::pair<int, std::vector<int>>> expected, shown;
    for (const TextRow* s : sends)
      if (s->time <= t && t < s->end) expected.insert({s->node, s->peers});
    const ReplayTimeline& tl = r->Index()->Timeline();
    for (int i : r->State().active) {
      const ReplaySend& s = tl.sends[static_cast<std::size_t>(i)];
      const auto receivers = tl.ReceiversOf(s);
      shown.insert({s.sender, std::vector<int>(receivers.begin(), receivers.end())});
    }
    EXPECT_EQ(shown, expected) << "at " << t << " us";
    // Shaded: the senders, their receivers and every neighbour of those.
    std::set<int> blocked;
    for (const auto& [sender, receivers] : expected) {
      blocked.insert(sender);
      for (int rx : receivers) {
        blocked.insert(rx);
        for (const auto& [a, b] : links) {
          if (a == rx) blocked.insert(b);
          if (b == rx) blocked.insert(a);
        }
      }
    }
    const std::vector<int> shaded = r->BlockedNodes();
    EXPECT_EQ(std::set<int>(shaded.begin(), shaded.end()), blocked) << "at " << t << " us";
  }

  // The video packets counted at each receiver at the end: those of the
  // measured stream (after the last clear) that arrived.
  slider->setValue(slider->maximum());
  std::size_t lastClear = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].event == "clear") lastClear = i;
  std::map<int, std::set<int>> received;
  for (std::size_t i = lastClear; i < rows.size(); ++i)
    if ((rows[i].event == "recv" || rows[i].event == "wire") && rows[i].end <= r->Time())
      received[rows[i].node].insert(rows[i].id);
  ASSERT_FALSE(r->Header().receivers.empty());
  for (int receiver : r->Header().receivers)
    EXPECT_EQ(r->State().received[static_cast<std::size_t>(receiver)], static_cast<int>(received[receiver].size()))
        << "receiver " << receiver;
  // The trees of the run's routing from its construction on.
  slider->setValue(9'999);
  EXPECT_EQ(r->State().routing, -1);
  slider->setValue(10'000);
  EXPECT_EQ(r->State().routing, 0);

  // Next Send of the source: its next send row after the slider's time.
  slider->setValue(30'000);
  r->ChooseNode(12);
  QTest::mouseClick(r->findChild<QPushButton*>("ReplayNextSend"), Qt::LeftButton);
  long long next = -1;
  for (const TextRow* s : sends)
    if (s->node == 12 && s->time > 30'000'000) {
      next = s->time;
      break;
    }
  EXPECT_EQ(r->Time(), next);
  // Playing moves the clock on and draws.
  const int painted = r->LayerPaints();
  r->SetSpeed(100);
  r->Play(true);
  QTRY_VERIFY(r->Time() > next && r->LayerPaints() > painted);
  r->Play(false);
}

TEST_F(ReplayTest, TracingTheNextSimulationWritesSimulatesTraceAndPlaysIt) {
  // The trace is written beside the network's file: a copy of the example.
  const std::string copy = Path("base-a.txt");
  std::filesystem::copy_file(tess::test::ExamplePath("base-a.txt"), copy);
  answers = {copy};
  Click(F().ButtonOpenFile);
  F().ComboBoxAlgorithmSet.SetItemIndex(4);  // "LCRT Enh1", variant 5
  w->SyncAll();
  ReplayWindow* r = Replay();
  QSignalSpy loaded(r, &ReplayWindow::Loaded);
  QTest::mouseClick(r->findChild<QPushButton*>("ReplayTraceNext"), Qt::LeftButton);
  ASSERT_TRUE(loaded.wait(30000)) << S(r->StatusText());
  ASSERT_TRUE(loaded.front().front().toBool()) << S(r->Problem());
  const std::string traced = Path("base-a-alg5-trace.csv");
  EXPECT_EQ(S(r->FileName()), traced);
  EXPECT_TRUE(messages.empty()) << messages.front();  // base-a's run says nothing
  // The same rows as the command line's trace of the same file.
  const char* argv[] = {"tessaran-cli", "simulate", copy.c_str(), "--algorithm", "5",
                        "--simulations", "1", "--trace", "alone.csv"};
  const std::string alone = Path("alone.csv");
  argv[8] = alone.c_str();
  std::ostringstream o, e;
  ASSERT_EQ(cli::Run(9, argv, o, e), 0) << e.str();
  auto body = [](const std::string& f) {
    std::ifstream in(f);
    std::string text, line;
    while (std::getline(in, line))
      if (line.rfind("# network: ", 0) != 0) text += line + "\n";  // it names the file as given
    return text;
  };
  EXPECT_EQ(body(traced), body(alone));
}

TEST_F(ReplayTest, NextLossGoesToTheVideoPacketsAReceiverNeverGot) {
  // In small-a's run with "LCRT Enh1" the video reaches no receiver.
  OpenNetwork("small-a.txt");
  const std::string file = TraceOf("small-a.txt", "small-a-trace.csv");
  ReplayWindow* r = Replay();
  ASSERT_TRUE(OpenTrace(r, file)) << S(r->Problem());
  const std::vector<TextRow> rows = RowsOf(file);
  long long origin = -1;  // the measured stream's: its last stream row
  std::size_t received = 0;
  for (const TextRow& row : rows) {
    if (row.event == "stream") origin = row.end;
    if (row.event == "clear") received = 0;
    if (row.event == "recv" || row.event == "wire") ++received;
  }
  ASSERT_EQ(received, 0u);
  ASSERT_EQ(r->Header().receivers.size(), 4u);
  EXPECT_EQ(r->Losses().size(), 4u * 800u);  // VideoDuration 80 s of 10 packets a second
  QTest::mouseClick(r->findChild<QPushButton*>("ReplayNextLoss"), Qt::LeftButton);
  EXPECT_EQ(r->Time(), origin);
  EXPECT_NE(S(r->StatusText()).find("Video packet 0"), std::string::npos) << S(r->StatusText());
  r->SetTime(r->Duration());
  QTest::mouseClick(r->findChild<QPushButton*>("ReplayNextLoss"), Qt::LeftButton);
  EXPECT_NE(S(r->StatusText()).find("No packet is lost after"), std::string::npos) << S(r->StatusText());
}

TEST_F(ReplayTest, FilesThatCannotBeReplayedSayWhy) {
  OpenNetwork("base-a.txt");
  const std::string good = TraceOf("base-a.txt", "good.csv");
  const std::string other = TraceOf("small-a.txt", "small-a-trace.csv");
  std::string text;
  {
    std::ifstream in(good);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  // Cut halfway through a row, and after a whole row.
  const std::string cut = Path("cut.csv"), cutRow = Path("cut-row.csv");
  std::ofstream(cut) << text.substr(0, text.size() / 2);
  std::ofstream(cutRow) << text.substr(0, text.find('\n', text.size() / 2) + 1);
  struct Case {
    std::string file;
    std::vector<std::string> said;  // what the message holds
  };
  const std::vector<Case> cases{
      {tess::test::ExamplePath("base-a.txt"), {"base-a.txt", "trace"}},
      {cut, {"cut.csv", "cut short"}},
      {cutRow, {"cut-row.csv", "cut short"}},
      {other, {"another network", "small-a.txt", "base-a.txt"}},
      {Path("missing.csv"), {"missing.csv"}},
  };
  ReplayWindow* r = Replay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(OpenTrace(r, c.file));
    EXPECT_FALSE(r->HasTrace());
    const std::string why = S(r->Problem());
    for (const std::string& s : c.said) EXPECT_NE(why.find(s), std::string::npos) << why;
    EXPECT_EQ(S(r->StatusText()), why);
  }
  // A good trace after them opens, and a bad one later leaves it on screen.
  ASSERT_TRUE(OpenTrace(r, good));
  EXPECT_FALSE(OpenTrace(r, cut));
  EXPECT_TRUE(r->HasTrace());
  EXPECT_EQ(S(r->FileName()), good);
}

}  // namespace
}  // namespace tess::gui::test
