// What a host program may hear of the call, told by the call window on the UI thread as it happens.
#pragma once

#include <QString>

class CallObserver {
 public:
  // The call's state, its users, or one of the toolbar's switches changed.
  virtual void CallChanged() = 0;
  virtual void OnUserJoined(unsigned int uid) = 0;
  virtual void OnUserLeft(unsigned int uid) = 0;
  virtual void OnTextReceived(unsigned int uid, const QString& text) = 0;
  virtual void OnError(int code, const QString& message) = 0;
  virtual void OnEnded(const QString& reason) = 0;

 protected:
  ~CallObserver() = default;
};
