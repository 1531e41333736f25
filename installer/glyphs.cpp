#include "glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

// The 16 colours of the classic palette that the pictures use.
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kGrey(128, 128, 128), kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0), kOlive(128, 128, 0), kRed(255, 0, 0), kMaroon(128, 0, 0);
const QColor kBlue(0, 0, 255), kNavy(0, 0, 128);

void DrawFolder(QPainter& p) {
  p.setPen(kBlack);
  // back of the folder with its tab
  p.setBrush(kOlive);
  p.drawPolygon(QPolygon({{3, 12}, {7, 12}, {9, 14}, {22, 14}, {22, 26}, {3, 26}}));
  // the sheet of paper standing in it
  p.setBrush(kWhite);
  p.drawRect(8, 9, 11, 14);
  p.setPen(kGrey);
  for (int y = 12; y <= 20; y += 2) p.drawLine(10, y, 17, y);
  // the open front flap
  p.setPen(kBlack);
  p.setBrush(kYellow);
  p.drawPolygon(QPolygon({{3, 26}, {7, 18}, {27, 18}, {22, 26}}));
  // the red arrow, from the folder toward the upper left
  p.setPen(QPen(kMaroon, 1));
  p.setBrush(kRed);
  p.drawPolygon(QPolygon({{1, 1}, {9, 1}, {6, 4}, {14, 12}, {12, 14}, {4, 6}, {1, 9}}));
}

QImage Greyed(const QImage& image) {
  QImage grey = image.copy();
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QColor c = grey.pixelColor(x, y);
      if (c == kWhite) continue;
      grey.setPixelColor(x, y, qGray(c.rgb()) < 100 ? kGrey : kSilver);
    }
  return grey;
}

}  // namespace

QImage FolderGlyph() {
  QImage normal(30, 30, QImage::Format_RGB32);
  normal.fill(kWhite);
  {
    QPainter p(&normal);
    DrawFolder(p);
  }
  QImage strip(60, 30, QImage::Format_RGB32);
  strip.fill(kWhite);
  QPainter p(&strip);
  p.drawImage(0, 0, normal);
  p.drawImage(30, 0, Greyed(normal));
  return strip;
}

QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, false);
  // "ZR" in red with a black outline
  QFont font("IPAGothic");
  font.setPixelSize(17);
  font.setBold(true);
  QPainterPath letters;
  letters.addText(2, 16, font, "ZR");
  p.setPen(QPen(kBlack, 1.5));
  p.setBrush(kRed);
  p.drawPath(letters);
  // two blue arrows pointing at each other
  p.setPen(kNavy);
  p.setBrush(kBlue);
  p.drawPolygon(QPolygon({{1, 22}, {9, 22}, {9, 19}, {15, 25}, {9, 31}, {9, 28}, {1, 28}}));
  p.drawPolygon(QPolygon({{31, 22}, {23, 22}, {23, 19}, {17, 25}, {23, 31}, {23, 28}, {31, 28}}));
  return icon;
}
