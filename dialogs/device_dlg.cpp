/*
 * Lets the user choose and test the microphone, speaker and camera. OnInitDialog creates the
 * controls once; each showing then opens the device managers, fills the lists and reads the
 * volumes, and each hiding stops the tests and closes the managers. Choices and slider positions
 * stay in the controls until OnOK hands them to the managers. During a microphone test the
 * engine's events arrive in WindowProc, which feeds the level meter and forwards the rest.
 */
#include "device_dlg.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "engine/engine_facade.h"
#include "engine/engine_messages.h"
#include "lang/lang.h"
#include "platform/picture.h"

using namespace platform;

namespace {

constexpr COLORREF kFrame = RGB(216, 216, 216);
constexpr COLORREF kWhite = RGB(255, 255, 255);

QString Text(const char* key) { return QString::fromUtf16(GetLangString(key)); }

// Arial with a character cell (ascent and descent) this many pixels high: the heights are given so.
// A pixel size is the em's, some 14 % less than the cell in Arial's metrics.
QFont Arial(int cellHeight, bool underline = false) {
  QFont font(QStringLiteral("Arial"));
  font.setWeight(QFont::Normal);
  font.setUnderline(underline);
  constexpr int kMeasured = 100;
  font.setPixelSize(kMeasured);
  // The ratio is measured at a large size to keep rounding small. If the cell is 115 at 100
  // pixels, the ratio is 1.15, and a cell of 17 needs 14.8, rounded to 15. The lower bound of 1 is
  // there because Qt takes only pixel sizes above zero.
  double cellPerPixel = QFontMetricsF(font).height() / kMeasured;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight / cellPerPixel))));
  return font;
}

// A group's rounded frame and label.
struct Group {
  int top, bottom;
  const char* label;
  int labelY;
};
// Each frame is 32 high and the groups are 130 apart. Layout puts each list 5 below its frame's
// top with numbers of its own, so a group moved here must be moved there as well.
constexpr Group kGroups[] = {
    {60, 92, "IDS_DEVICE_AUDIOIN", 69}, {190, 222, "IDS_DEVICE_AUDIOOUT", 199}, {320, 352, "IDS_DEVICE_CAMERA", 329}};

}  // namespace

QString CDeviceDlg::DeviceList::SelectedId() const {
  int row = box.GetSelection();
  // Without a valid selection the id is empty, which FillAll and Apply both take as no choice
  // made.
  return row >= 0 && row < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(row)] : QString();
}

CDeviceDlg::CDeviceDlg() : linkFont_(Arial(17, true)), listFont_(Arial(15)), buttonFont_(Arial(16)) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

bool CDeviceDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  engine_ = CQVEngineObject::GetEngine();
  // The rectangles given at creation are provisional. Layout sets the final ones, and has to run
  // after all the controls exist.
  testArea_.Create(this, Rect{0, 0, 300, 40}, IDC_TEST_AREA, true);
  testArea_.SetVolumeRange(kMeterFullScale);
  mic_.box.Create(this, Rect{0, 0, 300, 40}, IDC_MIC_LIST);
  speaker_.box.Create(this, Rect{0, 0, 300, 40}, IDC_SPEAKER_LIST);
  camera_.box.Create(this, Rect{0, 0, 300, 40}, IDC_CAMERA_LIST);
  micTest_.Create(this, Rect{0, 0, 1, 1}, IDC_MIC_TEST, true);
  speakerTest_.Create(this, Rect{0, 0, 1, 1}, IDC_SPEAKER_TEST, true);
  cameraTest_.Create(this, Rect{0, 0, 1, 1}, IDC_CAMERA_TEST, true);
  micVolume_.Create(this, Rect{0, 0, 1, 1}, IDC_MIC_VOLUME, true);
  speakerVolume_.Create(this, Rect{0, 0, 1, 1}, IDC_SPEAKER_VOLUME, true);
  cancel_.Create(this, Rect{0, 0, 1, 1}, IDC_CANCEL, true);
  confirm_.Create(this, Rect{0, 0, 1, 1}, IDC_CONFIRM, true);
  SetBackgroundColor(kWhite);
  Layout();
  return true;
}

void CDeviceDlg::Layout() {
  // The call window centres the dialog over itself each time it shows it.
  resize(kWidth, kHeight);
  // Read after the resize, because the two buttons are placed upward from the bottom edge.
  int height = GetClientRect().Height();
  for (auto [list, y] : {std::pair{&mic_, 65}, {&speaker_, 195}, {&camera_, 325}}) {
    list->box.SetBackColor(kWhite);
    list->box.MoveWindow(Rect{160, y, 160 + 215, y + 22});
    list->box.LoadArrowImages();
    list->box.SetTextFont(listFont_);
  }
  micVolume_.MoveWindow(Rect{155, 110, 155 + 285, 110 + 24});
  speakerVolume_.MoveWindow(Rect{155, 245, 155 + 285, 245 + 24});
  testArea_.MoveWindow(Rect{155, 378, 155 + 192, 378 + 120});
  for (auto [link, y] : {std::pair{&micTest_, 65}, {&speakerTest_, 200}, {&cameraTest_, 325}}) {
    link->setFont(linkFont_);
    link->MoveWindow(Rect{405, y, 405 + 72, y + 40});
    // Also gives the link its first text.
    ShowRunning(*link, false);
  }
  cancel_.MoveWindow(Rect{66, height - 88, 66 + 180, height - 88 + 36});
  confirm_.MoveWindow(Rect{266, height - 88, 266 + 180, height - 88 + 36});
  cancel_.SetBorderColors(RGB(216, 216, 216), RGB(0, 160, 233), RGB(0, 160, 233), RGB(204, 204, 204));
  cancel_.SetBackColors(kWhite, kWhite, kWhite, kWhite);
  cancel_.setFont(buttonFont_);
  cancel_.SetTextColors(RGB(85, 88, 90), RGB(0, 160, 233), RGB(0, 160, 233), RGB(204, 204, 204));
  cancel_.SetWindowText(Text("IDS_DEVICE_CANCEL"));
  confirm_.SetBackColors(RGB(0, 160, 233), RGB(5, 120, 170), RGB(5, 120, 170), RGB(230, 230, 230));
  confirm_.setFont(buttonFont_);
  confirm_.SetTextColors(kWhite, kWhite, kWhite, RGB(204, 204, 204));
  confirm_.SetWindowText(Text("IDS_DEVICE_CONFIRM"));
  for (CQVSliderCtrl* slider : {&micVolume_, &speakerVolume_}) {
    slider->LoadThumbImages();
    // The sliders use the engine's own scale, so their positions pass to and from the managers
    // without conversion.
    slider->SetRange(0, kEngineFullScale);
  }
  // For screen readers: what the dialog, and each list, slider and test link is for.
  setAccessibleName(Text("IDS_VIDEO_MOREDEVICE"));
  const std::pair<DeviceList*, const char*> lists[] = {
      {&mic_, "IDS_DEVICE_AUDIOIN"}, {&speaker_, "IDS_DEVICE_AUDIOOUT"}, {&camera_, "IDS_DEVICE_CAMERA"}};
  for (const auto& [list, key] : lists) list->box.setAccessibleName(Text(key));
  micVolume_.setAccessibleName(Text("IDS_DEVICE_AUDIOIN") + u' ' + Text("IDS_DEVICE_VOLUME"));
  speakerVolume_.setAccessibleName(Text("IDS_DEVICE_AUDIOOUT") + u' ' + Text("IDS_DEVICE_VOLUME"));
  micTest_.setAccessibleDescription(Text("IDS_DEVICE_AUDIOIN"));
  speakerTest_.setAccessibleDescription(Text("IDS_DEVICE_AUDIOOUT"));
  cameraTest_.setAccessibleDescription(Text("IDS_DEVICE_CAMERA"));
}

void CDeviceDlg::ShowRunning(CQVLinkCtrl& link, bool running) {
  link.SetWindowText(Text(running ? "IDS_DEVICE_BTNTESTOFF" : "IDS_DEVICE_BTNTEST"));
  link.update();
}

template <typename Manager>
void CDeviceDlg::Fill(DeviceList& list, const Manager& devices, const QString& chosenId) {
  list.box.RemoveAllItems();
  list.ids.clear();
  for (unsigned i = 0; i < devices.GetDeviceCount(); ++i) {
    QString name, id;
    // A device that cannot be read is left out; every row keeps its own id.
    if (!devices.GetDevice(i, name, id)) continue;
    // The row is the count of ids so far, not the device's index, which keeps rows and ids in
    // step: if the second of three devices cannot be read, the third gets row 1 and ids[1].
    int row = static_cast<int>(list.ids.size());
    list.box.InsertItem(row, name);
    list.ids.push_back(id);
    // When the chosen device is gone, no row is selected here.
    if (id == chosenId) list.box.SelectItem(row);
  }
}

void CDeviceDlg::FillAll(bool keepChoices) {
  // A choice not yet confirmed is kept by its id; otherwise the device in use is chosen.
  QString speakerChoice = keepChoices ? speaker_.SelectedId() : QString();
  // All three choices must be read before the first Fill, which empties the id lists they come
  // from.
  QString micChoice = keepChoices ? mic_.SelectedId() : QString();
  QString cameraChoice = keepChoices ? camera_.SelectedId() : QString();
  speakers_.Create(engine_);
  mics_.Create(engine_);
  cameras_.Create(engine_);
  Fill(speaker_, speakers_, speakerChoice.isEmpty() ? speakers_.GetCurDeviceID() : speakerChoice);
  Fill(mic_, mics_, micChoice.isEmpty() ? mics_.GetCurDeviceID() : micChoice);
  Fill(camera_, cameras_, cameraChoice.isEmpty() ? cameras_.GetCurDeviceID() : cameraChoice);
}

void CDeviceDlg::RefreshDevices() {
  // A hidden dialog needs no refresh, since showEvent fills the lists anew. The sliders are left
  // alone, so a volume not yet confirmed survives a device being plugged in.
  if (isVisible()) FillAll(true);
}

void CDeviceDlg::showEvent(QShowEvent* event) {
  Dialog::showEvent(event);
  // Has to come before the volumes are read, as it creates the managers that report them. Choices
  // from an earlier showing are dropped in favour of the devices in use.
  FillAll(false);
  speakerVolume_.SetPos(speakers_.GetDeviceVolume());
  micVolume_.SetPos(mics_.GetDeviceVolume());
}

void CDeviceDlg::hideEvent(QHideEvent* event) {
  // However the dialog goes, no test outlives it.
  StopTests();
  // Closed only after StopTests, which still calls the managers.
  speakers_.Close();
  mics_.Close();
  cameras_.Close();
  Dialog::hideEvent(event);
}

bool CDeviceDlg::OnCommand(UINT id) {
  switch (id) {
    case IDC_MIC_TEST: ToggleMicTest(); return true;
    case IDC_SPEAKER_TEST: ToggleSpeakerTest(); return true;
    case IDC_CAMERA_TEST: ToggleCameraTest(); return true;
    case IDC_CONFIRM: OnOK(); return true;
    case IDC_CANCEL: OnCancel(); return true;
    default: return false;
  }
}

void CDeviceDlg::ToggleMicTest() {
  bool start = !mics_.IsTesting();
  // Passing this window makes the engine's events come to WindowProc during the test. The link's
  // text changes only when the manager reports success, so a test that fails to start still shows
  // as stopped.
  if (mics_.TestAudioInputDevice(GetSafeHwnd(), start)) ShowRunning(micTest_, start);
}

void CDeviceDlg::ToggleSpeakerTest() {
  bool start = !speakers_.IsTesting();
  if (speakers_.TestPlaybackDevice(start)) ShowRunning(speakerTest_, start);
}

void CDeviceDlg::ToggleCameraTest() {
  // The camera test is run through the engine object rather than its manager, so the dialog keeps
  // its own flag for it.
  if (cameraTesting_) return StopCameraTest();
  CQVEngineObject::GetEngineObject()->LocalVideoPreview(testArea_.GetPreviewWindow().GetSafeHwnd(), true);
  cameraTesting_ = true;
  ShowRunning(cameraTest_, true);
}

void CDeviceDlg::StopCameraTest() {
  // Stopping twice is normal: OnOK and OnCancel stop the tests, and hideEvent does so again when
  // the dialog goes.
  if (!cameraTesting_) return;
  // The local video goes back to the call window's picture, which keeps moving.
  if (callView_ && engine_) {
    engine_->setupLocalVideo(quelvo::rtc::VideoCanvas{callView_, quelvo::rtc::RENDER_MODE_FIT, 0, nullptr});
    engine_->startPreview();
  } else {
    // With no call view to return to, the preview is just switched off.
    CQVEngineObject::GetEngineObject()->LocalVideoPreview(0, false);
  }
  cameraTesting_ = false;
  ShowRunning(cameraTest_, false);
  // Its last picture would stay, and look like a live preview when the dialog opens again.
  testArea_.GetPreviewWindow().ClearVideo();
  testArea_.GetPreviewWindow().update();
}

void CDeviceDlg::StopTests() {
  if (mics_.TestAudioInputDevice(0, false)) ShowRunning(micTest_, false);
  if (speakers_.TestPlaybackDevice(false)) ShowRunning(speakerTest_, false);
  StopCameraTest();
}

template <typename Manager>
void CDeviceDlg::Apply(const DeviceList& list, Manager& devices) {
  QString id = list.SelectedId();
  // With nothing selected, the device in use stays as it is.
  if (!id.isEmpty()) devices.SetCurDevice(id);
}

void CDeviceDlg::OnOK() {
  mics_.SetDeviceVolume(micVolume_.GetPos());
  speakers_.SetDeviceVolume(speakerVolume_.GetPos());
  // The tests end before the devices are switched, so none is running on a device while it is
  // replaced. EndDialog comes last because hiding the dialog closes the managers that Apply needs.
  StopTests();
  Apply(mic_, mics_);
  Apply(speaker_, speakers_);
  Apply(camera_, cameras_);
  EndDialog(IDOK);
}

// Nothing has to be undone: the choices and volumes exist only in the controls, and the next
// showing loads them afresh.
void CDeviceDlg::OnCancel() {
  StopTests();
  EndDialog(IDCANCEL);
}

bool CDeviceDlg::PreTranslateMessage(const Msg& msg) {
  // Only the key-down of Enter and Escape is taken here; all else follows the base dialog's
  // handling.
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
    return Dialog::PreTranslateMessage(msg);
  if (msg.wParam == VK_RETURN)
    OnOK();
  else
    OnCancel();
  // The key goes on through the call window's keys (Escape also leaves its full screen).
  auto* owner = dynamic_cast<Dialog*>(parentWidget());
  return owner && owner->PreTranslateMessage(msg);
}

LRESULT CDeviceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == QVMSG_AUDIO_VOLUME_INDICATION) {
    int total = EventRecord<QVEVT_AUDIO_VOLUME_INDICATION>(wParam).totalVolume;
    // Clamped first, because the meter shows a level beyond its full scale as 0, so a total too
    // high would look like silence. The multiplication comes before the division, as the integer
    // quotient alone would be 0 for every level below full scale.
    testArea_.SetVolume(std::clamp(total, 0, kEngineFullScale) * kMeterFullScale / kEngineFullScale);
    return 0;
  }
  // While the microphone test takes the engine's events, all others go on to the window that had
  // them, at once and in order (the record stays alive until this returns).
  bool engineEvent = message >= QVMSG_ENGINE_EVENT_BASE && message <= QVMSG_ENGINE_EVENT_BASE + 0xFF;
  if (engineEvent) {
    // Without a saved target the event ends here.
    if (HWND target = mics_.SavedTarget()) SendMessage(target, message, wParam, lParam);
    return 0;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

void CDeviceDlg::paintEvent(QPaintEvent* event) {
  Dialog::paintEvent(event);
  QPainter painter(this);
  painter.setFont(listFont_);
  int centre = GetClientRect().Width() / 2;
  for (const Group& group : kGroups) {
    painter.setPen(ToQColor(kFrame));
    painter.setBrush(ToQColor(kWhite));
    // The corner radius of 16 is half the frame's height of 32, which makes its ends full half
    // circles.
    painter.drawRoundedRect(QRectF(centre - 190, group.top, 320, group.bottom - group.top), 16, 16);
    painter.drawText(QRect(80, group.labelY, 200, 20), Qt::AlignLeft | Qt::AlignTop, Text(group.label));
  }
  painter.setPen(Qt::black);
  // The volume labels start 5 pixels below the tops of the sliders that Layout places at 110 and
  // 245.
  for (int y : {115, 250})
    painter.drawText(QRect(66, y, 200, 20), Qt::AlignLeft | Qt::AlignTop, Text("IDS_DEVICE_VOLUME"));
}
