#include "gui/Panes.h"

#include <QDockWidget>
#include <QPlainTextEdit>

#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"

namespace tess::gui {

Panes::Panes(MainWindow& window) : QObject(&window), window_(window) {
  log_ = new QPlainTextEdit(&window);
  log_->setObjectName("LogPane");
  log_->setReadOnly(true);
  logDock_ = new QDockWidget(tr("Message log"), &window);
  logDock_->setObjectName("LogDock");
  logDock_->setWidget(log_);
  window.addDockWidget(Qt::BottomDockWidgetArea, logDock_);
  logDock_->hide();

  nodeText_ = new QPlainTextEdit(&window);
  nodeText_->setObjectName("NodeTextPane");
  nodeText_->setReadOnly(true);
  nodeText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  nodeText_->setFont(mono);
  nodeTextDock_ = new QDockWidget(tr("Node text"), &window);
  nodeTextDock_->setObjectName("NodeTextDock");
  nodeTextDock_->setWidget(nodeText_);
  // Below the drawing area: its lines are long, and beside the form it would
  // take its room from the editing column.
  window.addDockWidget(Qt::BottomDockWidgetArea, nodeTextDock_);
  window.tabifyDockWidget(logDock_, nodeTextDock_);
  nodeTextDock_->hide();
  connect(nodeTextDock_, &QDockWidget::visibilityChanged, this, [this](bool) { window_.ScheduleSync(); });
}

Panes::~Panes() = default;

void Panes::Sync() {
  SyncLog();
  const auto& lines = window_.Form().MemoNodeText.Lines.Items;
  if (nodeTextDock_->isHidden() || nodeTextShown_ == lines) return;
  nodeTextShown_ = lines;
  QStringList text;
  for (const auto& l : lines) text << Q(l);
  nodeText_->setPlainText(text.join('\n'));
}

void Panes::RunEnded() {
  SyncLog();
  logHistory_ = log_->toPlainText();
}

// The log pane: the messages of earlier runs, then those of this run, each
// text once with the number of copies that went to the log.
void Panes::SyncLog() {
  QString text = logHistory_;
  if (window_.Running()) {
    for (const QtHost::LoggedMessage& m : window_.Host().LoggedMessages()) {
      if (!text.isEmpty()) text += '\n';
      text += tr("%1  [%2 further cop%3 not shown in a box]")
                  .arg(Q(m.text).replace('\n', QStringLiteral(" / ")))
                  .arg(m.copies)
                  .arg(m.copies == 1 ? tr("y") : tr("ies"));
    }
  }
  if (text == log_->toPlainText()) return;
  log_->setPlainText(text);
  if (!text.isEmpty()) logDock_->show();
}

}  // namespace tess::gui
