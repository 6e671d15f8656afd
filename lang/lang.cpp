#include "lang.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/paths.h"

namespace {

void* currentModule = nullptr;

// The module Language.ini names, read afresh (a settings cache could miss a change made within the
// same second).
QString ModuleName(const QString& iniPath) {
  QFile ini(iniPath);
  return LanguageModuleName(ini.open(QIODevice::ReadOnly | QIODevice::Text) ? ini.readAll() : QByteArray());
}

// "IDS_" and then capitals, digits and underscores: the form of every text's name.
bool IsTextKey(const char* key) {
  if (!key || std::strncmp(key, "IDS_", 4) != 0) return false;
  std::size_t length = std::strlen(key);
  if (length <= 4 || length > 64) return false;
  for (const char* c = key + 4; *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
  return true;
}

// The texts the program falls back on when the module cannot give one.
const std::map<std::string, const char16_t*> kEnglish = {
    {"IDS_DEVICE_BTNTEST", u"Test"},
    {"IDS_DEVICE_BTNTESTOFF", u"Stop"},
    {"IDS_DEVICE_CANCEL", u"Cancel"},
    {"IDS_DEVICE_CONFIRM", u"Confirm"},
    {"IDS_DEVICE_AUDIOIN", u"Microphone"},
    {"IDS_DEVICE_AUDIOOUT", u"Speaker"},
    {"IDS_DEVICE_CAMERA", u"Camera"},
    {"IDS_DEVICE_VOLUME", u"Volume"},
    {"IDS_VIDEO_MOREINFO", u"Video Info"},
    {"IDS_VIDEO_MOREDEVICE", u"Device"},
    {"IDS_VIDEO_MOREFILTER", u"Filter"},
    {"IDS_VIDEO_MORESHARE", u"Share a window"},
    {"IDS_VIDEO_SHAREREFUSED", u"This window cannot be shared"},
    {"IDS_VIDEO_ROOMREFUSED", u"Not joined: the call's room on the server was made by someone else"},
    {"IDS_VIDEO_RECONNECTING", u"Reconnecting..."},
    {"IDS_VIDEO_MUTEDSPEECH", u"Your microphone is muted"},
    {"IDS_VIDEO_USERVOLUME", u"Volume %1 %"},
    {"IDS_VIDEO_MORENOVIDEO", u"Receive no video"},
    {"IDS_A11Y_CAMERA", u"Stop camera"},
    {"IDS_A11Y_MICROPHONE", u"Mute microphone"},
    {"IDS_A11Y_SPEAKER", u"Silence everyone"},
    {"IDS_A11Y_HANGUP", u"Hang up"},
    {"IDS_A11Y_SHARE", u"Share the desktop"},
    {"IDS_A11Y_FULLSCREEN", u"Full screen"},
    {"IDS_A11Y_CHAT", u"Chat"},
    {"IDS_A11Y_MORE", u"More"},
    {"IDS_A11Y_OWNVIDEO", u"Your video"},
    {"IDS_A11Y_USERVIDEO", u"Video of %1"},
    {"IDS_A11Y_MUTED", u"microphone muted"},
    {"IDS_A11Y_SPEAKING", u"speaking"},
};

const char16_t* Fallback(const char* key, const char* why) {
  static std::set<std::string> reported;
  if (reported.insert(key).second)
    std::fprintf(stderr, "QuelvoVideo: language text %s %s; using the English text\n", key, why);
  auto it = kEnglish.find(key);
  return it == kEnglish.end() ? u"" : it->second;
}

}  // namespace

QString LanguageModuleName(const QByteArray& iniText) {
  QString name = QStringLiteral("english.dll");
  bool inSection = false;
  for (const QString& raw : QString::fromUtf8(iniText).split(u'\n')) {
    QString line = raw.trimmed();
    if (line.startsWith(u'[')) {
      inSection = line.compare(u"[language]", Qt::CaseInsensitive) == 0;
    } else if (inSection && line.section(u'=', 0, 0).trimmed().compare(u"current", Qt::CaseInsensitive) == 0) {
      QString value = line.section(u'=', 1).trimmed();
      // A name with a folder in it could load a module from anywhere: only the Language folder's own.
      bool inFolder = !value.contains(u'/') && !value.contains(u'\\');
      if (!value.isEmpty() && inFolder) name = value.left(259);
    }
  }
  return name;
}

void* GetLangModule() {
  QString folder = platform::ReplaceFileName(platform::ExecutablePath(), QStringLiteral("Language/"));
  QString path = folder + ModuleName(folder + QStringLiteral("Language.ini"));
  // A module that is not there leaves the current one in place; one that cannot be loaded clears it.
  if (QFileInfo::exists(path)) currentModule = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  return currentModule;
}

const char16_t* GetLangString(const char* key) {
  // Only names of the texts' form are looked up: any other could be a symbol of the module or its
  // libraries that is no text at all (a function, say).
  if (!IsTextKey(key)) return u"";
  void* module = GetLangModule();
  if (!module) return Fallback(key, "has no language module");
  auto* text = static_cast<const char16_t* const*>(dlsym(module, key));
  if (!text || !*text) return Fallback(key, "is missing from the language module");
  return *text;
}
