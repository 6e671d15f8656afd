// A call window running modally against a recording engine: RunCall lets a test act while it runs.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include "callwindow/command_ids.h"
#include "callwindow/video_dlg.h"
#include "engine/engine_facade.h"
#include "support/pump.h"
#include "support/recording_engine.h"

// Base: testing::Test, or a parameterised test's base.
template <typename Base>
class CallWindowFixture : public Base {
 protected:
  void SetUp() override {
    CQVEngineObject::ReplaceEngineForTesting(&engine);
    dlg.SetLaunchTitle(u"Weekly call  "_qs);
    dlg.SetLaunchChannel(u"room-7"_qs);
    dlg.SetLaunchUid(u"0x1A"_qs);
    dlg.SetLaunchAppId(u"app-secret"_qs);
  }
  void TearDown() override { CQVEngineObject::ReplaceEngineForTesting(nullptr); }

  // Runs the call window modally; while it runs, check() sees it, then the call is hung up.
  int RunCall(const std::function<void()>& check) {
    QTimer::singleShot(0, [&] {
      testing_support::pumpEvents();
      check();
      platform::PostMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, cmd::HangUp, 0);
    });
    return dlg.DoModal();
  }

  // Fires an engine callback from another thread and lets the window handle it.
  void Fire(const std::function<void(quelvo::rtc::IRtcEngineEventHandler&)>& callback) {
    engine.fireOnEngineThread(callback);
    testing_support::pumpEvents();
  }

  void Command(platform::UINT id) { platform::SendMessage(dlg.GetSafeHwnd(), platform::WM_COMMAND, id, 0); }

  testing_support::RecordingEngine engine;
  CVideoDlg dlg;
};

using CallWindowTest = CallWindowFixture<testing::Test>;
