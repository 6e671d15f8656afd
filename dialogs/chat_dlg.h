// CChatDlg: the chat panel, a translucent black pop-up over the bottom of the call window's video
// area. Enter sends the input box's text on the engine's data stream and shows it as "me: text"; the
// call window hands it what others send. The last five lines show, the newest lowest.
#pragma once

#include <QLineEdit>

#include "dialogs/chat_history.h"
#include "platform/dialog.h"

class CChatDlg : public platform::Dialog {
 public:
  static constexpr platform::UINT kInputBoxId = 1052;
  // One stream message: the input box takes no more UTF-8 bytes than this, in whole characters.
  static constexpr int kMaxTextBytes = 256;
  // Constant alpha, out of 255; it shows where a compositor runs, elsewhere the panel is black.
  static constexpr int kAlpha = 130;

  CChatDlg();

  // Creates the engine's data stream for the panel's whole life.
  bool OnInitDialog() override;
  // Enter sends; then every key goes on through the owner's keys to the input box, so that neither
  // Enter nor Escape closes the panel.
  bool PreTranslateMessage(const platform::Msg& msg) override;

  // A line for a text; uid 0 stands for this user.
  void AddMessage(unsigned int uid, const QString& text);
  void AddReceivedMessage(unsigned int uid, const char* data, std::size_t length);
  // The engine's word on this user's texts (other streams than the panel's are not its own).
  void OnStreamMessageError(int streamId, unsigned int uid);
  void OnStreamMessageSettled(int streamId);
  void ClearHistory();

  const ChatHistory& History() const { return history_; }
  QLineEdit& InputBox() { return input_; }
  // Sends text as the box would (a line of its own in the history); false when empty or refused.
  bool SendText(const QString& text);
  void SetUserName(unsigned int uid, const QString& name);
  int StreamId() const { return streamId_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SendInput();
  void KeepWithinOneMessage();

  QLineEdit input_;
  ChatHistory history_;
  int streamId_ = 0;
};
