// The chat panel in the call window: shown by the chat button over the bottom of the video area,
// typing and sending, the lines it shows, and what the engine says about sent texts.
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "ui/call_window_fixture.h"

namespace {

using Calls = std::vector<std::string>;
using ChatPanelTest = CallWindowTest;

// The bottom 150 pixels of the video area, in screen coordinates.
QRect ExpectedPanelPlace(CVideoDlg& dlg) {
  // The area is in the call window's client coordinates, while the panel is a top-level window
  // whose geometry is in screen coordinates, so the corner must be mapped before the two can be
  // compared.
  platform::Rect area = dlg.GetVideoArea();
  return QRect(dlg.mapToGlobal(QPoint(area.left, area.bottom - 150)), QSize(area.Width(), 150));
}

// Return submits what is in the box, so after this call the box is empty if the engine took the
// text and unchanged if it refused. The keys go straight to the box, whichever widget has the
// focus.
void Type(CChatDlg& panel, const QString& text) {
  QTest::keyClicks(&panel.InputBox(), text);
  QTest::keyClick(&panel.InputBox(), Qt::Key_Return);
}

// Types one character that has no key of its own, as an input method delivers it.
void TypeCharacter(QWidget& widget, const QString& character) {
  // Key code 0 leaves the event's text as the sole carrier of the character, so the box has to
  // read the text and not the key.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
  QApplication::sendEvent(&widget, &press);
}

// Whether any pixel in the rows [top, top + 20) of the panel is light (drawn text).
bool RowHasText(const QImage& image, int top) {
  // The lightness test works because the panel's ground is black. The caller keeps top + 20 within
  // the image height, since pixels outside it cannot be read.
  for (int y = top; y < top + 20; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() > 128) return true;
  return false;
}

TEST_F(ChatPanelTest, TheChatButtonShowsThePanelOverTheVideoAreasBottomAndHidesIt) {
  RunCall([&] {
    CChatDlg& panel = dlg.ChatPanel();
    EXPECT_FALSE(panel.isVisible());
    Command(cmd::ChatPanel);
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isWindow());
    EXPECT_EQ(panel.geometry(), ExpectedPanelPlace(dlg));
    EXPECT_EQ(dlg.ToolbarButton(layout::kChat).GetStateOverride(), CQVButton::kPressed);
    EXPECT_NEAR(panel.windowOpacity(), 130 / 255.0, 0.01) << "translucent where a compositor runs";
    // The box keeps one pixel free on the left, right and bottom: in a panel 150 high it starts at
    // row 129 and ends at row 148.
    EXPECT_EQ(panel.InputBox().geometry(), QRect(1, 150 - 21, panel.width() - 2, 20));
    EXPECT_EQ(panel.grab().toImage().pixelColor(5, 5), QColor(0, 0, 0));

    dlg.move(dlg.pos() + QPoint(40, 30));
    // The panel is a window of its own and does not move along by itself; the pending events must
    // run before its new place can be checked.
    testing_support::pumpEvents();
    EXPECT_EQ(panel.geometry(), ExpectedPanelPlace(dlg)) << "it follows the window";
    Command(cmd::FullScreen);
    testing_support::pumpEvents();
    EXPECT_EQ(panel.geometry(), ExpectedPanelPlace(dlg)) << "in full screen the video area starts at the top";
    // QRect::bottom() is the last row inside the rectangle, so one more gives the edge that must
    // meet the window's lower edge.
    EXPECT_EQ(panel.geometry().bottom() + 1, dlg.mapToGlobal(QPoint(0, dlg.height())).y());
    QTest::keyClick(&panel.InputBox(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.IsFullScreen()) << "Escape in the panel goes on to the call window";
    EXPECT_TRUE(panel.isVisible()) << "and does not close the panel";

    Command(cmd::ChatPanel);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(dlg.ToolbarButton(layout::kChat).GetStateOverride(), 0);
  });
}

TEST_F(ChatPanelTest, EnterSendsTheTextAndShowsItNewestLowest) {
  RunCall([&] {
    CChatDlg& panel = dlg.ChatPanel();
    Command(cmd::ChatPanel);
    // Starting the call has its own engine calls; dropping them lets the next check see just what
    // Return causes.
    engine.clearCalls();
    QTest::keyClick(&panel.InputBox(), Qt::Key_Return);
    EXPECT_TRUE(engine.calls().empty()) << "an empty box sends nothing";
    Type(panel, u"hi"_qs);
    // The last argument is the length of the text, 2 for "hi". The box is emptied after the engine
    // has accepted the text.
    EXPECT_EQ(engine.calls(), (Calls{"sendStreamMessage(7,hi,2)"}));
    EXPECT_TRUE(panel.InputBox().text().isEmpty());
    EXPECT_TRUE(panel.isVisible()) << "Enter does not close the panel";
    // A received line is labelled with the sender's id, and the list puts the newest line at index
    // 0, ahead of the text sent before it.
    Fire([](auto& h) { h.onStreamMessage(1234, 3, "hello", 5); });
    EXPECT_EQ(panel.History().Lines(), (QStringList{u"1234: hello"_qs, u"me: hi"_qs}));

    QImage shown = panel.grab().toImage();
    // Two lines take rows 100 to 119 and 80 to 99, just above the input box, so rows 60 to 79 must
    // still be bare.
    EXPECT_TRUE(RowHasText(shown, 100)) << "the newest line is the lowest";
    EXPECT_TRUE(RowHasText(shown, 80));
    EXPECT_FALSE(RowHasText(shown, 60));

    // Two lines are there already, and four more make six; the limit is five, so "me: hi" goes.
    // The text pointer is valid just during the callback, so the handler must have copied the text
    // by the time it returns.
    for (int i = 3; i <= 6; ++i) Fire([i](auto& h) { h.onStreamMessage(9, 1, std::to_string(i).c_str(), 1); });
    EXPECT_EQ(panel.History().Lines(), (QStringList{u"9: 6"_qs, u"9: 5"_qs, u"9: 4"_qs, u"9: 3"_qs, u"1234: hello"_qs}))
        << "a sixth line pushes out the first";
    // Sender id 0 gets the same "me" label as a text typed here.
    Fire([](auto& h) { h.onStreamMessage(0, 1, "echo", 4); });
    EXPECT_EQ(panel.History().Lines().front(), u"me: echo"_qs);
  });
}

TEST_F(ChatPanelTest, ATextTheEngineRefusesStaysInTheBox) {
  RunCall([&] {
    CChatDlg& panel = dlg.ChatPanel();
    Command(cmd::ChatPanel);
    // The refusal must be set up before typing, because Return calls the engine at once.
    engine.setResult("sendStreamMessage", quelvo::rtc::ERR_NOT_IN_CHANNEL);
    Type(panel, u"not yet"_qs);
    EXPECT_EQ(panel.InputBox().text(), u"not yet"_qs);
    EXPECT_TRUE(panel.History().Lines().isEmpty());
  });
}

TEST_F(ChatPanelTest, TheBoxTakesOneMessageOfWholeCharacters) {
  RunCall([&] {
    CChatDlg& panel = dlg.ChatPanel();
    Command(cmd::ChatPanel);
    QLineEdit& box = panel.InputBox();
    // The limit is 256 bytes of UTF-8, not a number of characters: 255 letters leave one byte, too
    // few for the accented letter but enough for "b".
    QTest::keyClicks(&box, QString(255, u'a'));
    TypeCharacter(box, QString::fromUtf16(u"\u00e9"));
    EXPECT_EQ(box.text(), QString(255, u'a')) << "a two-byte letter does not fit in the last byte";
    QTest::keyClicks(&box, u"b"_qs);
    EXPECT_EQ(box.text().toUtf8().size(), 256);

    box.clear();
    QString euros(100, QChar(0x20AC));  // three bytes each
    // The paste is 301 bytes long. One byte for "x" and 85 signs of three bytes each make exactly
    // 256, so the other 15 signs are cut.
    QApplication::clipboard()->setText(u"x"_qs + euros);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), u"x"_qs + QString(85, QChar(0x20AC))) << "a paste is cut to what fits, whole characters";
    QString emoji = QString::fromUtf16(u"\U0001F600");
    // 252 letters leave four bytes, room for one emoji, which is two QChars in the text. With the
    // cursor in the middle, the cut must fall on the pasted text and spare the 126 letters behind
    // it.
    box.setText(QString(252, u'a'));
    box.setCursorPosition(126);
    QApplication::clipboard()->setText(emoji + emoji);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QString(126, u'a') + emoji + QString(126, u'a')) << "never half a surrogate pair";
  });
}

TEST_F(ChatPanelTest, ATextSomeoneMissedIsMarkedOnItsOwnLine) {
  RunCall([&] {
    CChatDlg& panel = dlg.ChatPanel();
    Command(cmd::ChatPanel);
    Type(panel, u"one"_qs);
    Type(panel, u"two"_qs);
    // Sent texts wait in order, oldest first. Errors on stream 7 belong to "one" until the settled
    // call moves on to "two". The largest 32-bit id must be printed as unsigned, not as -1.
    Fire([](auto& h) {
      h.onStreamMessageError(9, 7, quelvo::rtc::ERR_NOT_READY, 1, 0);
      h.onStreamMessageError(4294967295u, 7, quelvo::rtc::ERR_NOT_READY, 1, 0);
      h.onStreamMessageError(11, 3, quelvo::rtc::ERR_NOT_READY, 1, 0);  // another stream: not ours
      h.onStreamMessageSettled(7);
    });
    EXPECT_EQ(panel.History().Lines(), (QStringList{u"me: two"_qs, u"me: one (not delivered to 9, 4294967295)"_qs}));
    Fire([](auto& h) {
      h.onStreamMessageSettled(7);
      h.onStreamMessageError(9, 7, quelvo::rtc::ERR_NOT_READY, 1, 0);  // nothing is pending any more
    });
    EXPECT_EQ(panel.History().Lines().front(), u"me: two"_qs) << "a delivered text is never marked";
    // With the earlier texts settled, "three" is the one waiting, and its mark appears on the
    // error itself, without a settled call.
    Type(panel, u"three"_qs);
    Fire([](auto& h) { h.onStreamMessageError(9, 7, quelvo::rtc::ERR_NOT_READY, 1, 0); });
    EXPECT_EQ(panel.History().Lines().front(), u"me: three (not delivered to 9)"_qs);
  });
}

// Chat and titles come in every script: each character is drawn from a font that has it, never as
// the box that stands for a missing glyph.
TEST_F(ChatPanelTest, ChineseJapaneseAndKoreanTextsHaveAFont) {
  const QString text = u"\u4f60\u597d \u3053\u3093\u306b\u3061\u306f \uc548\ub155"_qs;
  QTextLayout layout(text, dlg.ChatPanel().font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int covered = 0;
  // The layout splits the text into runs by font, falling back where the panel's font lacks a
  // character, so each run is checked with its own font. Glyph index 0 is the missing glyph.
  for (const QGlyphRun& run : layout.glyphRuns()) {
    QRawFont font = run.rawFont();
    for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << font.familyName().toStdString();
    covered += static_cast<int>(run.glyphIndexes().size());
  }
  // The text has 2 + 5 + 2 characters besides its two spaces; without this count an empty layout
  // would pass.
  EXPECT_GE(covered, 9) << "every character was laid out";
}

TEST_F(ChatPanelTest, HangingUpHidesThePanelAndEmptiesIt) {
  RunCall([&] {
    Command(cmd::ChatPanel);
    Fire([](auto& h) { h.onStreamMessage(5, 1, "bye", 3); });
  });
  // The checks come after RunCall has returned, when the call is over; the window itself lives on
  // in the fixture.
  EXPECT_FALSE(dlg.ChatPanel().isVisible());
  EXPECT_TRUE(dlg.ChatPanel().History().Lines().isEmpty());
  EXPECT_EQ(dlg.ToolbarButton(layout::kChat).GetStateOverride(), 0);
}

}  // namespace
