/*
 * Runs the chat panel between the input box, the engine's data stream and the history. A typed
 * text goes to the engine first and becomes a line only once accepted; received texts go straight
 * into the history. Later reports about own texts are passed on if they concern this panel's
 * stream. Painting reads the history afresh, so each change to a shown line must be followed by
 * Invalidate.
 */
#include "chat_dlg.h"

#include <QPainter>
#include <QResizeEvent>

#include "engine/engine_facade.h"

using namespace platform;

namespace {

// The newest line's top; older ones go up by kLineStep, so five lines sit at 100, 80, 60, 40 and
// 20.
constexpr int kNewestLineY = 100;
constexpr int kLineStep = 20;
constexpr int kLineX = 20;

}  // namespace

CChatDlg::CChatDlg() {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  SetBackgroundColor(RGB(0, 0, 0));
  input_.setParent(this);
  input_.setObjectName(QStringLiteral("chatInput"));
  // textEdited reports the user's edits but not setText, so the correction made in
  // KeepWithinOneMessage does not call it again.
  QObject::connect(&input_, &QLineEdit::textEdited, [this] { KeepWithinOneMessage(); });
}

bool CChatDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  setWindowOpacity(kAlpha / 255.0);
  streamId_ = CQVEngineObject::GetEngineObject()->CreateMessageStream();
  return true;
}

bool CChatDlg::PreTranslateMessage(const Msg& msg) {
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) SendInput();
  auto* owner = dynamic_cast<Dialog*>(parentWidget());
  return owner && owner->PreTranslateMessage(msg);
}

void CChatDlg::SendInput() {
  // A text the engine refuses stays in the box, so that nothing typed is lost.
  if (SendText(input_.text())) input_.clear();
}

bool CChatDlg::SendText(const QString& text) {
  // The engine is asked before the history is touched: a refused text must leave no pending entry,
  // or later outcomes would be matched to the wrong line.
  if (text.isEmpty() || !CQVEngineObject::GetEngineObject()->SendChatMessage(streamId_, text)) return false;
  history_.AddOwnMessage(text);
  Invalidate();
  return true;
}

void CChatDlg::KeepWithinOneMessage() {
  // What was just typed or pasted sits before the cursor: drop from there, whole characters, until
  // the text fits one message.
  QString text = input_.text();
  int cursor = input_.cursorPosition();
  qsizetype bytes = text.toUtf8().size();
  while (bytes > kMaxTextBytes && cursor > 0) {
    // A character outside the basic plane is two UTF-16 units and four UTF-8 bytes, and both units
    // must go together. With three such characters pasted to make 262 bytes, two are removed (258,
    // then 254).
    int units = cursor >= 2 && text.at(cursor - 1).isLowSurrogate() && text.at(cursor - 2).isHighSurrogate() ? 2 : 1;
    bytes -= text.mid(cursor - units, units).toUtf8().size();
    text.remove(cursor - units, units);
    cursor -= units;
  }
  // setText would clear the box's undo history, so a text that fits is left alone.
  if (text == input_.text()) return;
  input_.setText(text);
  // setText moves the cursor to the end; this puts it back where the cut was made.
  input_.setCursorPosition(cursor);
}

void CChatDlg::AddMessage(unsigned int uid, const QString& text) {
  history_.AddMessage(uid, text);
  Invalidate();
}

void CChatDlg::AddReceivedMessage(unsigned int uid, const char* data, std::size_t length) {
  history_.AddReceivedMessage(uid, data, length);
  Invalidate();
}

void CChatDlg::SetUserName(unsigned int uid, const QString& name) {
  history_.SetName(uid, name);
  Invalidate();
}

void CChatDlg::OnStreamMessageError(int streamId, unsigned int uid) {
  if (streamId != streamId_) return;
  history_.MarkUndelivered(uid);
  Invalidate();
}

void CChatDlg::OnStreamMessageSettled(int streamId) {
  // Settling changes no visible line, so no repaint is needed.
  if (streamId == streamId_) history_.SettleOldest();
}

void CChatDlg::ClearHistory() {
  history_.Clear();
  Invalidate();
}

void CChatDlg::paintEvent(QPaintEvent* event) {
  Dialog::paintEvent(event);
  QPainter painter(this);
  painter.setPen(Qt::white);
  int y = kNewestLineY;
  // Each line whole on one row: a long one runs past the right edge.
  for (const QString& line : history_.Lines()) {
    painter.drawText(QRect(kLineX, y, 1, kLineStep),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, line);
    y -= kLineStep;
  }
}

void CChatDlg::resizeEvent(QResizeEvent* event) {
  Dialog::resizeEvent(event);
  QSize size = event->size();
  input_.setGeometry(1, size.height() - 21, size.width() - 2, 20);
}
