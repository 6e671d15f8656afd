/*
 * Lists the engine's audio and video devices, switches between them, and runs the microphone and
 * speaker tests. One template does the shared work through a table of member function pointers, so
 * microphones, speakers and cameras differ in the calls their constructors hand over. Create must
 * succeed before devices can be read, chosen or tested; Close gives the engine's objects back. The
 * microphone test also borrows the facade's event target and level interval, and returns both when
 * it stops.
 */
#include "device_managers.h"

#include <algorithm>

#include "engine/engine_facade.h"
#include "platform/text.h"

using quelvo::rtc::IAudioDeviceManager;
using quelvo::rtc::IVideoDeviceManager;
using quelvo::rtc::MAX_DEVICE_ID_LENGTH;

namespace {

// UTF-8 of n bytes never needs more than n UTF-16 units, so this limit cuts no text that fitted
// the engine's buffer.
constexpr std::size_t kMaxTextUnits = MAX_DEVICE_ID_LENGTH - 1;
constexpr std::size_t kPathBytes = 4096;

}  // namespace

template <typename Manager>
bool CQVDeviceManager<Manager>::Create(quelvo::rtc::IRtcEngine* engine) {
  // The pointers are overwritten below, so the old manager and collection are released first.
  Close();
  void* manager = nullptr;
  if (!engine || engine->queryInterface(calls_.interfaceId, &manager) != 0 || !manager) return false;
  manager_ = static_cast<Manager*>(manager);
  collection_ = (manager_->*calls_.enumerate)();
  if (collection_) return true;
  // A manager without a collection is of no use here: it is given back, so that manager_ and
  // collection_ are either both set or both null.
  manager_->release();
  manager_ = nullptr;
  return false;
}

template <typename Manager>
void CQVDeviceManager<Manager>::Close() {
  // The collection came from the manager and goes first. Nulling both pointers makes a second call
  // harmless, which the destructors rely on: a derived Close runs, then the base one.
  if (collection_) collection_->release();
  collection_ = nullptr;
  if (manager_) manager_->release();
  manager_ = nullptr;
}

template <typename Manager>
unsigned CQVDeviceManager<Manager>::GetDeviceCount() const {
  // A negative count from the engine becomes 0; cast directly, -1 would turn into a huge unsigned
  // number and let GetDevice accept nonexistent indexes.
  return collection_ ? static_cast<unsigned>(std::max(0, collection_->getCount())) : 0;
}

template <typename Manager>
bool CQVDeviceManager<Manager>::GetDevice(unsigned index, QString& name, QString& id) const {
  if (index >= GetDeviceCount()) return false;
  char nameBytes[MAX_DEVICE_ID_LENGTH] = {};
  char idBytes[MAX_DEVICE_ID_LENGTH] = {};
  if (collection_->getDevice(static_cast<int>(index), nameBytes, idBytes) != 0) return false;
  // The engine's buffers may come back without a terminator: the last byte stays the one.
  nameBytes[MAX_DEVICE_ID_LENGTH - 1] = idBytes[MAX_DEVICE_ID_LENGTH - 1] = '\0';
  name = platform::FromUtf8(nameBytes, kMaxTextUnits);
  id = platform::FromUtf8(idBytes, kMaxTextUnits);
  return true;
}

template <typename Manager>
QString CQVDeviceManager<Manager>::GetCurDeviceID() const {
  char id[MAX_DEVICE_ID_LENGTH] = {};
  if (!manager_ || (manager_->*calls_.getCurrent)(id) != 0) return QString();
  id[MAX_DEVICE_ID_LENGTH - 1] = '\0';
  return platform::FromUtf8(id, kMaxTextUnits);
}

template <typename Manager>
bool CQVDeviceManager<Manager>::SetCurDevice(const QString& id) {
  char bytes[MAX_DEVICE_ID_LENGTH] = {};
  // Ids stay UTF-8 whatever the locale: the engine gave them so.
  if (!manager_ || !platform::ToUtf8(id, bytes, sizeof bytes)) return false;
  return (manager_->*calls_.setCurrent)(bytes) == 0;
}

// The template's bodies are in this source file, so other sources link against these two
// instantiations. A manager for another engine interface needs its own line here.
template class CQVDeviceManager<IAudioDeviceManager>;
template class CQVDeviceManager<IVideoDeviceManager>;

int CQVSoundDeviceManager::GetDeviceVolume() const {
  int volume = 0;
  if (!manager_ || (manager_->*volume_.get)(&volume) != 0) return 0;
  return volume;
}

bool CQVSoundDeviceManager::SetDeviceVolume(int volume) { return manager_ && (manager_->*volume_.set)(volume) == 0; }

CQVMicManager::CQVMicManager()
    : CQVSoundDeviceManager(
          {quelvo::rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, &IAudioDeviceManager::enumerateRecordingDevices,
           &IAudioDeviceManager::getRecordingDevice, &IAudioDeviceManager::setRecordingDevice},
          {&IAudioDeviceManager::getRecordingDeviceVolume, &IAudioDeviceManager::setRecordingDeviceVolume}) {}

// Close is not virtual and the base destructor runs only the base version, so the test has to be
// stopped here, while manager_ still exists.
CQVMicManager::~CQVMicManager() { Close(); }

void CQVMicManager::Close() {
  TestAudioInputDevice(0, false);
  CQVSoundDeviceManager::Close();
}

bool CQVMicManager::TestAudioInputDevice(platform::HWND window, bool enable) {
  // Asking for the state already in force changes nothing. A second start therefore cannot save
  // the test window as the target to go back to.
  if (enable == testing_) return true;
  CQVEngineObject* facade = CQVEngineObject::GetEngineObject();
  if (!enable) {
    facade->SetMsgHandlerWnd(savedTarget_);
    if (manager_) manager_->stopRecordingDeviceTest();
    // The test's setting replaced the call's own under the same engine key, so the call's interval
    // is put back.
    facade->RestoreSpeakerLevelsInterval();
    testing_ = false;
    return true;
  }
  if (!manager_) return false;
  // The target changes before the start, so that no level is lost; a refused start changes it back.
  platform::HWND previous = facade->GetMsgHandlerWnd();
  facade->SetMsgHandlerWnd(window);
  facade->SetObjectFormatted("che.audio.volume_indication", "{\"interval\":%d,\"smooth\":%d}", kIndicationIntervalMs,
                             10);
  if (manager_->startRecordingDeviceTest(kIndicationIntervalMs) != 0) {
    facade->SetMsgHandlerWnd(previous);
    return false;
  }
  // Kept only once the engine has accepted the start, so a stop restores the target that was in
  // force just before this test.
  savedTarget_ = previous;
  testing_ = true;
  return true;
}

CQVSpeakerManager::CQVSpeakerManager()
    : CQVSoundDeviceManager(
          {quelvo::rtc::QUELVO_IID_AUDIO_DEVICE_MANAGER, &IAudioDeviceManager::enumeratePlaybackDevices,
           &IAudioDeviceManager::getPlaybackDevice, &IAudioDeviceManager::setPlaybackDevice},
          {&IAudioDeviceManager::getPlaybackDeviceVolume, &IAudioDeviceManager::setPlaybackDeviceVolume}) {}

CQVSpeakerManager::~CQVSpeakerManager() { Close(); }

void CQVSpeakerManager::Close() {
  TestPlaybackDevice(false);
  CQVSoundDeviceManager::Close();
}

bool CQVSpeakerManager::TestPlaybackDevice(bool enable) {
  if (enable == testing_) return true;
  if (!enable) {
    if (manager_) manager_->stopPlaybackDeviceTest();
    testing_ = false;
    return true;
  }
  if (!manager_) return false;
  QString path = sound_.Write();
  char bytes[kPathBytes] = {};
  if (path.isEmpty() || !platform::ToUtf8(path, bytes, sizeof bytes)) return false;
  // Recorded before the engine is asked, so TestSoundPath names the written file even when the
  // start is refused.
  soundPath_ = path;
  testing_ = manager_->startPlaybackDeviceTest(bytes) == 0;
  return testing_;
}

CQVCameraManager::CQVCameraManager()
    : CQVDeviceManager({quelvo::rtc::QUELVO_IID_VIDEO_DEVICE_MANAGER, &IVideoDeviceManager::enumerateVideoDevices,
                        &IVideoDeviceManager::getDevice, &IVideoDeviceManager::setDevice}) {}
