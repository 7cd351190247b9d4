// What the map's colours and symbols mean, and the look the map gives each
// link: its colour tells the link's rate (11, 5.5, 2 or 1 Mbps, or none), a
// dash its island when that is not island 1. The colours are a
// colour-blind-safe set, told apart by lightness as well.
#pragma once

#include <QColor>
#include <QWidget>
#include <Qt>

namespace tess::gui {

struct LinkLook {
  QColor colour;
  Qt::PenStyle style = Qt::SolidLine;
};
// The look of a link of the given rate (Mbps) and island.
LinkLook LinkLookOf(float rate, int island);

// The strip below the map: gateway, node, video member, source, and the link
// rates by colour. Wraps onto a second row when the window is narrow.
class MapLegend : public QWidget {
  Q_OBJECT

 public:
  explicit MapLegend(QWidget* parent);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Lays the entries out for `width`; paints them when p is given. Returns
  // the height used.
  int Lay(int width, QPainter* p) const;
};

}  // namespace tess::gui
