// The call window at work: engine events, surface clicks and commands, against a recording engine.
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "platform/resource_ids.h"
#include "ui/call_window_fixture.h"

namespace {

using Calls = std::vector<std::string>;
using quelvo::rtc::IRtcEngineEventHandler;

// The fixed 640 x 480 is the size the overlays show before statistics arrive. Taking the handler
// by reference lets the generic lambdas given to Fire call it on the engine's thread.
void Decoded(IRtcEngineEventHandler& h, unsigned uid) { h.onFirstRemoteVideoDecoded(uid, 640, 480, 0); }

// Uids in list order, which also decides the surface: the user at index i is shown on
// RemoteSurface(i) once the surfaces are assigned.
std::vector<unsigned> ListedUids(const CVideoDlg& dlg) {
  std::vector<unsigned> uids;
  for (const auto& user : dlg.Users().Users()) uids.push_back(user.uid);
  return uids;
}

TEST_F(CallWindowTest, UsersWhoseVideoStartsAreListedOnceAndChooseTheLayout) {
  // The body runs from a timer inside DoModal. A failed ASSERT returns from this lambda alone, so
  // RunCall still posts HangUp and the modal loop ends instead of blocking the test.
  RunCall([&] {
    EXPECT_EQ(dlg.LayoutMode(), layout::kSingle);
    EXPECT_TRUE(dlg.LocalSurface().IsLargeMode()) << "alone, the local picture fills the video area";
    EXPECT_EQ(dlg.LocalSurface().geometry(), QRect(0, 24, 960, 624));
    // User 7 is announced twice: the second announcement must not add an entry, or the list would
    // hold three users. Fire pumps events before it returns, so the window has handled all three
    // by the next line.
    Fire([](auto& h) {
      Decoded(h, 7);
      Decoded(h, 9);
      Decoded(h, 7);
    });
    EXPECT_EQ(ListedUids(dlg), (std::vector<unsigned>{7, 9}));
    EXPECT_EQ(dlg.LayoutMode(), layout::kGrid);
    EXPECT_EQ(dlg.RemoteSurface(1).GetUserId(), 9u);
    // A quarter of the 960 x 624 video area is 480 x 312, and the lower row starts at 24 + 312 =
    // 336.
    EXPECT_EQ(dlg.LocalSurface().geometry(), QRect(0, 336, 480, 312)) << "bottom left with two users";
    EXPECT_TRUE(dlg.RemoteSurface(3).isVisible()) << "the empty cell shows its placeholder";
    std::string remote1 = std::to_string(dlg.RemoteSurface(1).GetSafeHwnd());
    // A surface can be set up more than once as users arrive, so the last call for this view is
    // the one that counts.
    EXPECT_EQ(engine.callsStartingWith("setupRemoteVideo({view=" + remote1).back(),
              "setupRemoteVideo({view=" + remote1 + ",mode=2,uid=9,null})");

    Fire([](auto& h) { h.onUserOffline(9, 0); });
    EXPECT_EQ(ListedUids(dlg), std::vector<unsigned>{7});
    EXPECT_EQ(dlg.LayoutMode(), layout::kSingle);
    EXPECT_TRUE(dlg.RemoteSurface(0).IsLargeMode());
    EXPECT_EQ(dlg.LocalSurface().GetParentWindow(), &dlg.RemoteSurface(0)) << "the small picture sits in user 7's";
    // The small area of a normal window is {754, 34, 946, 178}, as the margin tests below expect.
    // That gives 192 x 144, and the border moves the corner by one pixel to 755, 35.
    EXPECT_EQ(dlg.LocalSurface().geometry(), QRect(755, 35, 192, 144))
        << "placed in the client area, inside the border";

    // Uid 26 is the launch uid 0x1A that the fixture sets, so this is the window's own join.
    Fire([](auto& h) { h.onJoinChannelSuccess("room-7", 26, 0); });
    EXPECT_EQ(dlg.Users().Count(), 0) << "a join empties the list";
    EXPECT_EQ(dlg.RemoteSurface(0).GetUserId(), 7u) << "the surfaces keep their users until the next assignment";
    // With the list emptied, 11 becomes its first user and takes surface 0. Had user 7 stayed
    // listed, 11 would have come second and gone to surface 1.
    Fire([](auto& h) { Decoded(h, 11); });
    EXPECT_EQ(dlg.RemoteSurface(0).GetUserId(), 11u);
  });
}

TEST_F(CallWindowTest, StatisticsReachTheOverlaysOfTheFirstFourOnly) {
  RunCall([&] {
    Fire([](auto& h) {
      for (unsigned uid = 1; uid <= 5; ++uid) Decoded(h, uid);
      // The overlay text below shows the field order: after the uid and a value that is not
      // displayed come width, height, bitrate (500) and frame rate (15).
      h.onRemoteVideoStats({1, 40, 640, 480, 500, 15});
      h.onRemoteVideoStats({5, 40, 320, 240, 99, 7});
      // Nobody with uid 77 is listed. Its statistics must be dropped and not create a record,
      // which the count of 5 at the end checks.
      h.onRemoteVideoStats({77, 40, 1, 1, 1, 1});
    });
    EXPECT_EQ(dlg.LayoutMode(), layout::kLargeView);
    EXPECT_EQ(dlg.RemoteSurface(0).Overlay().StatsText(), u"640x480, 15fps, 500K"_qs);
    // Users 2 to 4 sent no statistics, so their overlays keep the decoded size with a zero rate
    // and bitrate.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(dlg.RemoteSurface(i).Overlay().StatsText(), u"640x480, 0fps, 0K"_qs);
    // The cast serves only to call Find on the window's own list; nothing is written through it.
    auto& users = const_cast<layout::UserList&>(dlg.Users());
    EXPECT_EQ(users.Find(5)->bitrate, 99) << "the fifth user's record is updated";
    EXPECT_EQ(users.Count(), 5);
  });
}

TEST_F(CallWindowTest, ReceivedTextsGoToTheChatHistory) {
  RunCall([&] {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and cannot continue it. One
    // replacement character stands for the bad byte and the "(" survives.
    std::string invalid = "a\xC3\x28z";
    std::string emoji = std::string(254, 'x') + "\xF0\x9F\x98\x80";  // 254 units and a pair: 256
    Fire([&](auto& h) {
      h.onStreamMessage(42, 1, "hi", 2);
      // The largest 32-bit uid: formatted as a signed number it would read -1.
      h.onStreamMessage(4294967295u, 1, invalid.data(), invalid.size());
      h.onStreamMessage(3, 1, emoji.data(), emoji.size());
    });
    // The history has its newest line first, so the first message sent is at index 2.
    QStringList lines = dlg.ChatPanel().History().Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], u"42: hi"_qs);
    EXPECT_EQ(lines[1], QString::fromUtf16(u"4294967295: a\uFFFD(z"));
    EXPECT_EQ(lines[0], u"3: "_qs + QString(254, u'x')) << "cut before a character that does not fit whole";
  });
}

TEST_F(CallWindowTest, ClicksOnSurfacesSwitchToTheLargeViewAndBack) {
  RunCall([&] {
    Fire([](auto& h) {
      for (unsigned uid = 1; uid <= 3; ++uid) Decoded(h, uid);
    });
    ASSERT_EQ(dlg.LayoutMode(), layout::kGrid);
    // Three users start in the grid, where a right click on a surface makes that surface the large
    // one.
    QTest::mouseClick(&dlg.RemoteSurface(2), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(dlg.LayoutMode(), layout::kLargeView);
    EXPECT_TRUE(dlg.RemoteSurface(2).IsLargeMode());
    // The small surfaces sit in the large one's client area, one pixel in from its edge.
    EXPECT_EQ(dlg.RemoteSurface(0).geometry().x(), 79);
    // The row steps by 204 pixels: 79, 283, 487. Without the one-pixel offset it starts at 78,
    // which fits four pictures 192 wide with gaps of 12, centred in 960: (960 - 804) / 2 = 78.
    EXPECT_EQ(dlg.RemoteSurface(1).geometry().x(), 283);
    EXPECT_EQ(dlg.LocalSurface().geometry().x(), 487) << "the local picture takes remote 2's place";
    EXPECT_FALSE(dlg.RemoteSurface(3).isVisible());

    QTest::mouseClick(&dlg.RemoteSurface(0), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(dlg.LayoutMode(), layout::kLargeView) << "a click in the row reaches no handler";
    QTest::mouseClick(&dlg.RemoteSurface(2), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(dlg.LayoutMode(), layout::kGrid) << "back to the grid with three users";

    // The fourth user brings the large view by itself, without a click. From then on a click on
    // the large surface no longer leads back to the grid.
    Fire([](auto& h) { Decoded(h, 4); });
    ASSERT_EQ(dlg.LayoutMode(), layout::kLargeView);
    QTest::mouseClick(&dlg.RemoteSurface(2), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(dlg.LayoutMode(), layout::kLargeView) << "with four users the large view stays";
  });
}

TEST_F(CallWindowTest, ToolbarTogglesFollowTheirBranchAndTheEngine) {
  RunCall([&] {
    // Drops what the engine recorded while the call started, so the exact list compared below
    // holds the toggles alone.
    engine.clearCalls();
    Command(cmd::Microphone);
    EXPECT_EQ(dlg.ToolbarButton(layout::kMicrophone).ImageStripId(), res::IDB_MICROPHONE_OFF);
    Command(cmd::Microphone);
    EXPECT_EQ(dlg.ToolbarButton(layout::kMicrophone).ImageStripId(), res::IDB_MICROPHONE);
    Command(cmd::Speaker);
    EXPECT_EQ(dlg.ToolbarButton(layout::kSpeaker).ImageStripId(), 238);
    // The prefix matches setParameters and setBool alike, in the order they were called. The
    // microphone was switched twice and the speaker once, hence three entries.
    EXPECT_EQ(engine.callsStartingWith("parameters.set"),
              (Calls{"parameters.setParameters(\"{\"rtc.audio.mute_me\":true,\"che.audio.mute_me\":true}\")",
                     "parameters.setParameters(\"{\"rtc.audio.mute_me\":false,\"che.audio.mute_me\":false}\")",
                     "parameters.setBool(\"rtc.audio.mute_peers\",true)"}));

    Command(cmd::Camera);
    EXPECT_EQ(dlg.ToolbarButton(layout::kCamera).ImageStripId(), 196);
    EXPECT_TRUE(dlg.LocalSurface().IsPlaceholderShown());
    Command(cmd::Camera);
    EXPECT_EQ(dlg.ToolbarButton(layout::kCamera).ImageStripId(), 163);
    EXPECT_FALSE(dlg.LocalSurface().IsPlaceholderShown());
  });
}

TEST_F(CallWindowTest, TheMicrophoneStripTellsTheTruthAfterALayoutSwitch) {
  RunCall([&] {
    Command(cmd::Microphone);
    // Two users take the window from the single layout to the grid. Laying the toolbar out again
    // must not put back the strip of a live microphone while it is muted.
    Fire([](auto& h) {
      Decoded(h, 1);
      Decoded(h, 2);
    });
    EXPECT_EQ(dlg.ToolbarButton(layout::kMicrophone).ImageStripId(), res::IDB_MICROPHONE_OFF);
  });
}

TEST_F(CallWindowTest, SharingTheDesktopHoldsTheShareButton) {
  RunCall([&] {
    engine.clearCalls();
    Command(cmd::ShareDesktopToggle);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), CQVButton::kPressed);
    EXPECT_TRUE(dlg.LocalSurface().IsPlaceholderShown());
    Command(cmd::ShareDesktopToggle);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), 0);
    EXPECT_EQ(engine.callsStartingWith("parameters.set"),
              (Calls{"parameters.setUInt(\"che.video.start_screen_capture\",1)",
                     "parameters.setBool(\"che.video.stop_screen_capture\",true)"}));
    // A picked window travels as the message's first parameter and reaches the engine in decimal:
    // 0x2a00007 is 44040199. Sharing the desktop passed 1 in the same place.
    platform::SendMessage(dlg.GetSafeHwnd(), QVMSG_WINDOW_PICKED, 0x2a00007, 0);
    EXPECT_EQ(engine.callsStartingWith("parameters.setUInt").back(),
              "parameters.setUInt(\"che.video.start_screen_capture\",44040199)");
  });
}

TEST_F(CallWindowTest, ARefusedShareLeavesTheButtonAndSaysSo) {
  RunCall([&] {
    // Every later setUInt call is refused, so both ways to share fail here: the desktop toggle and
    // the picked window further down.
    engine.setResult("parameters.setUInt", quelvo::rtc::ERR_REFUSED);
    Command(cmd::ShareDesktopToggle);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), 0);
    EXPECT_FALSE(dlg.LocalSurface().IsPlaceholderShown());
    EXPECT_TRUE(dlg.Notice().isVisible());
    EXPECT_EQ(dlg.Notice().Text(), u"This window cannot be shared"_qs);
    platform::SendMessage(dlg.GetSafeHwnd(), QVMSG_WINDOW_PICKED, 0x2a00007, 0);
    EXPECT_EQ(dlg.ToolbarButton(layout::kShare).GetStateOverride(), 0);
  });
}

TEST_F(CallWindowTest, ACallRefusedForItsRoomSaysSoUntilTheNextNotice) {
  RunCall([&] {
    Fire([](auto& h) { h.onError(quelvo::rtc::ERR_CONNECTION_FAILED, "the channel server cannot be reached"); });
    EXPECT_FALSE(dlg.Notice().isVisible()) << "only the refusal is told";
    Fire([](auto& h) {
      h.onError(quelvo::rtc::ERR_REFUSED, "the channel's room on the server was not made by its users");
    });
    EXPECT_TRUE(dlg.Notice().isVisible());
    EXPECT_EQ(dlg.Notice().Text(), u"Not joined: the call's room on the server was made by someone else"_qs);
    EXPECT_TRUE(dlg.Notice().Lasting()) << "the call stays unjoined: so does the notice";
    // Three users replace the single layout with the grid, which shows and places surfaces where
    // the notice is.
    Fire([](auto& h) {
      for (unsigned uid = 1; uid <= 3; ++uid) Decoded(h, uid);
    });
    QPoint middle = dlg.Notice().geometry().center();
    // childAt gives the topmost child at a point, so this fails if a surface was raised above the
    // notice.
    EXPECT_EQ(dlg.childAt(middle), &dlg.Notice()) << "the new layout's surfaces cover it";
  });
}

TEST_F(CallWindowTest, FullScreenHidesTheBandsAndEscapeLeavesIt) {
  RunCall([&] {
    Fire([](auto& h) {
      for (unsigned uid = 1; uid <= 3; ++uid) Decoded(h, uid);
    });
    Command(cmd::FullScreen);
    testing_support::pumpEvents();
    EXPECT_TRUE(dlg.IsFullScreen());
    EXPECT_FALSE(dlg.ToolbarButton(layout::kHangUp).isVisible());
    EXPECT_EQ(dlg.GetVideoArea(), (platform::Rect{0, 0, dlg.width(), dlg.height()}));
    // Without the bands the grid's cells are halves of the whole window, starting at 0, 0 instead
    // of 0, 24.
    EXPECT_EQ(dlg.RemoteSurface(0).geometry(), QRect(0, 0, dlg.width() / 2, dlg.height() / 2));
    // Row 3 lies inside the 24 pixels that the title band takes outside full screen.
    EXPECT_NE(dlg.grab().toImage().pixelColor(dlg.width() / 2, 3), QColor(0, 160, 239)) << "no title band";

    QTest::keyClick(&dlg, Qt::Key_Escape);
    testing_support::pumpEvents();
    EXPECT_FALSE(dlg.IsFullScreen());
    EXPECT_TRUE(dlg.ToolbarButton(layout::kHangUp).isVisible());
    EXPECT_EQ(dlg.GetVideoArea().top, 24);
  });
}

TEST_F(CallWindowTest, MaximisingWidensTheSmallPicturesMargins) {
  RunCall([&] {
    Command(cmd::MaximiseRestore);
    // The maximised state can be set before the new size has arrived, so both are waited for; the
    // areas below are computed from the size.
    testing_support::pumpUntil([&] { return dlg.isMaximized() && dlg.width() > 960; }, 2000);
    ASSERT_TRUE(dlg.isMaximized());
    platform::Rect area = dlg.GetVideoArea();
    EXPECT_EQ(area, (platform::Rect{0, 24, dlg.width(), dlg.height() - 72}));
    // Still 192 x 144 (212 - 20 by 184 - 40), now 20 pixels from the right edge and 16 below the
    // top of the video area. In the normal window these margins are 14 and 10.
    EXPECT_EQ(dlg.GetSmallArea(), (platform::Rect{area.right - 212, 40, area.right - 20, 184}));
    Command(cmd::MaximiseRestore);
    testing_support::pumpUntil([&] { return dlg.width() == 960; }, 2000);
    EXPECT_EQ(dlg.GetSmallArea(), (platform::Rect{754, 34, 946, 178}));
  });
}

TEST_F(CallWindowTest, LeavingFullScreenAfterMaximisingRestoresTheNormalMargins) {
  RunCall([&] {
    Command(cmd::MaximiseRestore);
    testing_support::pumpUntil([&] { return dlg.isMaximized() && dlg.width() > 960; }, 2000);
    Command(cmd::FullScreen);
    testing_support::pumpEvents();
    // Leaving full screen goes to the normal 960-wide window, not back to the maximised one, so
    // the wider margins must go too.
    Command(cmd::FullScreen);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return dlg.width() == 960; }, 2000));
    EXPECT_EQ(dlg.GetSmallArea(), (platform::Rect{754, 34, 946, 178}));
  });
}

TEST_F(CallWindowTest, StatisticsAndFilterToggles) {
  RunCall([&] {
    Fire([](auto& h) { Decoded(h, 1); });
    Command(cmd::VideoInfo);
    EXPECT_TRUE(dlg.IsStatsOn());
    EXPECT_TRUE(dlg.RemoteSurface(0).Overlay().isVisible()) << "the first toggle leaves the overlays shown";
    Command(cmd::VideoInfo);
    EXPECT_FALSE(dlg.RemoteSurface(0).Overlay().isVisible());

    engine.clearCalls();
    Command(cmd::Filter);
    EXPECT_TRUE(dlg.IsFilterOn());
    EXPECT_EQ(engine.callsStartingWith("media.registerVideo"), Calls{"media.registerVideoFrameObserver(observer)"});
    // From here the engine gives out no media interface, so the second toggle has nothing to
    // unregister the observer from.
    engine.refuseInterface(quelvo::rtc::QUELVO_IID_MEDIA_ENGINE);
    Command(cmd::Filter);
    EXPECT_FALSE(dlg.IsFilterOn()) << "the switch flips even without a media engine";
  });
}

TEST_F(CallWindowTest, TheMoreMenuOpensAtItsButtonWithLocalisedTickedItems) {
  RunCall([&] {
    // Switches the statistics on beforehand, so that the menu has one ticked item to show.
    Command(cmd::VideoInfo);
    QStringList texts;
    std::vector<bool> ticks;
    QPoint at;
    // The menu blocks inside Command until it closes, so this has to be queued first. It runs in
    // the menu's own event loop, records what is shown and then chooses an item.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      at = menu->pos();
      for (QAction* action : menu->actions()) {
        texts << action->text();
        ticks.push_back(action->isChecked());
      }
      // Index 2 is Filter, after Video Info and Device.
      menu->setActiveAction(menu->actions().at(2));
      QTest::keyClick(menu, Qt::Key_Return);
    });
    Command(cmd::MoreMenu);
    EXPECT_EQ(texts, (QStringList{u"Video Info"_qs, u"Device"_qs, u"Filter"_qs, u"Share a window"_qs,
                                  u"Receive no video"_qs}));
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, false, false, false}));
    platform::Rect more = dlg.ToolbarButton(layout::kMore).GetWindowRect();
    EXPECT_EQ(at, QPoint(more.left - 60, more.top - 75));
    EXPECT_FALSE(dlg.IsFilterOn()) << "the chosen item's command runs once the menu is gone";
    // Choosing an item only queues its command; this delivers it.
    testing_support::pumpEvents();
    EXPECT_TRUE(dlg.IsFilterOn()) << "the chosen item's command ran";
  });
}

}  // namespace
