// Draws the program's skin: toolbar picture strips, surface placeholders and menu images, written as
// 24-bit BMP files named by their resource number. Run at build time: make_skin OUTPUT_FOLDER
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

QImage NewImage(int width, int height, const QColor& ground) {
  QImage image(width, height, QImage::Format_RGB888);
  // A new QImage holds undefined pixels and this format has no alpha, so the ground must cover the
  // whole picture before anything is drawn.
  image.fill(ground);
  return image;
}

// Four 48 x 48 frames: a disc in the state's colour with the symbol drawn over it.
QImage Strip(const QColor (&discs)[4], const std::vector<Symbol>& symbol, bool strike = false) {
  QImage image = NewImage(192, 48, kGround);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 4; ++state) {
    // Translations add up and symbols change the pen and brush. Without the save and restore,
    // frame 2 would land at 48 + 96 = 144 instead of 96.
    p.save();
    p.translate(48 * state, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(discs[state]);
    p.drawEllipse(QRectF(1, 1, 46, 46));
    // Symbols are painted in list order, later ones on top; the strike comes last so that it cuts
    // through them all.
    for (const Symbol& s : symbol) s(p);
    if (strike) StrikeThrough(p, discs[state]);
    p.restore();
  }
  return image;
}

// Four 24 x 24 frames of arrows pointing to the corners, no disc.
QImage FullScreenStrip() {
  QImage image = NewImage(96, 24, kGround);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 4; ++state) {
    p.save();
    p.translate(24 * state, 0);
    p.setPen(StrokePen(kDiscs[state], 2));
    const QPointF corners[4] = {{3, 3}, {21, 3}, {3, 21}, {21, 21}};
    for (const QPointF& c : corners) {
      // The shaft starts 6 pixels in from the corner on both axes and the two head strokes run 5
      // pixels back along the edges. For (21, 3) the shaft starts at (15, 9) and the head ends at
      // (16, 3) and (21, 8).
      QPointF inner(c.x() < 12 ? 9 : 15, c.y() < 12 ? 9 : 15);
      double dx = c.x() < 12 ? 5 : -5, dy = c.y() < 12 ? 5 : -5;
      p.drawLine(inner, c);
      p.drawLine(c, c + QPointF(dx, 0));
      p.drawLine(c, c + QPointF(0, dy));
    }
    p.restore();
  }
  return image;
}

QImage PersonPlaceholder() {
  QImage image = NewImage(96, 96, kPlaceholderGround);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 110, 110));
  p.drawEllipse(QRectF(4, 4, 88, 88));
  p.setBrush(QColor(160, 160, 160));
  p.drawEllipse(QRectF(35, 20, 26, 28));
  QPainterPath shoulders;
  shoulders.moveTo(20, 80);
  // The two curves meet at (48, 52) with control points level on either side, so the outline has
  // no kink there. Closing the subpath adds the flat lower edge at y = 80.
  shoulders.cubicTo(22, 58, 36, 52, 48, 52);
  shoulders.cubicTo(60, 52, 74, 58, 76, 80);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  return image;
}

QImage DesktopSharingPlaceholder() {
  QImage image = NewImage(145, 145, kPlaceholderGround);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  for (int ring = 0; ring < 3; ++ring) {
    // Rings fade outwards: radii 34, 46 and 58 get alpha 255, 185 and 115, blended into the ground
    // because the image itself keeps no alpha.
    p.setPen(QPen(QColor(0, 160, 233, 255 - 70 * ring), 2));
    double r = 34 + 12 * ring;
    p.drawEllipse(QPointF(72.5, 56), r, r);
  }
  p.setPen(StrokePen(QColor(230, 230, 230), 3));
  p.drawRoundedRect(QRectF(50, 40, 45, 30), 3, 3);
  p.drawLine(QPointF(72.5, 70), QPointF(72.5, 77));
  p.drawLine(QPointF(63, 78), QPointF(82, 78));
  QFont font = p.font();
  // A size in pixels keeps the caption the same whatever resolution the platform reports; a point
  // size would scale with it.
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 112, 145, 30), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Sharing your desktop"));
  return image;
}

// A 24 x 24 disc on magenta (the mask colour), brightest in the middle and darker to the rim.
QImage ThumbDisc(const QColor& middle) {
  QImage image = NewImage(24, 24, QColor(255, 0, 255));
  QPainter p(&image);
  // The gradient's radius equals the disc's. The colour stays flat to 5.5 pixels from the centre,
  // then falls to the rim, where darker(135) divides its brightness by 1.35: 246 becomes about
  // 182.
  QRadialGradient shade(QPointF(12, 12), 11);
  shade.setColorAt(0, middle);
  shade.setColorAt(0.5, middle);
  shade.setColorAt(1, middle.darker(135));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  // Without antialiasing: a blended rim would leave pixels near magenta that the mask keeps.
  p.drawEllipse(QRectF(1, 1, 22, 22));
  return image;
}

// Three 12 x 12 frames of a pair of chevrons (up above down), grey, bright blue and darker blue, on
// magenta (the mask colour).
QImage ComboArrows() {
  const QColor colours[3] = {QColor(150, 150, 150), QColor(0, 160, 235), QColor(0, 110, 170)};
  QImage image = NewImage(36, 12, QColor(255, 0, 255));
  QPainter p(&image);
  for (int frame = 0; frame < 3; ++frame) {
    // Without antialiasing: blended edges would leave pixels near magenta that the mask keeps.
    p.setPen(QPen(colours[frame], 1.5));
    // The offset goes into the coordinates here, with no translation to undo. Each pair spans 3 to
    // 9 of its 12 pixels and mirrors about y = 6, with tips at 2 and 10.
    double x = 12.0 * frame;
    p.drawPolyline(QPolygonF{{x + 3, 5}, {x + 6, 2}, {x + 9, 5}});
    p.drawPolyline(QPolygonF{{x + 3, 7}, {x + 6, 10}, {x + 9, 7}});
  }
  return image;
}

// The callback receives a painter already set to a thin grey pen and no brush. It may change both
// freely, since every image has its own painter.
QImage MenuImage(const std::function<void(QPainter&)>& draw) {
  QImage image = NewImage(16, 16, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(StrokePen(QColor(110, 110, 110), 1.4));
  p.setBrush(Qt::NoBrush);
  draw(p);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed;
  // offscreen lets the tool run where there is no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt removes the options it recognises from argc and argv, so the count below covers only what
  // is left.
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_skin OUTPUT_FOLDER\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  // Creates missing parent folders too and accepts a folder that already exists. If it fails, the
  // first save reports it.
  out.mkpath(QStringLiteral("."));
  // Every picture is drawn in memory before the first file is written. This must stay after the
  // application object, because drawing text needs its fonts.
  const std::vector<std::pair<int, QImage>> pictures = {
      {res::IDB_HANGUP, Strip(kRedDiscs, {Handset})},
      {res::IDB_CAMERA, Strip(kDiscs, {Camera})},
      {res::IDB_CAMERA_OFF, Strip(kDiscs, {Camera}, true)},
      {res::IDB_SHARE, Strip(kDiscs, {Screen})},
      {res::IDB_SPEAKER, Strip(kDiscs, {Speaker, SpeakerWaves})},
      {res::IDB_SPEAKER_OFF, Strip(kDiscs, {Speaker, SpeakerCross})},
      {res::IDB_MICROPHONE, Strip(kDiscs, {Microphone})},
      {res::IDB_MICROPHONE_OFF, Strip(kDiscs, {Microphone}, true)},
      {res::IDB_FULL_SCREEN, FullScreenStrip()},
      {res::IDB_CHAT, Strip(kDiscs, {ChatBubble})},
      {res::IDB_MORE, Strip(kDiscs, {ThreeDots})},
      {res::IDB_PERSON, PersonPlaceholder()},
      {res::IDB_DESKTOP_SHARED, DesktopSharingPlaceholder()},
      {res::IDB_COMBO_ARROWS, ComboArrows()},
      {res::IDB_SLIDER_THUMB, ThumbDisc(QColor(0, 203, 246))},
      {res::IDB_SLIDER_THUMB_ACTIVE, ThumbDisc(QColor(249, 179, 60))},
      {res::IDB_MENU_VIDEO_INFO, MenuImage([](QPainter& p) {
         p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
         p.drawPoint(QPointF(8, 5));
         p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
       })},
      {res::IDB_MENU_DEVICE, MenuImage([](QPainter& p) {
         for (int i = 0; i < 3; ++i) {
           p.drawLine(QPointF(2, 4 + 4 * i), QPointF(14, 4 + 4 * i));
           p.setBrush(QColor(110, 110, 110));
           // The knobs sit at x = 5, 10 and 5 on the lines at y = 4, 8 and 12. Each is drawn after
           // its line, so its fill covers the stroke.
           p.drawEllipse(QPointF(i == 1 ? 10 : 5, 4 + 4 * i), 1.6, 1.6);
         }
       })},
      {res::IDB_MENU_FILTER, MenuImage([](QPainter& p) {
         p.drawEllipse(QRectF(1, 6, 6, 5));
         p.drawEllipse(QRectF(9, 6, 6, 5));
         p.drawLine(QPointF(7, 8), QPointF(9, 8));
       })},
  };
  for (const auto& [id, image] : pictures) {
    QString path = out.filePath(QString::number(id));
    // The name is the bare number, with no extension for Qt to derive a format from, so the format
    // is given explicitly. The first failure stops the run with status 1 and leaves the files
    // already written in place.
    if (!image.save(path, "BMP")) {
      std::fprintf(stderr, "make_skin: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
