// CDeviceDlg: the device settings dialog. The user picks the microphone, the speaker and the camera,
// sets the two volumes, and tests each device while the call goes on: a level meter for the
// microphone, a test sound on the speaker, a preview of the camera. Nothing chosen reaches the engine
// before Confirm; the tests act at once, and every way of closing the dialog stops them.
#pragma once

#include <QFont>
#include <QString>
#include <vector>

#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/link_ctrl.h"
#include "controls/slider_ctrl.h"
#include "controls/video_test_wnd.h"
#include "engine/device_managers.h"
#include "platform/dialog.h"

class CDeviceDlg : public platform::Dialog {
 public:
  static constexpr platform::UINT IDC_MIC_LIST = 114;
  static constexpr platform::UINT IDC_SPEAKER_LIST = 115;
  static constexpr platform::UINT IDC_CAMERA_LIST = 116;
  static constexpr platform::UINT IDC_TEST_AREA = 117;
  static constexpr platform::UINT IDC_CANCEL = 1030;
  static constexpr platform::UINT IDC_CONFIRM = 1031;
  static constexpr platform::UINT IDC_MIC_VOLUME = 1032;
  static constexpr platform::UINT IDC_SPEAKER_VOLUME = 1033;
  static constexpr platform::UINT IDC_MIC_TEST = 1048;
  static constexpr platform::UINT IDC_SPEAKER_TEST = 1049;
  static constexpr platform::UINT IDC_CAMERA_TEST = 1050;
  static constexpr int kWidth = 512;
  static constexpr int kHeight = 640;
  // The engine's volumes and levels run from 0 to 255; the meter's full scale is 100.
  static constexpr int kEngineFullScale = 255;
  static constexpr int kMeterFullScale = 100;

  CDeviceDlg();

  // The call window's own local picture: the local video goes back there after the camera test.
  void SetCallView(platform::HWND view) { callView_ = view; }
  bool OnInitDialog() override;
  bool OnCommand(platform::UINT id) override;
  // Confirm: applies the volumes and devices chosen, stops the tests, closes.
  void OnOK() override;
  // Cancel: stops the tests, applies nothing, closes.
  void OnCancel() override;
  bool PreTranslateMessage(const platform::Msg& msg) override;
  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;
  // Devices were plugged in or out: the lists are read again; a choice not yet confirmed stays chosen.
  void RefreshDevices();

  // What a look from outside (tests) may use.
  CQVComboBox& MicList() { return mic_.box; }
  CQVComboBox& SpeakerList() { return speaker_.box; }
  CQVComboBox& CameraList() { return camera_.box; }
  CQVSliderCtrl& MicVolume() { return micVolume_; }
  CQVSliderCtrl& SpeakerVolume() { return speakerVolume_; }
  CQVVideoTestWnd& TestArea() { return testArea_; }
  CQVLinkCtrl& MicTestLink() { return micTest_; }
  CQVLinkCtrl& SpeakerTestLink() { return speakerTest_; }
  CQVLinkCtrl& CameraTestLink() { return cameraTest_; }
  CQVButton& ConfirmButton() { return confirm_; }
  CQVButton& CancelButton() { return cancel_; }
  bool IsMicTestRunning() const { return mics_.IsTesting(); }
  bool IsSpeakerTestRunning() const { return speakers_.IsTesting(); }
  bool IsCameraTestRunning() const { return cameraTesting_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // A drop-down and the device id of each of its rows.
  struct DeviceList {
    CQVComboBox box;
    std::vector<QString> ids;
    QString SelectedId() const;
  };
  template <typename Manager>
  void Fill(DeviceList& list, const Manager& devices, const QString& chosenId);
  template <typename Manager>
  void Apply(const DeviceList& list, Manager& devices);
  void FillAll(bool keepChoices);
  void ToggleMicTest();
  void ToggleSpeakerTest();
  void ToggleCameraTest();
  void StopCameraTest();
  void StopTests();
  void ShowRunning(CQVLinkCtrl& link, bool running);
  void Layout();

  QFont linkFont_;
  QFont listFont_;
  QFont buttonFont_;
  DeviceList mic_;
  DeviceList speaker_;
  DeviceList camera_;
  CQVLinkCtrl micTest_;
  CQVLinkCtrl speakerTest_;
  CQVLinkCtrl cameraTest_;
  CQVSliderCtrl micVolume_;
  CQVSliderCtrl speakerVolume_;
  CQVButton cancel_;
  CQVButton confirm_;
  CQVVideoTestWnd testArea_;
  quelvo::rtc::IRtcEngine* engine_ = nullptr;
  CQVSpeakerManager speakers_;
  CQVMicManager mics_;
  CQVCameraManager cameras_;
  bool cameraTesting_ = false;
  platform::HWND callView_ = 0;
};
