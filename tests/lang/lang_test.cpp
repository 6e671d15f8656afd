// The language lookup with the real modules, in a Language folder beside this test executable. The
// tests change Language.ini there, so they run one at a time.
#include "lang/lang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/paths.h"

namespace {

// Checks which module GetLangString takes its texts from, by changing Language.ini between
// lookups. The tests set the ini with WriteIni, look keys up through Text, and compare the words,
// or the handle from GetLangModule, with what the English or German module gives. The ini on disk
// and the loaded module outlive a single lookup, so each test begins by writing or removing the
// ini.
QString LanguageFolder() { return platform::ReplaceFileName(platform::ExecutablePath(), QStringLiteral("Language/")); }

// The file closes, and so is written out, when ini goes out of scope, before the caller's next
// lookup. A failed open ends only this function: the calling test goes on.
void WriteIni(const QString& text) {
  QFile ini(LanguageFolder() + QStringLiteral("Language.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(text.toUtf8());
}

QString Text(const char* key) { return QString::fromUtf16(GetLangString(key)); }

class LangTest : public testing::Test {
 protected:
  // Runs after a failed assertion too, so no test leaves its choice of language beside the
  // executable.
  void TearDown() override { QFile::remove(LanguageFolder() + QStringLiteral("Language.ini")); }
};

TEST_F(LangTest, WithoutLanguageIniEnglishIsUsedThenTheIniSwitchesAtTheNextLookup) {
  QFile::remove(LanguageFolder() + QStringLiteral("Language.ini"));
  EXPECT_EQ(Text("IDS_VIDEO_MOREINFO"), u"Video Info"_qs);
  void* english = GetLangModule();
  ASSERT_NE(english, nullptr);

  WriteIni(QStringLiteral("[language]\ncurrent=german.dll\n"));
  EXPECT_EQ(Text("IDS_VIDEO_MOREDEVICE"), u"Geräte"_qs);
  EXPECT_EQ(Text("IDS_DEVICE_VOLUME"), u"Lautstärke"_qs);
  EXPECT_NE(GetLangModule(), english);

  // This key was not asked for before, so the German word has to come from the module still
  // loaded.
  WriteIni(QStringLiteral("[language]\ncurrent=klingon.dll\n"));
  EXPECT_EQ(Text("IDS_DEVICE_CONFIRM"), u"Übernehmen"_qs) << "a module that is not there keeps the loaded one";

  WriteIni(QStringLiteral("[language]\ncurrent=english.dll\n"));
  EXPECT_EQ(Text("IDS_DEVICE_CONFIRM"), u"Confirm"_qs);
  EXPECT_EQ(GetLangModule(), english) << "loading the same file again gives the same module";
}

TEST_F(LangTest, AModuleIsLoadedOnlyFromTheLanguageFolder) {
  // Each names the German module by a way through a folder: any such name could as well name a
  // library anywhere.
  for (const char* name : {"../Language/german.dll", "..\\Language\\german.dll", "./german.dll"}) {
    WriteIni(QStringLiteral("[language]\ncurrent=%1\n").arg(QLatin1String(name)));
    EXPECT_EQ(Text("IDS_DEVICE_CONFIRM"), u"Confirm"_qs) << name << ": English, the module when none is named";
  }
}

TEST_F(LangTest, EveryModuleCarriesEveryKey) {
  const char* keys[] = {"IDS_DEVICE_BTNTEST", "IDS_DEVICE_BTNTESTOFF", "IDS_DEVICE_CANCEL",    "IDS_DEVICE_CONFIRM",
                        "IDS_DEVICE_AUDIOIN", "IDS_DEVICE_AUDIOOUT",   "IDS_DEVICE_CAMERA",    "IDS_DEVICE_VOLUME",
                        "IDS_VIDEO_MOREINFO", "IDS_VIDEO_MOREDEVICE",  "IDS_VIDEO_MOREFILTER", "IDS_VIDEO_ROOMREFUSED"};
  for (const char* module : {"english.dll", "german.dll"}) {
    WriteIni(QStringLiteral("[language]\ncurrent=%1\n").arg(QLatin1String(module)));
    // A text alone proves little, since a key missing in German would come back in English. The
    // message that goes with the fallback tells them apart, so stderr has to stay empty.
    testing::internal::CaptureStderr();
    for (const char* key : keys) EXPECT_FALSE(Text(key).isEmpty()) << module << " " << key;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << module << " lacks a key";
  }
}

TEST_F(LangTest, AMissingKeyFallsBackToEnglishAndSaysSoOnce) {
  WriteIni(QStringLiteral("[language]\ncurrent=english.dll\n"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Text("IDS_NOT_A_KEY"), QString());
  EXPECT_EQ(Text("IDS_NOT_A_KEY"), QString());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("IDS_NOT_A_KEY is missing"), std::string::npos) << said;
  // Searches from the end of the first line on: a second message would start after that newline,
  // while the first lies before it.
  EXPECT_EQ(said.find("IDS_NOT_A_KEY", said.find('\n')), std::string::npos) << "said once";
}

TEST_F(LangTest, ANameThatIsNoTextsNameIsNotLookedUp) {
  WriteIni(QStringLiteral("[language]\ncurrent=english.dll\n"));
  // The module's libraries export these, as functions: read as a text they would crash.
  for (const char* key : std::initializer_list<const char*>{"malloc", "strlen", "IDS_", "IDS_lower", "", nullptr})
    EXPECT_EQ(Text(key), QString()) << (key ? key : "null");
}

}  // namespace
