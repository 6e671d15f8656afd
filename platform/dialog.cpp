#include "dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>

namespace platform {

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    default: return qtKey < 0x80 ? qtKey : 0;
  }
}

Dialog::Dialog() { qApp->installEventFilter(this); }

Dialog::~Dialog() { qApp->removeEventFilter(this); }

int Dialog::DoModal() {
  if (!GetSafeHwnd()) Create(nullptr, Rect{0, 0, 1, 1}, 0, false);
  result_ = IDCANCEL;
  if (OnInitDialog()) setFocus();
  show();
  QEventLoop loop;
  modalLoop_ = &loop;
  loop.exec();
  modalLoop_ = nullptr;
  DestroyWindow();
  return result_;
}

bool Dialog::CreateModeless(Window* owner) {
  if (!Create(nullptr, Rect{0, 0, 1, 1}, 0, false)) return false;
  // A Qt child widget with the Window flag is a separate top-level window that stays with its owner.
  QWidget::setParent(owner, windowFlags() | Qt::Window);
  return OnInitDialog();
}

void Dialog::EndDialog(int result) {
  result_ = result;
  if (modalLoop_)
    modalLoop_->quit();
  else
    hide();
}

bool Dialog::PreTranslateMessage(const Msg& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.wParam == VK_RETURN) {
    OnOK();
    return true;
  }
  if (msg.wParam == VK_ESCAPE) {
    OnCancel();
    return true;
  }
  return false;
}

void Dialog::SetBackgroundColor(COLORREF colour) {
  background_ = QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  update();
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  bool pressed = event->type() == QEvent::KeyPress;
  if ((!pressed && event->type() != QEvent::KeyRelease) || !GetSafeHwnd()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A key press that nobody takes travels up to the parents and passes this filter again: see it once.
  // A new press may reuse the address of the last one (events made on the stack), so only a pass
  // through a parent of the widget that last saw it counts as the same press.
  bool travelling =
      key == lastKey_ && lastKeyWidget_ && widget != lastKeyWidget_ && widget->isAncestorOf(lastKeyWidget_);
  lastKey_ = key;
  lastKeyWidget_ = widget;
  if (travelling) return false;
  LPARAM flags =
      (key->isAutoRepeat() ? KEY_REPEATED : 0) |
      (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) ? KEY_WITH_MODIFIER : 0);
  return PreTranslateMessage(
      Msg{GetSafeHwnd(), pressed ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(VirtualKeyOf(key->key())), flags});
}

void Dialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnClose();
}

void Dialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

}  // namespace platform
