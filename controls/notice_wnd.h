// CQVNoticeWnd: a one-line notice over the call window's video, gone after a few seconds; tells the
// user about something that did not happen as asked.
#pragma once

#include <QString>
#include <QTimer>

#include "platform/window.h"

class CQVNoticeWnd : public platform::Window {
 public:
  static constexpr int kShownMs = 5000;
  static constexpr int kPadding = 8;
  static constexpr platform::COLORREF kBackground = platform::RGB(0, 160, 233);

  CQVNoticeWnd();
  // Shows text centred at the top of area (in the parent's client coordinates), above its siblings.
  void ShowNotice(const QString& text, const platform::Rect& area);
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QTimer hideTimer_;
};
