/*
 * Runs a private Xvfb server for a test and acts on it over xcb as both the user and the desktop.
 * The constructor brings the server up and connects; from then on one connection carries each
 * request. Map events are gathered into maps_ when pump runs, and window lookups by title read
 * from there. Pixels, properties and window states are asked of the server afresh on each call.
 * Pointer and key input goes through fake, after onRoot has turned window coordinates into root
 * ones. Most requests return before the program has reacted, so callers poll for the effect.
 */
#include "x_session.h"

#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <QThread>

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace kelvo::testing {

XSession::XSession(std::optional<int> dpi) {
  // -displayfd lets the server choose a free display and tell us which.
  server_.setProcessChannelMode(QProcess::SeparateChannels);
  // -noreset keeps the server from resetting itself when its last client leaves. The depth of 24
  // is what grab counts on when it reads pixels.
  server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), QStringLiteral("3200x2000x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
  // Bounds for a server that never comes, far above what a starved
  // machine takes.
  if (!server_.waitForStarted(60000)) return;
  QByteArray number;
  QDeadlineTimer deadline(60000);
  // The number may arrive in pieces, so only the newline proves it complete: "1" could be the
  // start of "12". A finished "12" and newline become the display ":12".
  while (!number.contains('\n') && !deadline.hasExpired()) {
    server_.waitForReadyRead(200);
    number += server_.readAllStandardOutput();
  }
  if (!number.contains('\n')) return;
  display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

  connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
  if (xcb_connection_has_error(connection_)) {
    // xcb_connect hands back an object even when it fails, and that must be disconnected to free
    // it. The pointer is then cleared because pump, onRoot and the destructor test it.
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  // Asks for map events of the root's direct children. It has to be selected before a program
  // starts, or the mapping of its first window would go uncounted.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  if (dpi) {
    // The desktop's scale setting, as desktops publish it to X clients.
    const QByteArray resources = QByteArrayLiteral("Xft.dpi:\t") + QByteArray::number(*dpi) + '\n';
    // Toolkits read this property when they start, so it is set here, before a test can launch its
    // program. A dpi of 192 gives the line Xft.dpi, a colon, a tab and 192.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 8,
                        uint32_t(resources.size()), resources.constData());
  }
  xcb_flush(connection_);
}

// The connection is closed before the server is stopped. A server that ignores the polite request
// for five seconds is killed.
XSession::~XSession() {
  if (connection_) {
    for (const xcb_window_t window : own_) xcb_destroy_window(connection_, window);
    xcb_disconnect(connection_);
  }
  server_.terminate();
  if (!server_.waitForFinished(5000)) server_.kill();
}

// A round trip to the server that creates the atom if no client has named it yet. Answers
// XCB_ATOM_NONE when no reply comes.
xcb_atom_t XSession::atom(const char* name) {
  auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t value = reply->atom;
  std::free(reply);
  return value;
}

// Drains the waiting events without blocking. Counts in maps_ only grow: unmapping a window takes
// nothing away, so a window hidden and shown again counts 2.
void XSession::pump() {
  if (!connection_) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The top bit marks events sent by another client, and masking it off leaves the plain event
    // type.
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (map->event == root_) ++maps_[map->window];
    }

    std::free(event);
  }
}

// Finds a window that has been mapped at least once, even if it is hidden now; viewable answers
// for the present moment. The title is read anew each time, so a window that is renamed later is
// still found.
std::optional<xcb_window_t> XSession::mappedWindow(const QString& wanted) {
  pump();
  for (const auto& [window, count] : maps_) {
    if (count > 0 && title(window) == wanted) return window;
  }
  return std::nullopt;
}

std::vector<xcb_window_t> XSession::mappedWindows(const QString& wanted) {
  pump();
  std::vector<xcb_window_t> windows;
  for (const auto& [window, count] : maps_) {
    if (count > 0 && title(window) == wanted) windows.push_back(window);
  }
  return windows;
}

// Reads the counts as the last pump left them; it does not fetch new events itself.
int XSession::mapCount(xcb_window_t window) const {
  auto found = maps_.find(window);
  return found == maps_.end() ? 0 : found->second;
}

int XSession::totalMaps() const {
  int total = 0;
  for (const auto& [window, count] : maps_) total += count;
  return total;
}

WindowGeometry XSession::geometry(xcb_window_t window) {
  WindowGeometry result;
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  if (reply) {
    result = {reply->x, reply->y, reply->width, reply->height};
    std::free(reply);
  }
  return result;
}

QImage XSession::grab(xcb_window_t window) {
  const WindowGeometry size = geometry(window);
  return grab(window, QRect(0, 0, size.width, size.height));
}

// Answers a null image for an empty part or when the server refuses, as it does for a window that
// is not viewable or a part reaching outside it. Callers must check isNull before reading pixels.
QImage XSession::grab(xcb_window_t window, const QRect& part) {
  if (part.width() <= 0 || part.height() <= 0) return {};
  auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(part.x()),
                              std::int16_t(part.y()), std::uint16_t(part.width()), std::uint16_t(part.height()), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
  if (!reply) return {};
  QImage image;
  const int length = xcb_get_image_data_length(reply);
  // Xvfb's 24-bit screens keep 32 bits per pixel, blue first.
  if (reply->depth >= 24 && length >= part.width() * part.height() * 4) {
    // The QImage only wraps the reply's memory, so the copy must be made before the reply is
    // freed.
    image = QImage(xcb_get_image_data(reply), part.width(), part.height(), part.width() * 4, QImage::Format_RGB32)
                .copy();
  }
  std::free(reply);
  return image;
}

QByteArray XSession::property(xcb_window_t window, const char* name) {
  // The length is in 32-bit units, so at most 16384 bytes are read and a longer value is cut
  // there.
  auto cookie = xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
  if (!reply) return {};
  QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return value;
}

// Prefers the UTF-8 name and falls back to the older property when that one is missing or empty.
QString XSession::title(xcb_window_t window) {
  QByteArray name = property(window, "_NET_WM_NAME");
  if (name.isEmpty()) name = property(window, "WM_NAME");
  return QString::fromUtf8(name);
}

void XSession::resize(xcb_window_t window, int width, int height) {
  const std::uint32_t size[] = {std::uint32_t(width), std::uint32_t(height)};
  xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(connection_);
}

// Asks the way a window manager does when its close button is pressed. The program decides what to
// do, so callers wait for its exit afterwards.
void XSession::requestClose(xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
}

// Translates at the moment of the call, so a window that has moved is still hit. Also answers
// nothing when the server lacks the XTEST extension, which lets click, drag and wheel report
// failure before they send anything.
std::optional<std::pair<std::int16_t, std::int16_t>> XSession::onRoot(xcb_window_t window, int x, int y) {
  if (!connection_) return std::nullopt;
  xcb_test_get_version_reply_t* version =
      xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr);
  if (!version) return std::nullopt;
  std::free(version);
  xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, std::int16_t(x), std::int16_t(y)), nullptr);
  if (!place) return std::nullopt;
  const std::pair<std::int16_t, std::int16_t> at{place->dst_x, place->dst_y};
  std::free(place);
  return at;
}

// Coordinates matter only for motion, where detail 0 makes them absolute on the root. The flush
// sends each event at once; without it the callers' pauses would not separate the events.
void XSession::fake(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, x, y, 0);
  xcb_flush(connection_);
}

// True means the events were sent, not that the program acted on them.
bool XSession::click(xcb_window_t window, int x, int y) {
  const auto at = onRoot(window, x, y);
  if (!at) return false;
  fake(XCB_MOTION_NOTIFY, 0, at->first, at->second);
  // The program sees the pointer arrive before the button goes down.
  QThread::msleep(50);
  fake(XCB_BUTTON_PRESS, 1);
  QThread::msleep(50);
  fake(XCB_BUTTON_RELEASE, 1);
  return true;
}

bool XSession::drag(xcb_window_t window, int x, int y, int toX, int toY) {
  const auto from = onRoot(window, x, y);
  if (!from) return false;
  const int dx = toX - x, dy = toY - y;
  fake(XCB_MOTION_NOTIFY, 0, from->first, from->second);
  QThread::msleep(50);
  fake(XCB_BUTTON_PRESS, 1);
  constexpr int kSteps = 12;
  for (int step = 1; step <= kSteps; ++step) {
    QThread::msleep(30);
    // Multiplying before dividing keeps rounding from adding up: for dx of -460 the first step is
    // at -38 and the twelfth at exactly -460.
    fake(XCB_MOTION_NOTIFY, 0, std::int16_t(from->first + dx * step / kSteps),
         std::int16_t(from->second + dy * step / kSteps));
  }
  QThread::msleep(50);
  fake(XCB_BUTTON_RELEASE, 1);
  return true;
}

bool XSession::wheel(xcb_window_t window, int x, int y, int steps) {
  const auto at = onRoot(window, x, y);
  if (!at) return false;
  fake(XCB_MOTION_NOTIFY, 0, at->first, at->second);
  QThread::msleep(50);
  // X reports the wheel as buttons, 4 for up and 5 for down, one press and release per notch.
  // Positive steps scroll down, and 0 only moves the pointer.
  const std::uint8_t button = steps > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(steps); ++i) {
    fake(XCB_BUTTON_PRESS, button);
    fake(XCB_BUTTON_RELEASE, button);
    QThread::msleep(30);
  }
  return true;
}

void XSession::focus(xcb_window_t window) {
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

xcb_window_t XSession::focused() {
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  if (!reply) return XCB_NONE;
  const xcb_window_t window = reply->focus;
  std::free(reply);
  return window;
}

bool XSession::viewable(xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
  if (!reply) return false;
  const bool shown = reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return shown;
}

// Only direct children of the root are compared; if either window is not among them the answer is
// false.
bool XSession::stackedAbove(xcb_window_t upper, xcb_window_t lower) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
  if (!tree) return false;
  // The children come bottom first.
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int upperAt = -1, lowerAt = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    if (children[i] == upper) upperAt = i;
    if (children[i] == lower) lowerAt = i;
  }
  std::free(tree);
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

// Lays a plain grey window of the same size over this one; a new window starts on top of its
// siblings. The session owns it and destroys it at the end. Its mapping is counted in maps_ too,
// so it adds to totalMaps.
xcb_window_t XSession::cover(xcb_window_t window) {
  const WindowGeometry under = geometry(window);
  const xcb_window_t made = xcb_generate_id(connection_);
  const std::uint32_t values[] = {0x808080u};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, made, root_, std::int16_t(under.x), std::int16_t(under.y),
                    std::uint16_t(under.width), std::uint16_t(under.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(connection_, made);
  own_.push_back(made);
  xcb_flush(connection_);
  return made;
}


// Plays the window manager's part, as the session starts none. The state is written before the
// unmap, so a program that sees itself hidden already finds it iconic.
void XSession::iconify(xcb_window_t window) {
  const xcb_atom_t state = atom("WM_STATE");
  const std::uint32_t iconic[] = {3, XCB_NONE};  // IconicState, no icon window
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, state, state, 32, 2, iconic);
  xcb_unmap_window(connection_, window);
  xcb_flush(connection_);
}

// Types the symbols one after another into whichever window has the focus, so focus comes first.
// All of them are looked up before any is pressed, so an unknown symbol types nothing and answers
// false.
bool XSession::keys(const std::vector<std::uint32_t>& symbols) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const xcb_keycode_t first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* mapping =
      xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, std::uint8_t(count)), nullptr);
  if (mapping == nullptr) return false;
  const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(mapping);
  const int perKey = mapping->keysyms_per_keycode;
  std::vector<xcb_keycode_t> codes;
  for (const std::uint32_t symbol : symbols) {
    std::optional<xcb_keycode_t> code;
    for (int key = 0; key < count && !code; ++key)
      if (perKey > 0 && table[key * perKey] == symbol) code = xcb_keycode_t(first + key);
    if (!code) break;
    codes.push_back(*code);
  }
  std::free(mapping);
  if (codes.size() != symbols.size()) return false;
  for (const xcb_keycode_t code : codes) {
    fake(XCB_KEY_PRESS, code);
    QThread::msleep(30);
    fake(XCB_KEY_RELEASE, code);
    QThread::msleep(30);
  }
  return true;
}

}  // namespace kelvo::testing
