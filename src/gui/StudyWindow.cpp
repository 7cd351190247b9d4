/*
 * Opens a study file, shows the values each of its points runs with, and runs the whole study into
 * a chosen folder. OpenStudy loads the file and hands the parsed study to the dialog, which builds
 * its table once from it. Run passes RunControl a handler for the worker and a report for the GUI
 * thread; the two share one Outcome object, and neither refers to the dialog, which closes as soon
 * as the job has started.
 */
#include "gui/StudyWindow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>

#include "runs/Context.h"
#include "runs/StudyTasks.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/QtHost.h"
#include "gui/RunControl.h"

namespace tess::gui {

namespace fs = std::filesystem;

namespace {

// Joins the numbers with spaces: {1, 3} gives "1 3", and an empty list gives an empty text.
QString VariantsText(const std::vector<int>& variants) {
  QStringList v;
  for (int a : variants) v << QString::number(a);
  return v.join(' ');
}

// How the last study run ended, for the status line at its end.
struct Outcome {
  // Written by the worker when the library returns and read by the report once the worker has
  // ended, so it needs no lock.
  int rc = 0;
  std::string err;
};

}  // namespace

// Reads study_ throughout, since st has been moved from by the time the body runs.
StudyDialog::StudyDialog(MainWindow& window, study::Study st)
    : QDialog(&window), window_(window), study_(std::move(st)) {
  setObjectName("StudyDialog");
  setWindowTitle(tr("Study %1").arg(QString::fromStdString(study_.file.filename().string())));
  const study::StudySettings& s = study_.settings;
  // The order of the arg calls matters: each call fills the lowest markers still left. The three
  // strings take %1 to %3, trials and simulations %4 and %5, the variants and the rate %6 and %7,
  // then the seed %8 and the number of points %9.
  auto* about = new QLabel(
      tr("%1\nbase: %2\nparameter set %3, %4 trials, %5 simulations per topology, variants %6, "
         "multicast rate %7, seed %8\n%9 point(s); the swept parameters are in bold, those the "
         "[model] table sets in italics")
          .arg(QString::fromStdString(study_.file.string()), QString::fromStdString(s.base.string()),
               QString::fromStdString(ParameterSetName(s.parameterSet)))
          .arg(s.trials)
          .arg(s.simulations)
          .arg(VariantsText(s.variants),
               QString::fromStdString(study::MulticastRateCaption(s.multicastRate)))
          .arg(s.seed)
          .arg(study_.points.size()),
      this);
  about->setObjectName("studySettings");
  about->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // One row per member of the block, one column per point: the values each
  // point runs with, read only.
  auto* table = new QTableWidget(this);
  table->setObjectName("studyParameters");
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Indexed as blocks[column][row]. Row names and the row count come from the first point, so
  // every point's block must list the same members in the same order. With no points the table has
  // no rows, and front() is never called.
  std::vector<std::vector<std::pair<std::string, std::string>>> blocks;
  for (const study::StudyPoint& p : study_.points) blocks.push_back(study::BlockValues(p.parameters));
  const size_t members = blocks.empty() ? 0 : blocks.front().size();
  table->setRowCount(static_cast<int>(members));
  table->setColumnCount(static_cast<int>(blocks.size()));
  QStringList points;
  // A column's header is the point's folder, followed by one "name = value" line for each swept
  // parameter.
  for (const study::StudyPoint& p : study_.points) {
    QString h = QString::fromStdString(p.folder);
    for (const study::SweptValue& v : p.swept)
      h += "\n" + QString::fromStdString(v.name + " = " + v.text);
    points << h;
  }
  table->setHorizontalHeaderLabels(points);
  auto in = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  QStringList names;
  for (size_t r = 0; r < members; ++r) {
    const std::string& name = blocks.front()[r].first;
    names << QString::fromStdString(name);
    QFont font = table->font();
    // The two marks are independent, so a name found in both lists is shown bold and italic.
    font.setBold(in(study_.swept, name));
    font.setItalic(in(study_.overridden, name));
    for (size_t c = 0; c < blocks.size(); ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(blocks[c][r].second));
      item->setFont(font);
      table->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  table->setVerticalHeaderLabels(names);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  // The suggested folder lies beside the study file and has its name without the extension:
  // /data/load.toml gives /data/load. Making the path absolute first gives a bare file name a
  // parent folder too.
  const fs::path file = fs::absolute(study_.file);
  folder_ = new QLineEdit(QString::fromStdString((file.parent_path() / file.stem()).string()), this);
  folder_->setObjectName("studyFolder");
  auto* browse = new QPushButton(tr("Browse…"), this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, tr("Folder of the study"), folder_->text());
    // A cancelled folder dialog returns an empty text, which must not wipe the folder already
    // entered.
    if (!d.isEmpty()) folder_->setText(d);
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(tr("Folder:"), this));
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* run = buttons->addButton(tr("Run Study"), QDialogButtonBox::AcceptRole);
  run->setObjectName("runStudy");
  // Run is connected to the click and not to the box's accepted signal, so the dialog stays open
  // when Run refuses and closes only through the accept() at Run's end.
  connect(run, &QPushButton::clicked, this, &StudyDialog::Run);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(about);
  layout->addWidget(table, 1);
  layout->addLayout(folderRow);
  layout->addWidget(buttons);
  resize(1000, 680);
}

void StudyDialog::Run() {
  const QString folder = folder_->text().trimmed();
  if (folder.isEmpty()) {
    window_.Host().ShowMessage(S(tr("Give the folder the study is to write into.")));
    return;
  }
  // Made absolute once here, so the handler and the report name the same folder.
  const fs::path dir = fs::absolute(fs::path(S(folder)));
  auto outcome = std::make_shared<Outcome>();
  // The lambdas capture the window, not this: the dialog deletes itself on closing, while the job
  // still runs. For the same reason the study is copied into the handler.
  MainWindow* w = &window_;
  // The files are those of `tessaran-cli study --jobs N` (the same for any
  // N): the task mode on the machine's threads, the folder locked while it runs.
  Handler handler = [st = study_, dir, outcome, w](TForm1&) {
    std::ostringstream out, err;
    runs::Context ctx;
    ctx.parameterSet = ParameterSetName(st.settings.parameterSet);
    ctx.out = &out;
    ctx.err = &err;
    QtHost* host = &w->Host();
    // The library polls the same stop request that Cancel raises, and so ends at its own next
    // check.
    ctx.stopRequested = [host] { return host->StopRequested(); };
    runs::StudyRunSettings settings;
    settings.jobs = std::max(1, QThread::idealThreadCount());
    settings.holder = "tessaran window (study)";
    // The progress line in the status bar, a few times a second at most.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    settings.onProgress = [w, last](const std::string& line) {
      const auto now = std::chrono::steady_clock::now();
      // Lines that come too soon are dropped, not delayed: after one shown at 0 ms, a line at 150
      // ms is lost and one at 250 ms is shown.
      if (now - *last < std::chrono::milliseconds(200)) return;
      *last = now;
      // The text is copied because the queued call runs later on the GUI thread, when the
      // library's line may no longer exist.
      const QString text = QString::fromStdString(line);
      QMetaObject::invokeMethod(
          w, [w, text] { w->SetStatus(QObject::tr("Study: %1 (Esc or Cancel stops it)").arg(text)); },
          Qt::QueuedConnection);
    };
    outcome->rc = runs::RunStudyFolder(ctx, st, dir, settings);
    outcome->err = err.str();
  };
  const QString where = QString::fromStdString(dir.string());
  auto report = [w, outcome, where](bool stopped) -> QString {
    // An exit code of 130 is reported as a stop even when the window's own stop flag is not set.
    if (stopped || outcome->rc == 130)
      return QObject::tr("Study stopped: the tasks that finished are whole in %1").arg(where);
    if (outcome->rc == 0) return QObject::tr("Study finished: its report is in %1").arg(where);
    // Its errors, one a line, as the command line prints them.
    std::string errors;
    // Keeps only the lines that start with "error: " and cuts those 7 characters off: "error: a",
    // "note", "error: b" becomes "a" and "b" on two lines. If no line matches, a general sentence
    // is shown instead.
    std::istringstream lines(outcome->err);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("error: ", 0) == 0) errors += (errors.empty() ? "" : "\n") + l.substr(7);
    w->Host().ShowMessage(errors.empty() ? "The study ended early." : errors);
    return QObject::tr("Study ended early (%1)").arg(where);
  };
  // The dialog does not block the window, so another job may have started since it opened. It then
  // stays open with its folder kept, and Run can be pressed again later.
  if (!window_.Runs().Start(tr("Study"), handler, report)) {
    window_.Host().ShowMessage(S(tr("Another job is running; the study did not start.")));
    return;
  }
  accept();
}

void OpenStudy(MainWindow& window) {
  TOpenDialog d;
  d.Title = "Open Study";
  d.Filter = "Study files (*.toml)|*.toml|All files (*.*)|*.*";
  d.DefaultExt = "toml";
  if (!window.Host().ExecuteOpenDialog(d)) return;
  fs::path file = d.FileName;
  // A relative name is resolved against the form's working folder, not the process's current
  // directory.
  if (file.is_relative()) file = window.Form().WorkingFolder / file;
  std::ostringstream out, err;
  runs::Context ctx;
  ctx.out = &out;
  ctx.err = &err;
  study::Study st;
  if (!runs::LoadStudyFile(ctx, file.string(), 0, 0, "opened", st)) {
    // On a failed load the library's error text becomes the message, without its trailing
    // newlines, and no dialog is created.
    std::string text = err.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    window.Host().ShowMessage(text);
    return;
  }
  auto* dlg = new StudyDialog(window, std::move(st));
  // show() returns at once, so the dialog has to free itself when it closes; until then the window
  // is its parent.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->show();
}

}  // namespace tess::gui
