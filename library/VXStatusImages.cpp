/*
 * Draws the library's small icons with QPainter and serves them by name. Each picture is painted
 * on a 32-pixel pixmap whose device pixel ratio is 2, so drawing coordinates run over a 16-point
 * square. The table of all icons is built once, on the first call to images(). imageForStatus maps
 * a status number to one of its names.
 */
#include "library/VXStatusImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

QPixmap canvas() {
  QPixmap pm(kSize * 2, kSize * 2);  // drawn at twice the size for high-density screens
  pm.fill(Qt::transparent);
  pm.setDevicePixelRatio(2.0);
  return pm;
}

QIcon light(const QColor &fill, bool hollow) {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A 9-point circle centred on (8, 8), the middle of the 16-point square.
  const QRectF r(3.5, 3.5, 9, 9);
  // The hollow variant never uses fill, so statusEmpty can pass an invalid QColor.
  if (hollow) {
    p.setPen(QPen(QColor(140, 140, 140), 1.2));
    p.setBrush(Qt::NoBrush);
  } else {
    // The gradient's centre sits 1.5 points up and left of the circle's centre, so the
    // lighter(150) highlight falls on the upper left.
    QRadialGradient g(r.center() - QPointF(1.5, 1.5), 6);
    g.setColorAt(0, fill.lighter(150));
    g.setColorAt(1, fill);
    p.setPen(QPen(fill.darker(140), 0.8));
    p.setBrush(g);
  }
  p.drawEllipse(r);
  return QIcon(pm);
}

QIcon caution() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tri;
  // Apex at the top centre and base at y 13.5; the exclamation bar and dot drawn below fit inside
  // it.
  tri.moveTo(8, 2);
  tri.lineTo(14.5, 13.5);
  tri.lineTo(1.5, 13.5);
  tri.closeSubpath();
  p.setPen(QPen(QColor(150, 110, 0), 0.8));
  p.setBrush(QColor(250, 200, 30));
  p.drawPath(tri);
  p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
  p.drawPoint(QPointF(8, 11.7));
  return QIcon(pm);
}

// A small speaker-like play mark in the colour of the status.
QIcon playing(const QColor &fill) {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tri;
  tri.moveTo(4, 3);
  tri.lineTo(13, 8);
  tri.lineTo(4, 13);
  tri.closeSubpath();
  p.setPen(QPen(fill.darker(140), 0.8));
  p.setBrush(fill);
  p.drawPath(tri);
  return QIcon(pm);
}

QIcon sortArrow(bool ascending) {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Ascending puts the tip at y 3 with both wings 4 points below it, at y 7; descending mirrors
  // this, with the tip at y 13 and the wings at y 9.
  const qreal tip = ascending ? 3 : 13, tail = ascending ? 13 : 3;
  p.drawLine(QPointF(8, tail), QPointF(8, tip));
  const qreal wing = ascending ? tip + 4 : tip - 4;
  p.drawLine(QPointF(8, tip), QPointF(4.5, wing));
  p.drawLine(QPointF(8, tip), QPointF(11.5, wing));
  return QIcon(pm);
}

QIcon addColumn() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 1.2));
  // A column outline split by a vertical line, with a plus sign to its right centred on (12.5, 8).
  p.drawRect(QRectF(2.5, 3.5, 7, 9));
  p.drawLine(QPointF(6, 3.5), QPointF(6, 12.5));
  p.drawLine(QPointF(12.5, 5), QPointF(12.5, 11));
  p.drawLine(QPointF(9.5, 8), QPointF(15.5, 8));
  return QIcon(pm);
}

QIcon magnifier() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(110, 110, 110), 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QRectF(3, 3, 7.5, 7.5));
  p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
  return QIcon(pm);
}

const QHash<QString, QIcon> &images() {
  // A function-local static, so the pixmaps are painted on the first call, when the application
  // already exists as QPixmap requires, and every later call returns the same table.
  static const QHash<QString, QIcon> table = {
      {"statusGreen", light(QColor(40, 180, 60), false)},
      {"statusRed", light(QColor(220, 50, 40), false)},
      {"statusCaution", caution()},
      {"statusEmpty", light(QColor(), true)},
      {"greenCurrentState", playing(QColor(40, 180, 60))},
      {"redCurrentState", playing(QColor(220, 50, 40))},
      {"yelloCurrentState", playing(QColor(240, 190, 20))},
      {"grayCurrentState", playing(QColor(150, 150, 150))},
      {"lib_sort_asend", sortArrow(true)},
      {"lib_sort_desend", sortArrow(false)},
      {"lib_add_column", addColumn()},
      {"search", magnifier()},
  };
  return table;
}

}  // namespace

QIcon VXStatusImages::imageForStatus(int status, bool isPlaying) {
  static const char *still[] = {"statusGreen", "statusRed", "statusCaution", "statusEmpty"};
  static const char *play[] = {"greenCurrentState", "redCurrentState", "yelloCurrentState",
                               "grayCurrentState"};
  // A status outside 0..3, such as 5, gives the green play mark while playing and a null icon
  // otherwise.
  if (status < 0 || status > 3) return isPlaying ? named("greenCurrentState") : QIcon();
  // Status 2 gives "statusCaution" when still and "yelloCurrentState" while playing.
  return named(QLatin1String(isPlaying ? play[status] : still[status]));
}

QIcon VXStatusImages::named(const QString &name) {
  // An unknown name gives a null QIcon.
  return images().value(name);
}
