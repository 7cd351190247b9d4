// View → Routing: the multicast trees of the routing drawn over the map, and
// a side panel with the figures the route command prints.
//
// What is drawn comes from the model's routing tables: for the network on
// screen with the chosen variant, source, K and multicast rate, a network
// read aside (so that nothing on screen, not even the random generator, is
// touched) routes as a simulation does at tree construction time; after a
// run, until the network or those controls change, the form's own tables of
// the run's last routing. The drawing is a layer over the map: turning the
// view off leaves the map exactly as it was.
#pragma once

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "app/Parameters.h"
#include "controls/Controls.h"
#include "routing/RoutingSummary.h"

class QAction;
class QColor;
class QDockWidget;
class QPainter;
class QPointF;
class QTreeWidget;
class QWidget;

namespace tess::gui {

class MainWindow;
class RoutingLayer;

// The drawing area inside the frame panels, in form coordinates.
inline const QRect kDrawingArea(8, 8, 1150, 640);

// What the trees' drawing needs, in form coordinates: the routing, the
// areas' colours, the painted centre of each node symbol and its number
// label, and the source.
struct RoutingPicture {
  const RoutingSummary* summary = nullptr;
  const TColor* colours = nullptr;  // MAX_ACCESS_AREAS of them
  std::map<int, QPoint> centres;
  std::map<int, QRect> labels;
  int source = -1;
  QFont font;
  bool forwarderTags = true;  // "→ receivers" beside each forwarder's ring
  double treeOpacity = 1;     // of everything but the node numbers
  double zoom = 1;            // the map's: the numbers keep a readable size
};
// Draws the trees over the map with a painter in form coordinates: the wash
// over the drawing area, each area's tree, the forwarders, the gateways and
// the UGW, the node numbers, the source and the members left unserved.
void PaintRouting(QPainter& p, const RoutingPicture& picture);
// An arrow from the edge of one node symbol (centred at a) to the edge of
// the other (at b).
void PaintArrow(QPainter& p, const QPointF& a, const QPointF& b, const QColor& c, double width,
                double head);

class RoutingView : public QObject {
  Q_OBJECT

 public:
  explicit RoutingView(MainWindow& window);
  ~RoutingView() override;

  QAction* ToggleAction() const { return toggle_; }
  bool Shown() const;
  void SetShown(bool on);
  // While the model may be read: the drawing follows the network and the
  // routing controls.
  void Sync();
  // A run that routed has ended: its last routing is what the view shows
  // until the network or the routing controls change.
  void RunEnded(bool stopped);

  // What is shown (for the panel, the tests and the pictures).
  const RoutingSummary& Summary() const { return summary_; }
  bool Routed() const { return routed_; }
  bool FromRun() const { return fromRun_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  QStringList PanelLines() const;
  QWidget* Layer() const;
  QDockWidget* Dock() const { return dock_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Everything the routing of the network on screen depends on.
  struct Key {
    std::vector<std::string> text;
    std::vector<int> gateways;
    int algorithm = -1;
    std::string algorithmText, source, k, rateText;
    int rate = -1;
    bool operator==(const Key&) const = default;
  };
  Key CurrentKey() const;
  void RouteAside(const Key& key);
  void TakeRunRouting();
  void FillPanel();
  void WrapValues();
  void ShowLayer();

  MainWindow& window_;
  QAction* toggle_;
  QDockWidget* dock_;
  QTreeWidget* panel_;
  QWidget* panelViewport_ = nullptr;  // the panel's, whose resizes wrap its names and values again
  RoutingLayer* layer_;
  bool haveKey_ = false;
  Key shownKey_;
  bool runRouting_ = false;
  Key runKey_;
  RoutingSummary summary_;
  bool routed_ = false;
  bool fromRun_ = false;
  std::vector<std::string> messages_;
  std::string variant_, source_, rate_, initialK_;
  TColor colours_[MAX_ACCESS_AREAS] = {};
};

}  // namespace tess::gui
