// The numbers of the program's resources (app/res/), which platform/resources.h looks up: every
// other place names them from here. The build reads this table too (app/CMakeLists.txt): it draws
// and embeds one bitmap for each IDB_ line and the sound of IDR_TEST_SOUND, so a new picture is one
// new line below and one drawing in app/res/make_skin.cpp.
#pragma once

namespace res {

// Toolbar picture strips: normal, hover, pressed and disabled side by side.
constexpr int IDB_HANGUP = 159;
constexpr int IDB_CAMERA = 163;
constexpr int IDB_CAMERA_OFF = 196;
constexpr int IDB_FULL_SCREEN = 164;
constexpr int IDB_SHARE = 172;
constexpr int IDB_CHAT = 198;
constexpr int IDB_MORE = 199;
constexpr int IDB_SPEAKER = 237;
constexpr int IDB_SPEAKER_OFF = 238;
constexpr int IDB_MICROPHONE = 240;
constexpr int IDB_MICROPHONE_OFF = 241;

// Placeholders a video surface shows without video.
constexpr int IDB_PERSON = 169;
constexpr int IDB_DESKTOP_SHARED = 207;

// The More menu's item images, in the order of its items.
constexpr int IDB_MENU_VIDEO_INFO = 204;
constexpr int IDB_MENU_DEVICE = 205;
constexpr int IDB_MENU_FILTER = 206;

// The volume sliders' thumbs, 24 x 24 on magenta: normal, and while hovered or dragged.
constexpr int IDB_SLIDER_THUMB_ACTIVE = 146;
constexpr int IDB_SLIDER_THUMB = 147;

// The drop-down's arrows, three 12 x 12 frames on magenta: normal, hover, open.
constexpr int IDB_COMBO_ARROWS = 152;

// The speaker test's sound (a WAVE file).
constexpr int IDR_TEST_SOUND = 171;

}  // namespace res
