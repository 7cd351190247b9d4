/*
 * Keeps Qt widgets in step with the form's controls. A factory method builds a widget, wires the
 * user's input back to the control where there is any, and hands Register a closure that copies
 * the control's state to the widget; SyncAll runs these closures in the order of registration. The
 * closures hold the control by reference and the widget by plain pointer, so both must still exist
 * at every synchronisation.
 */
#include "gui/ControlMirrors.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "gui/GridModel.h"
#include "gui/GuiSupport.h"
#include "gui/MainWindow.h"
#include "gui/Widgets.h"

namespace tess::gui {

namespace {

// Labels and panels take the mouse, as the platform's controls do: a press on
// them never reaches the form underneath.
class SolidLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

QString ColourCss(TColor c) { return ToQColor(c).name(); }

}  // namespace

ControlMirrors::ControlMirrors(MainWindow& window) : QObject(&window), window_(window) {}

// The control's address is the key, so a registered control must not move. Registering it again
// redirects WidgetOf to the new widget, but the earlier closure keeps running.
void ControlMirrors::Register(const TControl& c, QWidget* w, std::function<void()> sync) {
  w->setObjectName(Q(c.Name));
  widgets_[&c] = w;
  syncers_.push_back(std::move(sync));
}

// Placements are looked up at every SyncGeometry, so one may be set after the widget was made and
// takes effect at the next synchronisation. A second one for the same control replaces the first.
void ControlMirrors::SetPlacement(const TControl& c, std::function<QRect(QRect)> place) {
  placements_[&c] = std::move(place);
}

QWidget* ControlMirrors::WidgetOf(const TControl& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

// Input handlers that test the flag return early, so a change made to a widget here is not written
// back as if the user had made it.
void ControlMirrors::SyncAll() {
  syncing_ = true;
  for (auto& s : syncers_) s();
  syncing_ = false;
}

// The minimum size is applied before the placement, so with Width 40 and minWidth 55 the placement
// function receives a rectangle 55 wide.
void ControlMirrors::SyncGeometry(QWidget* w, const TControl& c, int minWidth, int minHeight,
                                  const TControl* placedAs) const {
  QRect g(c.Left, c.Top, std::max(c.Width, minWidth), std::max(c.Height, minHeight));
  if (auto it = placements_.find(placedAs ? placedAs : &c); it != placements_.end()) g = it->second(g);
  if (w->geometry() != g) w->setGeometry(g);
  // isHidden tells the widget's own state; isVisible would also be false under a hidden parent.
  if (w->isHidden() == c.Visible) w->setVisible(c.Visible);
  // Explicitly disabled exactly when the control is; a locked parent still
  // disables its children on top of that.
  if (w->testAttribute(Qt::WA_ForceDisabled) == c.Enabled) w->setEnabled(c.Enabled);
}

QWidget* ControlMirrors::Button(TButton& b, QWidget* parent, std::function<void()> click,
                                bool available) {
  auto* w = new QPushButton(parent);
  connect(w, &QPushButton::clicked, this, [click] {
    if (click) click();
  });
  Register(b, w, [this, w, &b, available] {
    if (w->text() != Q(b.Caption)) w->setText(Q(b.Caption));
    // The copy carries the combined enabled state and leaves the form's control untouched. It has
    // another address, so &b is passed for the placement lookup.
    TControl c = b;
    c.Enabled = b.Enabled && available;
    SyncGeometry(w, c, 0, 0, &b);
  });
  return w;
}

QWidget* ControlMirrors::Label(TLabel& l, QWidget* parent) {
  auto* w = new SolidLabel(parent);
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The last style applied, kept for the closure: a new style sheet makes Qt restyle the widget,
  // so it is set only on a change.
  auto css = std::make_shared<QString>();
  Register(l, w, [this, w, &l, css] {
    if (w->text() != Q(l.Caption)) w->setText(Q(l.Caption));
    QString style = QStringLiteral("color: %1;").arg(ColourCss(l.FontColor));
    if (!l.Transparent) style += QStringLiteral("background: %1;").arg(ColourCss(l.Color));
    if (l.FontBold) style += QStringLiteral("font-weight: bold;");
    if (style != *css) {
      *css = style;
      w->setStyleSheet(style);
    }
    // Measured after text and style are in place, since bold type widens the label. An AutoSize
    // label grows to its hint but never falls below the control's own size.
    const QSize hint = w->sizeHint();
    SyncGeometry(w, l, l.AutoSize ? hint.width() : 0, l.AutoSize ? hint.height() : 0);
  });
  return w;
}

QWidget* ControlMirrors::Panel(TPanel& p, QWidget* parent) {
  auto* w = new SolidLabel(parent);
  w->setFrameStyle(QFrame::Panel | QFrame::Raised);
  w->setAutoFillBackground(true);
  w->setIndent(4);
  Register(p, w, [this, w, &p] {
    if (w->text() != Q(p.Caption)) w->setText(Q(p.Caption));
    w->setAlignment((p.CaptionLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    QPalette pal = w->palette();
    if (pal.color(QPalette::Window) != ToQColor(p.Color)) {
      pal.setColor(QPalette::Window, ToQColor(p.Color));
      w->setPalette(pal);
    }
    SyncGeometry(w, p);
  });
  return w;
}

QWidget* ControlMirrors::Edit(TEdit& e, QWidget* parent, const Handler& onChange,
                              const Handler& onEnter, const QString& title) {
  auto* w = new QLineEdit(parent);
  // Typing writes the text into the model at once, as the platform's edit
  // does; the edit's change handler (if any) runs on every change.
  connect(w, &QLineEdit::textEdited, this, [this, &e, onChange, title](const QString& t) {
    // Text typed while the window is running is not stored; the next synchronisation puts the
    // control's text back in the box.
    if (syncing_ || window_.Running()) return;
    e.Text = S(t);
    // What follows the text (the routing view of Source Node # and Initial
    // K) follows at once.
    if (onChange) window_.Call(onChange, title);
    else window_.ScheduleSync();
  });
  if (onEnter)
    connect(w, &QLineEdit::returnPressed, this, [this, onEnter, title] {
      if (!syncing_) window_.Call(onEnter, title);
    });
  Register(e, w, [this, w, &e] {
    // Setting equal text would send the caret to the end while the user types in the middle.
    if (w->text() != Q(e.Text)) w->setText(Q(e.Text));
    SyncGeometry(w, e);
  });
  return w;
}

QWidget* ControlMirrors::Combo(TComboBox& c, QWidget* parent) {
  auto* w = new QComboBox(parent);
  w->setEditable(false);
  // The text shown with no item selected is the combo's text, not a hint.
  QPalette pal = w->palette();
  pal.setColor(QPalette::PlaceholderText, pal.color(QPalette::ButtonText));
  w->setPalette(pal);
  connect(w, &QComboBox::activated, this, [this, &c](int i) {
    if (syncing_ || window_.Running()) return;
    c.SetItemIndex(i);
    window_.SyncAll();
  });
  auto items = std::make_shared<std::vector<std::string>>();
  Register(c, w, [this, w, &c, items] {
    if (*items != c.Items) {
      *items = c.Items;
      w->clear();
      for (const auto& s : c.Items) w->addItem(Q(s));
    }
    // An index outside the list counts as no selection: with 3 items, ItemIndex 3 becomes -1.
    const int index = (c.ItemIndex >= 0 && c.ItemIndex < w->count()) ? c.ItemIndex : -1;
    // With no item selected the combo shows its text, as the platform's does.
    if (index < 0 && w->placeholderText() != Q(c.Text)) w->setPlaceholderText(Q(c.Text));
    if (w->currentIndex() != index) w->setCurrentIndex(index);
    SyncGeometry(w, c);
  });
  return w;
}

QWidget* ControlMirrors::Progress(TProgressBar& p, QWidget* parent) {
  auto* w = new QProgressBar(parent);
  w->setTextVisible(false);
  Register(p, w, [this, w, &p] {
    if (w->minimum() != p.Min || w->maximum() != p.Max) w->setRange(p.Min, std::max(p.Min, p.Max));
    // QProgressBar ignores a value outside its range, so 120 in 0..100 is clamped to 100. The
    // inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    if (w->value() != p.Position) w->setValue(std::clamp(p.Position, p.Min, std::max(p.Min, p.Max)));
    SyncGeometry(w, p);
  });
  return w;
}

QWidget* ControlMirrors::UpDown(TUpDown& u, QWidget* parent, const Handler& changing,
                                const Handler& change, const QString& title) {
  auto* w = new UpDownWidget(parent);
  connect(w, &UpDownWidget::Stepped, this, [this, &u, changing, change, title](int delta) {
    if (window_.Running() || !changing || !change) return;
    // The up-down starts from the number in its edit, when there is one.
    int pos = u.Position;
    // Text that is no number, or one outside Min..Max, falls back to Position. With a range of
    // 1..10, Position 3 and text "7", a step of +1 gives 8.
    if (u.Associate) {
      try {
        const int v = StrToInt(u.Associate->Text);
        if (v >= u.Min && v <= u.Max) pos = v;
      } catch (const EConvertError&) {
      }
    }
    int next = pos + delta;
    // At Max 10 a step of +1 gives 11, which wraps to Min or is held at 10. A held value equals
    // pos, so no handler is called.
    if (next > u.Max) next = u.Wrap ? u.Min : u.Max;
    if (next < u.Min) next = u.Wrap ? u.Max : u.Min;
    if (next == pos) return;
    // The first call is made while Position and the edit still hold the old value, the second
    // after both have the new one.
    window_.Call(changing, title);
    u.Position = next;
    if (u.Associate) u.Associate->Text = IntToStr(next);
    window_.Call(change, title);
  });
  const bool available = changing && change;
  Register(u, w, [this, w, &u, available] {
    TControl c = u;
    c.Enabled = u.Enabled && available;
    SyncGeometry(w, c, 0, 0, &u);
  });
  return w;
}

QWidget* ControlMirrors::Shape(TShape& s, QWidget* parent) {
  auto* w = new ShapeWidget(parent);
  Register(s, w, [this, w, &s] {
    w->Set(s.Shape, s.Brush, s.PenVisible);
    SyncGeometry(w, s);
  });
  return w;
}

QWidget* ControlMirrors::Grid(TStringGrid& g, QWidget* parent) {
  auto* w = new GridView(g, [this] { return window_.Host().ModelFree(); }, parent);
  Register(g, w, [this, w, &g] {
    SyncGeometry(w, g);
    w->Sync();
  });
  return w;
}

QWidget* ControlMirrors::Memo(TMemo& m, QWidget* parent) {
  auto* w = new QPlainTextEdit(parent);
  w->setReadOnly(true);
  w->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto shown = std::make_shared<std::vector<std::string>>();
  Register(m, w, [this, w, &m, shown] {
    SyncGeometry(w, m);
    // Geometry comes first because it sets the visibility tested here. A hidden memo is not filled
    // and its cached lines stay old, so the text arrives at the first synchronisation after it
    // appears.
    if (w->isHidden() || *shown == m.Lines.Items) return;
    *shown = m.Lines.Items;
    QStringList lines;
    for (const auto& l : m.Lines.Items) lines << Q(l);
    w->setPlainText(lines.join('\n'));
  });
  return w;
}

}  // namespace tess::gui
