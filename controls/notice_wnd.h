// CQVNoticeWnd: a one-line notice over the call window's video, gone after a few seconds (or, for
// what stays true, until the next notice); tells the user about something that did not happen as
// asked.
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
  // Shows text centred at the top of area (in the parent's client coordinates), above its siblings,
  // for kShownMs or (lasting) until the next notice.
  void ShowNotice(const QString& text, const platform::Rect& area, bool lasting = false);
  QString Text() const { return text_; }
  // Shown, and staying until the next notice.
  bool Lasting() const { return isVisible() && !hideTimer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QTimer hideTimer_;
};
