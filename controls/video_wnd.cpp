/*
 * Paints a participant's surface in layers and turns mouse input into messages to other windows.
 * The setters for colour, placeholder and marks store their value and ask for a repaint;
 * paintEvent then picks either the engine's frame or the background and draws the marks over it.
 * The statistics strip is not painted here: it is a child window, which PlaceOverlay moves
 * whenever the size or the large mode changes. Clicks go to the parent window, wheel notches to
 * the top-level one.
 */
#include "video_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

using namespace platform;

void CQVVideoWnd::OnCreate() {
  CQVRenderWindow::OnCreate();
  // Single shot matters: PaintMarks shows the volume band while the timer is active, so the
  // repaint asked for at the timeout must find it stopped. A repeating timer would keep the band
  // up for good.
  volumeTimer_.setSingleShot(true);
  QObject::connect(&volumeTimer_, &QTimer::timeout, this, [this] { Invalidate(); });
  info_.Create(this, Rect{0, 0, CQVInfoWnd::kWidth, CQVInfoWnd::kHeight}, static_cast<UINT>(-1), true);
  PlaceOverlay();
}

bool CQVVideoWnd::SetPlaceholderImage(int bitmapId, int width, int height, COLORREF maskColor) {
  if (!placeholder_.Create(bitmapId, QSize(width, height), maskColor)) return false;
  Invalidate();
  return true;
}

void CQVVideoWnd::SetBackgroundColor(COLORREF color) {
  background_ = color;
  Invalidate();
}

void CQVVideoWnd::ShowPlaceholder(bool on) {
  placeholderMode_ = on;
  Invalidate();
}

void CQVVideoWnd::SetUserId(unsigned int uid) {
  // A surface given to someone else no longer shows the previous user's last frame.
  if (uid != uid_) ClearVideo();
  uid_ = uid;
  // User id 0 stands for a surface without a user: its strip is hidden, and wheelEvent sends
  // nothing for it.
  info_.ShowWindow(uid != 0);
}

void CQVVideoWnd::ShowStatsOverlay(bool show) {
  info_.ShowStats(show);
  Invalidate();
}

void CQVVideoWnd::SetMarks(const SurfaceMarks& marks) {
  // Equal marks cause no repaint, so a caller may set the same state again and again.
  if (marks == marks_) return;
  marks_ = marks;
  Invalidate();
}

void CQVVideoWnd::ShowVolume(const QString& text) {
  volumeText_ = text;
  // Starting a running timer restarts it, so a second text within the two seconds replaces the
  // first and gets its own full time.
  volumeTimer_.start(2000);
  Invalidate();
}

void CQVVideoWnd::SetLargeMode(bool on) {
  largeMode_ = on;
  PlaceOverlay();
}

void CQVVideoWnd::PlaceOverlay() {
  // A resize or SetLargeMode can come before the strip's window exists; OnCreate places it once it
  // does.
  if (!info_.GetSafeHwnd()) return;
  const QRect client = ClientArea();
  int x = (client.width() - CQVInfoWnd::kWidth) / 2;
  // The strip's top edge, measured up from the bottom: in a client area 480 high it is at 456, or
  // at 452 in large mode.
  int y = client.height() - (largeMode_ ? 28 : 24);
  info_.MoveWindow(Rect{x, y, x + CQVInfoWnd::kWidth, y + CQVInfoWnd::kHeight}, true);
}

void CQVVideoWnd::resizeEvent(QResizeEvent* event) {
  CQVRenderWindow::resizeEvent(event);
  PlaceOverlay();
}

void CQVVideoWnd::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), ToQColor(background_));
  if (placeholder_.GetImageCount() == 0) return;
  QSize picture = placeholder_.FrameSize();
  const QRect client = ClientArea();
  // Centred, but never starting left of or above the client area: a picture larger than the area
  // shows its top-left part. In an area 640 wide, a picture of 200 starts 220 from the left.
  int x = client.left() + std::max(0, (client.width() - picture.width()) / 2);
  int y = client.top() + std::max(0, (client.height() - picture.height()) / 2);
  placeholder_.Draw(painter, 0, QPoint(x, y));
}

void CQVVideoWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  bool picture = !placeholderMode_ && marks_.insteadOfPicture.isEmpty();
  // PaintVideo is not even tried while the placeholder or a caption replaces the picture. When it
  // is tried and returns false, the background fills the surface instead.
  if (!picture || !PaintVideo(painter)) PaintBackground(painter);
  PaintMarks(painter);
}

// Draws only the marks that are set, each choosing its own pen and brush, since the painter keeps
// those of the mark before. The speaking outline comes last and so lies over the others.
void CQVVideoWnd::PaintMarks(QPainter& painter) {
  const QRect client = ClientArea();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!marks_.insteadOfPicture.isEmpty()) {
    // Under the placeholder picture, as a caption of it.
    int below = client.top() + (client.height() + placeholder_.FrameSize().height()) / 2 + 4;
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(client.left(), below, client.width(), 20),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, marks_.insteadOfPicture);
  }
  if (marks_.microphoneMuted) {
    // A microphone struck through, on a dark disc in the top-left corner.
    QRectF disc(client.left() + 6, client.top() + 6, kMarkSize, kMarkSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawEllipse(disc);
    QPointF c = disc.center();
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(c.x() - 2.5, c.y() - 7, 5, 9), 2.5, 2.5);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: from
    // 200 degrees over 140 is the lower bow that holds the microphone.
    painter.drawArc(QRectF(c.x() - 5, c.y() - 4, 10, 9), 200 * 16, 140 * 16);
    painter.drawLine(QPointF(c.x(), c.y() + 5), QPointF(c.x(), c.y() + 7));
    painter.setPen(QPen(QColor(255, 60, 50), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 6));
  }
  // The running timer is itself the flag that the text is to be shown; VolumeShown asks it too.
  if (volumeTimer_.isActive()) {
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    QRect band(client.left() + (client.width() - 120) / 2, client.top() + 8, 120, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(band, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, volumeText_);
  }
  if (!marks_.name.isEmpty()) {
    // In the statistics overlay's style: white on its blue, in the bottom-left corner.
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    // A name gets at most half the width, but at least 40 pixels on a narrow surface; a longer one
    // ends in an ellipsis. The box below adds 6 pixels on each side of the text.
    QString shown = painter.fontMetrics().elidedText(marks_.name, Qt::ElideRight, std::max(40, client.width() / 2));
    QRect box(client.left() + 6, client.bottom() - 6 - 18, painter.fontMetrics().horizontalAdvance(shown) + 12, 18);
    painter.fillRect(box, ToQColor(CQVInfoWnd::kBackground));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
  }
  if (marks_.speaking) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(kSpeakingOutline), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 pixels wide covers one pixel on each side of its line, so the rectangle is drawn one
    // pixel in to keep the whole outline visible.
    painter.drawRect(QRectF(client).adjusted(1, 1, -1, -1));
  }
}

// The message is sent synchronously, so the parent has handled it when this returns. A surface
// without a parent tells nobody.
void CQVVideoWnd::NotifyParent(UINT message) {
  if (Window* parent = GetParentWindow())
    SendMessage(parent->GetSafeHwnd(), message, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(uid_));
}

void CQVVideoWnd::mousePressEvent(QMouseEvent* event) {
  // The press that completes a double click never arrives here: the toolkit turns it into the
  // double-click event (same button, within the interval and the drag distance).
  if (event->button() == Qt::LeftButton)
    NotifyParent(QVMSG_VIDEO_SELECT);
  else if (event->button() == Qt::RightButton)
    NotifyParent(QVMSG_VIDEO_TOGGLE_LARGE);
  CQVRenderWindow::mousePressEvent(event);
}

void CQVVideoWnd::wheelEvent(QWheelEvent* event) {
  // A notch is 15 degrees (120 eighths); touchpads turn by less, and their turns add up.
  wheelEighths_ += event->angleDelta().y();
  // Division and remainder both round towards zero, so the two directions behave alike: turns of
  // 50, 50 and 50 give 0, 0 and 1 notch and leave 30, while -150 gives -1 and leaves -30.
  int notches = wheelEighths_ / 120;
  wheelEighths_ %= 120;
  // To the top-level window, wherever the layout nested this surface.
  if (notches && uid_)
    if (auto* top = dynamic_cast<Window*>(window()); top && top != this)
      SendMessage(top->GetSafeHwnd(), QVMSG_VIDEO_WHEEL, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(notches));
  event->accept();
}

// The first press of a left double click has already sent the select message, so the parent gets
// select, then toggle. QWidget's default handler is not called, as it would treat this as one more
// press.
void CQVVideoWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) NotifyParent(QVMSG_VIDEO_TOGGLE_LARGE);
  event->accept();
}
