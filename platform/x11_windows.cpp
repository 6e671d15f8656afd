/*
 * Asks the X server, over its own xcb connection, which client windows are on screen and where
 * they lie. List takes candidates from StackedClients, gets their rectangles from WindowRects and
 * drops those a user cannot see; WhyNotShareable makes similar checks on one window and words the
 * reason. When no connection could be made, connection_ stays null and the public methods answer
 * without asking the server; the private helpers count on that check having been made. GrabScreen
 * goes through Qt instead.
 */
#include "x11_windows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// X11 headers come after Qt's: they define names that Qt uses.
#include <xcb/xcb.h>

namespace platform {
namespace {

constexpr std::uint32_t kIconicState = 3;  // WM_STATE of a minimised window

// An xcb reply, freed with free() as xcb wants.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A failed request gives a null reply, which becomes an empty pointer: callers test it before
// reading.
template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 1 asks only for names the server already knows. An unknown one gives XCB_ATOM_NONE, for
  // which Property32 returns empty without a request.
  auto reply = Own(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property's 32-bit values; empty when the window or the property is not there.
std::vector<std::uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return {};
  // The length is counted in 32-bit units, so at most 4096 values are read.
  auto reply = Own(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return {};
  auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
  // xcb gives the length in bytes: 12 bytes make 3 values. They are copied out because the reply
  // is freed on return.
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

X11Windows::X11Windows() {
  // Without DISPLAY xcb would guess one: a program without a display lists nothing instead.
  if (!std::getenv("DISPLAY")) return;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even when it fails, and that object must still be disconnected.
  // connection_ is set only after a screen has been found, so the other methods need no further
  // test than null.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen that DISPLAY names: for :0.1 screenNumber is 1 and the loop advances once.
  // rem reaches 0 when there are fewer screens than that.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return;
  }
  connection_ = connection;
  root_ = screens.data->root;
  screenWidth_ = screens.data->width_in_pixels;
  screenHeight_ = screens.data->height_in_pixels;
  // Filled by position, so the order must match the fields of Atoms.
  atoms_ = {Atom(connection_, "WM_STATE"), Atom(connection_, "_NET_WM_STATE"),
            Atom(connection_, "_NET_WM_STATE_HIDDEN"), Atom(connection_, "_NET_CLIENT_LIST_STACKING"),
            Atom(connection_, "_NET_SUPPORTING_WM_CHECK")};
}

X11Windows::~X11Windows() {
  if (connection_) xcb_disconnect(connection_);
}

bool X11Windows::WindowManagerRuns() {
  // A running manager's check window names itself; one that has ended leaves a stale root property.
  std::vector<std::uint32_t> named =
      Property32(connection_, static_cast<xcb_window_t>(root_), atoms_.supportingWmCheck, XCB_ATOM_WINDOW);
  // If the root names window 0x400001, that window's own property must hold 0x400001 too. A window
  // that is gone gives an empty list, which does not match.
  return !named.empty() && Property32(connection_, named[0], atoms_.supportingWmCheck, XCB_ATOM_WINDOW) == named;
}

void X11Windows::Sync() {
  // The focus itself is not wanted: waiting for any reply means the server has got through the
  // earlier requests on this connection.
  if (connection_) free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<HWND> X11Windows::StackedClients() {
  // A window manager lists its clients bottom to top; without one the root's children are the
  // clients, in the same order.
  std::vector<std::uint32_t> stacked;
  if (WindowManagerRuns())
    stacked = Property32(connection_, static_cast<xcb_window_t>(root_), atoms_.clientListStacking, XCB_ATOM_WINDOW);
  std::vector<HWND> windows(stacked.begin(), stacked.end());
  // A running manager that publishes no list ends up here as well.
  if (windows.empty()) {
    auto tree =
        Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, static_cast<xcb_window_t>(root_)), nullptr));
    if (tree) {
      xcb_window_t* children = xcb_query_tree_children(tree.get());
      for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) windows.push_back(ClientOf(children[i]));
    }
  }
  // Both sources run bottom to top, while List returns the topmost first.
  std::reverse(windows.begin(), windows.end());
  return windows;
}

// Looks for WM_STATE on the window itself and then on its direct children, no deeper. When none
// has it, the window passed in is returned and stands for the client.
HWND X11Windows::ClientOf(HWND frame) {
  // A window manager that does not list its clients still marks them with WM_STATE; its frames
  // (the root's children) hold them.
  xcb_atom_t wmState = atoms_.wmState;
  if (!Property32(connection_, static_cast<xcb_window_t>(frame), wmState, wmState).empty()) return frame;
  auto tree =
      Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, static_cast<xcb_window_t>(frame)), nullptr));
  if (tree) {
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
      if (!Property32(connection_, children[i], wmState, wmState).empty()) return children[i];
  }
  return frame;
}

// Either sign is enough: WM_STATE starting with the iconic value, or the hidden atom among the
// _NET_WM_STATE values. A missing property counts as not minimised.
bool X11Windows::IsMinimised(HWND window) {
  auto id = static_cast<xcb_window_t>(window);
  xcb_atom_t wmState = atoms_.wmState;
  std::vector<std::uint32_t> state = Property32(connection_, id, wmState, wmState);
  if (!state.empty() && state[0] == kIconicState) return true;
  std::vector<std::uint32_t> netState = Property32(connection_, id, atoms_.netWmState, XCB_ATOM_ATOM);
  return std::find(netState.begin(), netState.end(), atoms_.netWmStateHidden) != netState.end();
}

std::vector<HWND> X11Windows::List() {
  if (!connection_) return {};
  std::vector<HWND> candidates = StackedClients();
  std::vector<std::optional<Rect>> rects = WindowRects(candidates);
  std::vector<HWND> listed;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto id = static_cast<xcb_window_t>(candidates[i]);
    auto attributes =
        Own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id), nullptr));
    // A window that vanished after the candidates were collected has no attributes and is skipped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
      continue;
    // rects runs parallel to candidates. IsMinimised comes last because it costs further round
    // trips, which the tests before it can spare.
    if (!rects[i] || rects[i]->Width() <= 0 || rects[i]->Height() <= 0 || IsMinimised(candidates[i])) continue;
    listed.push_back(candidates[i]);
  }
  return listed;
}

// The result has one entry for each window passed in, in the same order; a window that is gone
// leaves its entry empty.
std::vector<std::optional<Rect>> X11Windows::WindowRects(const std::vector<HWND>& windows) {
  std::vector<std::optional<Rect>> rects(windows.size());
  if (!connection_) return rects;
  // Every request first, then every reply: one round trip for the lot.
  std::vector<xcb_get_geometry_cookie_t> geometries;
  std::vector<xcb_translate_coordinates_cookie_t> origins;
  for (HWND window : windows) {
    auto id = static_cast<xcb_window_t>(window);
    geometries.push_back(xcb_get_geometry(connection_, id));
    // A window's geometry is relative to its parent, which may be a manager's frame, so the
    // position comes from translating its corner (0, 0) to the root.
    origins.push_back(xcb_translate_coordinates(connection_, id, static_cast<xcb_window_t>(root_), 0, 0));
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    auto geometry = Own(xcb_get_geometry_reply(connection_, geometries[i], nullptr));
    auto origin = Own(xcb_translate_coordinates_reply(connection_, origins[i], nullptr));
    // Both replies are collected before either is tested, so none is left waiting in the
    // connection.
    if (!geometry || !origin) continue;
    // An origin of (200, 100) and a size of 640 by 480 give right 840 and bottom 580.
    rects[i] = Rect{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
  }
  return rects;
}

QString X11Windows::WhyNotShareable(HWND window) {
  if (!connection_) return QStringLiteral("there is no X display");
  // The root window stands for the whole screen and needs none of the checks below.
  if (window == root_) return {};
  auto id = static_cast<xcb_window_t>(window);
  auto attributes =
      Own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id), nullptr));
  std::optional<Rect> rect = WindowRects({window}).front();
  if (!attributes || !rect) return QStringLiteral("the window is gone");
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) return QStringLiteral("the window is not shown");
  // right and bottom lie just past the last pixel, so on a 1920 by 1080 screen a window that ends
  // at 1920 still passes.
  if (rect->left < 0 || rect->top < 0 || rect->right > screenWidth_ || rect->bottom > screenHeight_)
    return QStringLiteral("the window lies partly off the screen");
  return {};
}

QImage GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // To Qt, window 0 means the whole screen.
  return screen ? screen->grabWindow(0).toImage() : QImage();
}

}  // namespace platform
