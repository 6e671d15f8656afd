// Draws the program's skin: toolbar picture strips, surface placeholders and menu images, written as
// 24-bit BMP files named by their resource number, each twice: <number> for ordinary screens and
// <number>@2x with twice the pixels for screens of two device pixels per pixel, so that a HiDPI
// screen shows every picture sharp. Run at build time: make_skin OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/resource_ids.h"

namespace {

const QColor kGround(38, 38, 38);
const QColor kPlaceholderGround(68, 68, 68);
// Equal to kGround, so a dark symbol looks like a hole cut through its disc.
const QColor kStroke(38, 38, 38);

// Disc colours of the four states: normal, hover, pressed, disabled.
const QColor kDiscs[4] = {QColor(179, 179, 179), QColor(255, 255, 255), QColor(0, 160, 233), QColor(92, 92, 92)};
const QColor kRedDiscs[4] = {QColor(179, 53, 46), QColor(255, 60, 50), QColor(210, 38, 30), QColor(92, 44, 41)};

using Symbol = std::function<void(QPainter&)>;  // draws on a 48 x 48 frame

QPen StrokePen(const QColor& colour, double width = 3.0) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Like the other symbols, it sets its own pen and brush: Strip restores the painter between
// frames, not between the symbols of one frame.
void Camera(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kStroke);
  p.drawRoundedRect(QRectF(11, 17, 19, 14), 3, 3);
  QPolygonF lens{{31, 22}, {38, 17.5}, {38, 30.5}, {31, 26}};
  p.drawPolygon(lens);
}

// Draws the same line twice: 6 wide in the disc's colour, then 3 wide in the stroke colour. That
// leaves a 1.5 wide gap on both sides, which keeps the bar apart from a symbol of its own colour.
// It must therefore come after the symbol and be given the colour of the current frame's disc.
void StrikeThrough(QPainter& p, const QColor& disc) {
  p.setPen(StrokePen(disc, 6));
  p.drawLine(QPointF(13, 13), QPointF(35, 35));
  p.setPen(StrokePen(kStroke, 3));
  p.drawLine(QPointF(13, 13), QPointF(35, 35));
}

void Microphone(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kStroke);
  p.drawRoundedRect(QRectF(19.5, 10, 9, 17), 4.5, 4.5);
  p.setPen(StrokePen(kStroke, 2.5));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 180
  // over another 180 degrees is thus the lower half, a cup whose lowest point (24, 32) is where
  // the stem starts.
  p.drawArc(QRectF(15, 15, 18, 17), 180 * 16, 180 * 16);
  p.drawLine(QPointF(24, 32), QPointF(24, 37));
  p.drawLine(QPointF(19, 37.5), QPointF(29, 37.5));
}

void Speaker(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kStroke);
  QPolygonF body{{11, 20}, {17, 20}, {25, 13}, {25, 35}, {17, 28}, {11, 28}};
  p.drawPolygon(body);
}

void SpeakerWaves(QPainter& p) {
  p.setPen(StrokePen(kStroke, 2.5));
  p.setBrush(Qt::NoBrush);
  // Both waves run from 50 degrees below three o'clock to 50 above it, so they open evenly to the
  // right.
  p.drawArc(QRectF(20, 18, 10, 12), -50 * 16, 100 * 16);
  p.drawArc(QRectF(19, 13, 18, 22), -50 * 16, 100 * 16);
}

void SpeakerCross(QPainter& p) {
  p.setPen(StrokePen(kStroke, 2.8));
  p.drawLine(QPointF(29, 19), QPointF(37, 29));
  p.drawLine(QPointF(37, 19), QPointF(29, 29));
}

void Screen(QPainter& p) {
  p.setPen(StrokePen(kStroke, 2.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(11, 13, 26, 18), 2, 2);
  p.drawLine(QPointF(24, 31), QPointF(24, 35));
  p.drawLine(QPointF(18, 36), QPointF(30, 36));
  p.drawLine(QPointF(19, 26), QPointF(28, 18));
  p.drawLine(QPointF(28, 18), QPointF(23, 18));
  p.drawLine(QPointF(28, 18), QPointF(28, 23));
}

void Handset(QPainter& p) {
  // A handset lying across the disc: a thick arc with an ear and a mouth piece.
  p.setPen(StrokePen(Qt::white, 5));
  p.setBrush(Qt::NoBrush);
  // The arc runs over the top from 20 to 160 degrees. Its ends, near (36, 25) and (12, 25), fall
  // inside the two rounded pieces drawn next, which hide the line's caps.
  p.drawArc(QRectF(11, 19, 26, 18), 20 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(9, 24, 10, 7), 2, 2);
  p.drawRoundedRect(QRectF(29, 24, 10, 7), 2, 2);
}

void ChatBubble(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kStroke);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(11, 13, 26, 17), 5, 5);
  // The tail is a second subpath, left open: filling treats it as closed by a line from (24, 29)
  // back to (17, 29).
  bubble.moveTo(17, 29);
  bubble.lineTo(15, 36);
  bubble.lineTo(24, 29);
  p.drawPath(bubble.simplified());
}

void ThreeDots(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kStroke);
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(16 + 8 * i, 24), 2.8, 2.8);
}

// A picture of width x height pixels drawn with `scale` device pixels per pixel: the image has scale
// times the pixels each way, and the painter draws in the picture's own pixels.
class Canvas {
 public:
  Canvas(int width, int height, const QColor& ground, int scale)
      : image_(width * scale, height * scale, QImage::Format_RGB888) {
    image_.fill(ground);
    painter_.begin(&image_);
    painter_.scale(scale, scale);
  }
  QPainter& painter() { return painter_; }
  QImage done() {
    painter_.end();
    return image_;
  }

 private:
  QImage image_;
  QPainter painter_;
};

// Four 48 x 48 frames: a disc in the state's colour with the symbol drawn over it.
QImage Strip(int scale, const QColor (&discs)[4], const std::vector<Symbol>& symbol, bool strike = false) {
  Canvas canvas(192, 48, kGround, scale);
  QPainter& p = canvas.painter();
  p.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 4; ++state) {
    p.save();
    p.translate(48 * state, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(discs[state]);
    p.drawEllipse(QRectF(1, 1, 46, 46));
    for (const Symbol& s : symbol) s(p);
    if (strike) StrikeThrough(p, discs[state]);
    p.restore();
  }
  return canvas.done();
}

// Four 24 x 24 frames of arrows pointing to the corners, no disc.
QImage FullScreenStrip(int scale) {
  Canvas canvas(96, 24, kGround, scale);
  QPainter& p = canvas.painter();
  p.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 4; ++state) {
    p.save();
    p.translate(24 * state, 0);
    p.setPen(StrokePen(kDiscs[state], 2));
    const QPointF corners[4] = {{3, 3}, {21, 3}, {3, 21}, {21, 21}};
    for (const QPointF& c : corners) {
      QPointF inner(c.x() < 12 ? 9 : 15, c.y() < 12 ? 9 : 15);
      double dx = c.x() < 12 ? 5 : -5, dy = c.y() < 12 ? 5 : -5;
      p.drawLine(inner, c);
      p.drawLine(c, c + QPointF(dx, 0));
      p.drawLine(c, c + QPointF(0, dy));
    }
    p.restore();
  }
  return canvas.done();
}

QImage PersonPlaceholder(int scale) {
  Canvas canvas(96, 96, kPlaceholderGround, scale);
  QPainter& p = canvas.painter();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 110, 110));
  p.drawEllipse(QRectF(4, 4, 88, 88));
  p.setBrush(QColor(160, 160, 160));
  p.drawEllipse(QRectF(35, 20, 26, 28));
  QPainterPath shoulders;
  shoulders.moveTo(20, 80);
  shoulders.cubicTo(22, 58, 36, 52, 48, 52);
  shoulders.cubicTo(60, 52, 74, 58, 76, 80);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  return canvas.done();
}

QImage DesktopSharingPlaceholder(int scale) {
  Canvas canvas(145, 145, kPlaceholderGround, scale);
  QPainter& p = canvas.painter();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  for (int ring = 0; ring < 3; ++ring) {
    p.setPen(QPen(QColor(0, 160, 233, 255 - 70 * ring), 2));
    double r = 34 + 12 * ring;
    p.drawEllipse(QPointF(72.5, 56), r, r);
  }
  p.setPen(StrokePen(QColor(230, 230, 230), 3));
  p.drawRoundedRect(QRectF(50, 40, 45, 30), 3, 3);
  p.drawLine(QPointF(72.5, 70), QPointF(72.5, 77));
  p.drawLine(QPointF(63, 78), QPointF(82, 78));
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 112, 145, 30), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Sharing your desktop"));
  return canvas.done();
}

// A 24 x 24 disc on magenta (the mask colour), brightest in the middle and darker to the rim.
QImage ThumbDisc(int scale, const QColor& middle) {
  Canvas canvas(24, 24, QColor(255, 0, 255), scale);
  QPainter& p = canvas.painter();
  QRadialGradient shade(QPointF(12, 12), 11);
  shade.setColorAt(0, middle);
  shade.setColorAt(0.5, middle);
  shade.setColorAt(1, middle.darker(135));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  // Without antialiasing: a blended rim would leave pixels near magenta that the mask keeps.
  p.drawEllipse(QRectF(1, 1, 22, 22));
  return canvas.done();
}

// Three 12 x 12 frames of a pair of chevrons (up above down), grey, bright blue and darker blue, on
// magenta (the mask colour).
QImage ComboArrows(int scale) {
  const QColor colours[3] = {QColor(150, 150, 150), QColor(0, 160, 235), QColor(0, 110, 170)};
  Canvas canvas(36, 12, QColor(255, 0, 255), scale);
  QPainter& p = canvas.painter();
  for (int frame = 0; frame < 3; ++frame) {
    // Without antialiasing: blended edges would leave pixels near magenta that the mask keeps.
    p.setPen(QPen(colours[frame], 1.5));
    double x = 12.0 * frame;
    p.drawPolyline(QPolygonF{{x + 3, 5}, {x + 6, 2}, {x + 9, 5}});
    p.drawPolyline(QPolygonF{{x + 3, 7}, {x + 6, 10}, {x + 9, 7}});
  }
  return canvas.done();
}

QImage MenuImage(int scale, const std::function<void(QPainter&)>& draw) {
  Canvas canvas(16, 16, Qt::white, scale);
  QPainter& p = canvas.painter();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(StrokePen(QColor(110, 110, 110), 1.4));
  p.setBrush(Qt::NoBrush);
  draw(p);
  return canvas.done();
}

// Every picture of the skin, by resource number, drawn with `scale` device pixels per pixel.
std::vector<std::pair<int, QImage>> Skin(int scale) {
  return {
      {res::IDB_HANGUP, Strip(scale, kRedDiscs, {Handset})},
      {res::IDB_CAMERA, Strip(scale, kDiscs, {Camera})},
      {res::IDB_CAMERA_OFF, Strip(scale, kDiscs, {Camera}, true)},
      {res::IDB_SHARE, Strip(scale, kDiscs, {Screen})},
      {res::IDB_SPEAKER, Strip(scale, kDiscs, {Speaker, SpeakerWaves})},
      {res::IDB_SPEAKER_OFF, Strip(scale, kDiscs, {Speaker, SpeakerCross})},
      {res::IDB_MICROPHONE, Strip(scale, kDiscs, {Microphone})},
      {res::IDB_MICROPHONE_OFF, Strip(scale, kDiscs, {Microphone}, true)},
      {res::IDB_FULL_SCREEN, FullScreenStrip(scale)},
      {res::IDB_CHAT, Strip(scale, kDiscs, {ChatBubble})},
      {res::IDB_MORE, Strip(scale, kDiscs, {ThreeDots})},
      {res::IDB_PERSON, PersonPlaceholder(scale)},
      {res::IDB_DESKTOP_SHARED, DesktopSharingPlaceholder(scale)},
      {res::IDB_COMBO_ARROWS, ComboArrows(scale)},
      {res::IDB_SLIDER_THUMB, ThumbDisc(scale, QColor(0, 203, 246))},
      {res::IDB_SLIDER_THUMB_ACTIVE, ThumbDisc(scale, QColor(249, 179, 60))},
      {res::IDB_MENU_VIDEO_INFO, MenuImage(scale,
                                           [](QPainter& p) {
                                             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                                             p.drawPoint(QPointF(8, 5));
                                             p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
                                           })},
      {res::IDB_MENU_DEVICE, MenuImage(scale,
                                       [](QPainter& p) {
                                         for (int i = 0; i < 3; ++i) {
                                           p.drawLine(QPointF(2, 4 + 4 * i), QPointF(14, 4 + 4 * i));
                                           p.setBrush(QColor(110, 110, 110));
                                           p.drawEllipse(QPointF(i == 1 ? 10 : 5, 4 + 4 * i), 1.6, 1.6);
                                         }
                                       })},
      {res::IDB_MENU_FILTER, MenuImage(scale,
                                       [](QPainter& p) {
                                         p.drawEllipse(QRectF(1, 6, 6, 5));
                                         p.drawEllipse(QRectF(9, 6, 6, 5));
                                         p.drawLine(QPointF(7, 8), QPointF(9, 8));
                                       })},
  };
}

// The program's icon: the camera on a disc in the title band's colour, 256 x 256 with a transparent
// ground.
QImage Icon() {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(256.0 / 48, 256.0 / 48);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 160, 239));
  p.drawEllipse(QRectF(1, 1, 46, 46));
  p.translate(24, 24);
  p.scale(1.15, 1.15);
  p.translate(-24, -24);
  Camera(p);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_skin OUTPUT_FOLDER\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  out.mkpath(QStringLiteral("."));
  for (int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    for (const auto& [id, image] : Skin(scale)) {
      QString path = out.filePath(QString::number(id) + suffix);
      if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "make_skin: cannot write %s\n", qPrintable(path));
        return 1;
      }
    }
  }
  // The icon beside the skin's folder, for the desktop file.
  QString icon = out.filePath(QStringLiteral("../quelvovideo.png"));
  if (!Icon().save(icon, "PNG")) {
    std::fprintf(stderr, "make_skin: cannot write %s\n", qPrintable(icon));
    return 1;
  }
  return 0;
}
