/*
 * Drives the engine facade against a recording engine that logs each call as text, and compares
 * those texts with what the facade should send. Results set on the recording engine make chosen
 * calls fail, so the tests also see which state the facade keeps after a refusal. Events come back
 * through a recording window once the message queue is pumped. The last test writes the built-in
 * test sound to a file and takes its WAVE header and samples apart.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <string>

#include "engine/engine_facade.h"
#include "platform/resource_ids.h"
#include "support/pump.h"
#include "support/recording_engine.h"
#include "support/recording_window.h"

namespace {

using testing_support::RecordingEngine;
using Calls = std::vector<std::string>;

// Installs the recording engine before the facade is first asked for, and checks at the end that
// the interfaces taken from it were given back before it is removed.
class FacadeTest : public testing::Test {
 protected:
  void SetUp() override { CQVEngineObject::ReplaceEngineForTesting(&engine); }
  void TearDown() override {
    EXPECT_EQ(engine.liveObjects(), 0) << "every interface the facade obtained is released";
    CQVEngineObject::ReplaceEngineForTesting(nullptr);
  }
  CQVEngineObject& facade() { return *CQVEngineObject::GetEngineObject(); }

  RecordingEngine engine;
};

TEST_F(FacadeTest, WithoutAnApplicationIdTheEngineIsNotInitialised) {
  // Merely obtaining the facade must leave the engine alone.
  facade();
  EXPECT_TRUE(engine.calls().empty());
}

TEST_F(FacadeTest, InitialisesWithTheHandlerAndTheApplicationId) {
  CQVEngineObject::GetEngineObject(u"app-123"_qs);
  EXPECT_EQ(engine.calls(), Calls{"initialize(handler,\"app-123\")"});
  EXPECT_EQ(engine.handler(), &CQVEngineObject::GetEventHandler());
}

TEST_F(FacadeTest, AnApplicationIdThatDoesNotFitIsNotCut) {
  CQVEngineObject::GetEngineObject(QString(128, u'a'));
  // The engine is still initialised, but with null: a shortened id would be a different id.
  EXPECT_EQ(engine.calls(), Calls{"initialize(handler,null)"});
}

// One switch of the facade: request sends it, flag reads the state the facade keeps, and
// flagWhenAccepted is that state after success. parameterCall is the full text the engine should
// record.
struct SwitchCase {
  const char* name;
  std::function<bool(CQVEngineObject&)> request;
  std::function<bool(const CQVEngineObject&)> flag;
  const char* parameterCall;
  bool flagWhenAccepted;
};

// FacadeTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam.
class SwitchTest : public FacadeTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, SendsTheExactTextAndFollowsOnlyAcceptedRequests) {
  const SwitchCase& c = GetParam();
  // Results are set by the call's name alone, the text before the first parenthesis:
  // "parameters.setBool(...)" gives "parameters.setBool". A result other than 0 is a refusal.
  engine.setResult(std::string(c.parameterCall).substr(0, std::string(c.parameterCall).find('(')), 5);
  EXPECT_FALSE(c.request(facade()));
  // A fresh facade has its switches off, so false is expected even in the cases that would turn
  // one on.
  EXPECT_EQ(c.flag(facade()), false) << "a refused request leaves the switch as it was";

  engine.clearCalls();
  engine.setResult(std::string(c.parameterCall).substr(0, std::string(c.parameterCall).find('(')), 0);
  EXPECT_TRUE(c.request(facade()));
  EXPECT_EQ(c.flag(facade()), c.flagWhenAccepted);
  // Each request takes the parameter interface, makes one call and releases it again, with nothing
  // else in between.
  EXPECT_EQ(engine.calls(), (Calls{"queryInterface(3)", c.parameterCall, "parameters.release()"}));
}

// The video cases carry two opposite values, since one key says muted and the other says sending.
// The shared window's id is recorded in decimal: 0x4400012 is 71303186. Stopping a share that does
// not run is still sent to the engine and succeeds.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    testing::Values(
        SwitchCase{"MuteAudio", [](CQVEngineObject& f) { return f.MuteLocalAudio(true); },
                   [](const CQVEngineObject& f) { return f.IsLocalAudioMuted(); },
                   "parameters.setParameters(\"{\"rtc.audio.mute_me\":true,\"che.audio.mute_me\":true}\")", true},
        SwitchCase{"UnmuteAudio", [](CQVEngineObject& f) { return f.MuteLocalAudio(false); },
                   [](const CQVEngineObject& f) { return f.IsLocalAudioMuted(); },
                   "parameters.setParameters(\"{\"rtc.audio.mute_me\":false,\"che.audio.mute_me\":false}\")", false},
        SwitchCase{"MuteVideo", [](CQVEngineObject& f) { return f.MuteLocalVideo(true); },
                   [](const CQVEngineObject& f) { return f.IsLocalVideoMuted(); },
                   "parameters.setParameters(\"{\"rtc.video.mute_me\":true,\"che.video.local.send\":false}\")", true},
        SwitchCase{"UnmuteVideo", [](CQVEngineObject& f) { return f.MuteLocalVideo(false); },
                   [](const CQVEngineObject& f) { return f.IsLocalVideoMuted(); },
                   "parameters.setParameters(\"{\"rtc.video.mute_me\":false,\"che.video.local.send\":true}\")", false},
        SwitchCase{"MutePeers", [](CQVEngineObject& f) { return f.MuteAllRemoteAudio(true); },
                   [](const CQVEngineObject& f) { return f.IsAllRemoteAudioMuted(); },
                   "parameters.setBool(\"rtc.audio.mute_peers\",true)", true},
        SwitchCase{"ShareWindow", [](CQVEngineObject& f) { return f.EnableScreenCapture(0x4400012, true); },
                   [](const CQVEngineObject& f) { return f.IsScreenCaptureEnabled(); },
                   "parameters.setUInt(\"che.video.start_screen_capture\",71303186)", true},
        SwitchCase{"StopSharingWhenNoneRuns", [](CQVEngineObject& f) { return f.EnableScreenCapture(0, false); },
                   [](const CQVEngineObject& f) { return f.IsScreenCaptureEnabled(); },
                   "parameters.setBool(\"che.video.stop_screen_capture\",true)", false}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(FacadeTest, WithoutAParameterInterfaceSwitchesFailAndStayPut) {
  engine.refuseInterface(quelvo::rtc::QUELVO_IID_RTC_ENGINE_PARAMETER);
  EXPECT_FALSE(facade().MuteLocalAudio(true));
  EXPECT_FALSE(facade().SetLogFilePath());
  EXPECT_FALSE(facade().IsLocalAudioMuted());
  // Without the interface no parameter call can be made, and the flag must not run ahead of the
  // engine.
  EXPECT_TRUE(engine.callsStartingWith("parameters.").empty());
}

TEST_F(FacadeTest, LogPathGoesThroughTheEnginesPathConversion) {
  EXPECT_TRUE(facade().SetLogFilePath());
  Calls calls = engine.callsStartingWith("parameters.");
  // The three calls are the conversion, the setting and the release of the interface.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].starts_with("parameters.convertPath(\"/")) << calls[0];
  EXPECT_TRUE(calls[0].ends_with("/QuelvoSDK.log\")")) << calls[0];
  EXPECT_TRUE(calls[1].starts_with("parameters.setString(\"rtc.log_file\",\"converted:/")) << calls[1];

  engine.clearCalls();
  // Now the conversion fails and the engine refuses the path as well. The first failure makes the
  // facade use the unconverted path, the second makes it try another folder.
  engine.setResult("parameters.convertPath", 1);
  engine.setResult("parameters.setString", 3);
  EXPECT_FALSE(facade().SetLogFilePath());
  calls = engine.callsStartingWith("parameters.setString");
  ASSERT_EQ(calls.size(), 2u) << "beside the executable, then in the runtime folder";
  EXPECT_TRUE(calls[0].starts_with("parameters.setString(\"rtc.log_file\",\"/"))
      << "the plain path when conversion fails";
  EXPECT_TRUE(calls[1].ends_with("/QuelvoSDK.log\")")) << calls[1];
  EXPECT_NE(calls[1], calls[0]);
}

// Names and ids reach the engine as UTF-8 whatever the locale: under the C locale (ASCII) they used to
// be refused when they held one letter beyond ASCII.
TEST_F(FacadeTest, NamesAndIdsReachTheEngineAsUtf8UnderAnyLocale) {
  // setlocale returns a pointer that a later call may overwrite, so the name is copied before the
  // locale changes.
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  CQVEngineObject::GetEngineObject(QString::fromUtf8("clé"));
  EXPECT_TRUE(facade().JoinChannel(QString::fromUtf8("café"), 26));
  // The locale belongs to the whole process, so it is restored before the comparison and later
  // tests do not run under C.
  std::setlocale(LC_CTYPE, saved.c_str());
  // The letter é is the two bytes C3 A9 in UTF-8, in the application id and the channel name
  // alike.
  EXPECT_EQ(engine.calls(), (Calls{"initialize(handler,\"cl\xC3\xA9\")", "joinChannel(null,\"caf\xC3\xA9\",null,26)"}));
}

TEST_F(FacadeTest, JoinsWithTheChannelAndNoKeyOrInfo) {
  EXPECT_TRUE(facade().JoinChannel(u"room 1"_qs, 26));
  EXPECT_EQ(engine.calls(), Calls{"joinChannel(null,\"room 1\",null,26)"});
  engine.setResult("joinChannel", 2);
  EXPECT_FALSE(facade().JoinChannel(u"room 1"_qs, 26));
}

TEST_F(FacadeTest, AChannelNameThatDoesNotFitIsRefusedWithAnErrorEvent) {
  testing_support::RecordingWindow window;
  int code = 0;
  std::string text;
  window.inspect = [&](platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
    if (message != QVMSG_ERROR) return;
    // The values are taken out while the handler runs, the text as a copy, so the checks below do
    // not depend on the event's record.
    code = EventRecord<QVEVT_ERROR>(wParam).err;
    text = EventRecord<QVEVT_ERROR>(wParam).msg.get();
  };
  facade().SetMsgHandlerWnd(window.GetSafeHwnd());
  EXPECT_FALSE(facade().JoinChannel(QString(128, u'r'), 1));
  EXPECT_TRUE(engine.callsStartingWith("joinChannel").empty()) << "a cut name would join another channel";
  // The refusal is known from JoinChannel's return value, but the event is looked for only after
  // the queue has been pumped.
  testing_support::pumpEvents();
  EXPECT_EQ(code, quelvo::rtc::ERR_INVALID_CHANNEL_NAME);
  EXPECT_NE(text.find("channel name"), std::string::npos);
}

TEST_F(FacadeTest, ChatTextsGoAsTheirUtf8BytesWithoutTerminator) {
  int stream = facade().CreateMessageStream();
  EXPECT_EQ(stream, 7);
  // The length sent counts bytes, not characters: this single emoji takes four bytes in UTF-8.
  EXPECT_TRUE(facade().SendChatMessage(stream, QString::fromUtf8("😀")));
  // 256 bytes is the longest text accepted. One more is refused, and the missing third send in the
  // record shows that nothing of it went out.
  EXPECT_TRUE(facade().SendChatMessage(stream, QString(256, u'a')));
  EXPECT_FALSE(facade().SendChatMessage(stream, QString(257, u'a'))) << "refused whole, not cut";
  EXPECT_EQ(engine.calls(), (Calls{"createDataStream(true,true)", "sendStreamMessage(7,\xF0\x9F\x98\x80,4)",
                                   "sendStreamMessage(7," + std::string(256, 'a') + ",256)"}));
}

TEST_F(FacadeTest, AStreamTheEngineRefusesKeepsIdZero) {
  engine.setResult("createDataStream", 1);
  EXPECT_EQ(facade().CreateMessageStream(), 0);
}

TEST_F(FacadeTest, PreviewBindsTheViewFillingItAsTheLocalUser) {
  facade().LocalVideoPreview(0x1234, true);
  // Stopping the preview needs no new binding, so the view is set up only once. The view 0x1234 is
  // recorded as 4660.
  facade().LocalVideoPreview(0x1234, false);
  EXPECT_EQ(engine.calls(),
            (Calls{"setupLocalVideo({view=4660,mode=1,uid=0,null})", "startPreview()", "stopPreview()"}));
}

TEST_F(FacadeTest, FormattedParametersAreCutAt511Characters) {
  // The formatted text is 600 characters long and arrives as its first 511. Unlike ids and chat
  // texts, an overlong parameter text is cut and the call still succeeds.
  EXPECT_TRUE(facade().SetParametersFormatted("%s", std::string(600, 'x').c_str()));
  EXPECT_EQ(engine.callsStartingWith("parameters.setParameters")[0],
            "parameters.setParameters(\"" + std::string(511, 'x') + "\")");
  EXPECT_TRUE(facade().SetObjectFormatted("che.audio.volume_indication", "{\"interval\":%d,\"smooth\":%d}", 1000, 10));
  EXPECT_EQ(engine.callsStartingWith("parameters.setObject")[0],
            "parameters.setObject(\"che.audio.volume_indication\",\"{\"interval\":1000,\"smooth\":10}\")");
}

TEST(WaveResourceTest, WritesTheTestSoundReplacingAnOldFile) {
  QTemporaryDir dir;
  QString path = dir.filePath(u"test.wav"_qs);
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is longer than the sound, 300000 bytes against 244886, so a write that did not
    // truncate it would show in the size.
    old.write(QByteArray(300000, 'z'));
  }
  ASSERT_TRUE(CQVEngineObject::ExtractWaveResource(res::IDR_TEST_SOUND, path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray wave = file.readAll();
  ASSERT_EQ(wave.size(), 244886);
  EXPECT_TRUE(wave.startsWith("RIFF"));
  EXPECT_EQ(wave.mid(8, 8), QByteArray("WAVEfmt "));
  // Reads a little-endian 16-bit number. The casts to uchar matter where char is signed: a byte
  // such as 0x80 would otherwise be negative and spoil the upper bits.
  auto u16 = [&](int at) { return static_cast<uchar>(wave[at]) | static_cast<uchar>(wave[at + 1]) << 8; };
  EXPECT_EQ(u16(20), 1) << "PCM";
  EXPECT_EQ(u16(22), 1) << "mono";
  // The rate is a 32-bit field, put together from its lower and upper halves.
  EXPECT_EQ(u16(24) | u16(26) << 16, 16000);
  EXPECT_EQ(u16(34), 16) << "bits per sample";
  int peak = 0, distinct = 0, previous = 0;
  // The samples start after the 44 header bytes and take two bytes each. That makes (244886 - 44)
  // / 2 = 122421 samples, about 7.7 seconds at 16000 a second.
  for (int at = 44; at + 1 < wave.size(); at += 2) {
    // The cast restores the sign: 0xFFFE is read as 65534 and becomes -2.
    int sample = static_cast<std::int16_t>(u16(at));
    peak = std::max(peak, std::abs(sample));
    // Counts the samples that differ from the one before, not the number of different values.
    distinct += sample != previous;
    previous = sample;
  }
  EXPECT_GT(peak, 16000) << "the chime is heard";
  EXPECT_GT(distinct, 50000) << "a sound, not a constant level";

  // An unknown resource fails, and so does a folder that does not exist: it is not created on the
  // way.
  EXPECT_FALSE(CQVEngineObject::ExtractWaveResource(999, dir.filePath(u"other.wav"_qs)));
  EXPECT_FALSE(CQVEngineObject::ExtractWaveResource(res::IDR_TEST_SOUND, dir.filePath(u"missing/test.wav"_qs)));
}

}  // namespace
