// Dialogs: windows that run modally (DoModal) or modelessly (Create), with the dialog manager's keys.
#pragma once

#include <QColor>
#include <QPointer>

#include "window.h"

class QEventLoop;

namespace platform {

class Dialog : public Window {
 public:
  Dialog();
  ~Dialog() override;

  // Creates the dialog as a top-level window, initialises it, shows it and runs until EndDialog.
  int DoModal();
  // Creates the dialog hidden, owned by owner (it stays above it and dies with it).
  bool CreateModeless(Window* owner);
  void EndDialog(int result);

  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A close request (the window manager's close button, Alt+F4): the dialog manager cancels.
  virtual void OnClose() { OnCancel(); }
  // Sees every key-down and key-up meant for this dialog or its children before it is dispatched
  // (lParam: KEY_REPEATED, KEY_WITH_MODIFIER); true means it was handled here and goes no further.
  // The default is the dialog manager: Enter confirms, Escape cancels.
  virtual bool PreTranslateMessage(const Msg& msg);

  void SetBackgroundColor(COLORREF colour);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Qt would hide the window; the dialog decides in OnClose what closing means.
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_{240, 240, 240};
  QEventLoop* modalLoop_ = nullptr;
  int result_ = 0;
  const QEvent* lastKey_ = nullptr;
  QPointer<QWidget> lastKeyWidget_;
};

// The virtual-key code of a Qt key (letters and digits as their upper-case characters).
int VirtualKeyOf(int qtKey);

}  // namespace platform
