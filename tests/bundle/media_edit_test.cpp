// The media editor's road through the whole program under a real X server:
// the home screen reopens the media editor that was open at the last use, a
// generated clip and a photo are picked in the file dialogs, the project is
// saved as an MP4 where the save dialog says, and FFprobe finds a playable
// video with its sound there.
#include "bundle_copy.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace kelvo::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);
const QString kSupport = QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");

// A keyboard on the test's X server: types text as a user does, key by
// key through the server's test extension, to whichever window has the
// keyboard.
class Keyboard {
 public:
  explicit Keyboard(const QString& display) : connection_(xcb_connect(display.toLatin1().constData(), nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    first_ = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first_, std::uint8_t(count)), nullptr);
    if (!mapping) return;
    perCode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    syms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    std::free(mapping);
  }
  ~Keyboard() { xcb_disconnect(connection_); }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Types `text` (printable ASCII; "\n" is Return); false for a character
  // no key gives.
  bool type(const QString& text) {
    for (const QChar c : text) {
      const xcb_keysym_t sym = c == QLatin1Char('\n') ? 0xff0d : xcb_keysym_t(c.unicode());
      const std::optional<std::pair<xcb_keycode_t, bool>> key = keyFor(sym);
      if (!key) return false;
      const std::optional<std::pair<xcb_keycode_t, bool>> shift = keyFor(0xffe1);
      if (key->second && shift) fake(XCB_KEY_PRESS, shift->first);
      fake(XCB_KEY_PRESS, key->first);
      fake(XCB_KEY_RELEASE, key->first);
      if (key->second && shift) fake(XCB_KEY_RELEASE, shift->first);
    }
    return true;
  }

  // Control and A together: a text field's text all selected, so what is
  // typed next replaces it.
  bool selectAll() {
    const auto control = keyFor(0xffe3);
    const auto a = keyFor('a');
    if (!control || !a) return false;
    fake(XCB_KEY_PRESS, control->first);
    fake(XCB_KEY_PRESS, a->first);
    fake(XCB_KEY_RELEASE, a->first);
    fake(XCB_KEY_RELEASE, control->first);
    return true;
  }

 private:
  // The key giving `sym` and whether it needs Shift.
  std::optional<std::pair<xcb_keycode_t, bool>> keyFor(xcb_keysym_t sym) const {
    if (perCode_ == 0) return std::nullopt;
    for (std::size_t i = 0; i < syms_.size(); ++i) {
      const std::size_t column = i % perCode_;
      if (syms_[i] == sym && column < 2) return std::pair{xcb_keycode_t(first_ + i / perCode_), column == 1};
    }
    return std::nullopt;
  }
  void fake(std::uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
    QThread::msleep(15);
  }

  xcb_connection_t* connection_;
  xcb_keycode_t first_ = 0;
  std::uint8_t perCode_ = 0;
  std::vector<xcb_keysym_t> syms_;
};

bool ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                                      QStringLiteral("-y")} + arguments);
  return process.waitForFinished(60'000) && process.exitCode() == 0;
}

// FFprobe's word on a file: its streams' kinds and its duration.
struct Probed {
  QStringList streams;
  double seconds = 0;
};
Probed probe(const QString& path) {
  QProcess process;
  process.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of", "json", path});
  process.waitForFinished(30'000);
  const auto answer = nlohmann::json::parse(process.readAllStandardOutput().toStdString(), nullptr, false);
  Probed probed;
  if (!answer.is_object()) return probed;
  for (const auto& stream : answer.value("streams", nlohmann::json::array()))
    probed.streams << QString::fromStdString(stream.value("codec_type", ""));
  probed.seconds = QString::fromStdString(answer.value("format", nlohmann::json::object()).value("duration", "0")).toDouble();
  return probed;
}

// The media editor shows: its preview is a black box across the window
// under the bar at the top (no other screen draws so much black), over the
// light bar of six buttons at the bottom.
bool showsTheEditor(const QImage& shot) {
  if (shot.isNull()) return false;
  const QRect bottom(0, shot.height() - 56, shot.width(), 56);
  return pixelsNear(shot, Qt::black, QRect(0, 60, shot.width(), 180)) > shot.width() * 120 &&
         pixelsNear(shot, Qt::white, bottom) > bottom.width() * bottom.height() / 2;
}

// The centre of the `index`-th (from 0) of the six buttons along the bottom.
QPoint bottomButton(const QImage& shot, int index) {
  return {(2 * index + 1) * shot.width() / 12, shot.height() - 28};
}

// The filled button of a dialog over the page (under its dim layer): the
// lowest run of that colour in the middle of the window (the dialog's mark
// above shares it), once it is a block of that colour that has settled;
// nothing when the patience ran out. (A file dialog that
// has just closed can linger in a look until the page is drawn again, and
// its name field's focus frame is a long run of the same colour.)
std::optional<QPoint> waitForFilledButton(XSession& x, xcb_window_t window, QImage& shot) {
  const auto filledButton = [](const QImage& look) -> std::optional<QPoint> {
    const QColor filled(82, 90, 146);
    std::optional<QRect> seen;
    const QRect middle(look.width() / 4, look.height() / 4, look.width() / 2, look.height() / 2);
    for (int y = middle.bottom(); y > middle.top() && !seen; --y)
      if (pixelsNear(look, filled, QRect(middle.left(), y, middle.width(), 1), 12) > 40)
        seen = boundsNear(look, filled, QRect(middle.left(), y - 60, middle.width(), 61), 12);
    const bool block = seen && seen->width() > 40 && seen->height() >= 30 &&
                       pixelsNear(look, filled, *seen, 12) > seen->width() * seen->height() / 2;
    if (!block) return std::nullopt;
    return seen->center();
  };
  return waitForSettled(x, window, "filled button", filledButton, shot, kPatience);
}

// Clicks `button` of the page until the dialog titled `title` comes (the
// page's buttons answer once its draft has been read), or without a button
// waits for it, then picks `path` there: a click on its name field, what it
// holds selected, the path typed over it, Return (once more when the
// completion list took the first one). False when the dialog did not come
// or did not go.
bool pickInDialog(XSession& x, xcb_window_t window, std::optional<QPoint> button, Keyboard& keys, const QString& title,
                  const QString& path, const QString& shotName) {
  std::optional<xcb_window_t> dialog;
  const auto mapped = [&] { return (dialog = x.mappedWindow(title)).has_value(); };
  for (int attempt = 0; button && attempt < 6 && !dialog; ++attempt) {
    if (!x.click(window, button->x(), button->y())) return false;
    waitUntil(mapped, kPatience / 6);
  }
  if (!dialog && !waitUntil(mapped, kPatience * 2)) return false;
  QImage shot;
  // Laid out once it stays the same between two looks.
  QImage before;
  waitUntil([&] {
    before = shot;
    shot = x.grab(*dialog);
    return !shot.isNull() && shot == before;
  }, kPatience);
  const auto gone = [&] { return x.grab(*dialog).isNull(); };
  // The dialog weighs the typed name as it changes, against the folders it
  // has read so far; on a busy machine it may not have read the folder by
  // the last key, and its Open then stays off. The name is typed afresh
  // until the dialog takes it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!x.click(*dialog, shot.width() / 2, shot.height() - 73)) return gone();
    if (!keys.selectAll() || !keys.type(path)) return false;
    if (attempt == 0) saveShot(x.grab(*dialog), shotName);
    keys.type(QStringLiteral("\n"));
    if (waitUntil(gone, std::chrono::seconds(3))) return true;
    keys.type(QStringLiteral("\n"));
    if (waitUntil(gone, kPatience / 4)) return true;
  }
  return false;
}

TEST(Bundle, AProjectOfAClipAndAPhotoIsSavedAsAPlayableVideo) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QString clip, photo;
  const auto prepare = [&](const QString& home) {
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    QDir().mkpath(home + QStringLiteral("/Videos"));
    clip = home + QStringLiteral("/Videos/clip.mp4");
    photo = home + QStringLiteral("/Pictures/photo.png");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440",
                        "-t", "3", "-c:v", "mpeg4", "-c:a", "aac", clip}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120", "-frames:v", "1", photo}));
    // The media editor was open at the last use, a moment ago.
    const nlohmann::json screens = nlohmann::json::array({{{"s", "media"}}});
    const nlohmann::json preferences = {{"camera.roll", "[]"},
                                        {"camera.openScreens", screens.dump()},
                                        {"camera.openScreens.usedAt", QDateTime::currentMSecsSinceEpoch()}};
    QDir().mkpath(home + kSupport);
    QFile file(home + kSupport + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(preferences.dump()));
  };
  Program program(x, bundle.program(), {}, {}, prepare);
  const QString saved = program.home() + QStringLiteral("/Videos/holiday.mp4");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  Keyboard keys(x.display());
  const auto drafts = [&] {
    return QDir(program.home() + kSupport + QStringLiteral("/drafts")).entryList({QStringLiteral("media_editor*")}, QDir::Files);
  };

  QImage shot;
  ASSERT_TRUE(waitUntil([&] { return showsTheEditor(shot = x.grab(*window)); }, kPatience)) << "no media editor";
  saveShot(shot, QStringLiteral("media_edit_open.png"));

  // "Video", the first of the six buttons along the bottom, and the clip
  // picked in the open dialog: the project is kept as a draft.
  ASSERT_TRUE(pickInDialog(x, *window, bottomButton(shot, 0), keys, QStringLiteral("Open a video"), clip,
                           QStringLiteral("media_edit_video_dialog.png")));
  ASSERT_TRUE(waitUntil([&] { return !drafts().isEmpty(); }, kPatience)) << "no draft";

  // "Add photo", the fourth; how long it shows: the five seconds offered,
  // and "Next". The red photo then covers the preview's middle.
  ASSERT_TRUE(pickInDialog(x, *window, bottomButton(shot, 3), keys, QStringLiteral("Open photos"), photo,
                           QStringLiteral("media_edit_photo_dialog.png")));
  const std::optional<QPoint> next = waitForFilledButton(x, *window, shot);
  saveShot(shot, QStringLiteral("media_edit_photo_length.png"));
  ASSERT_TRUE(next) << "no Next";
  ASSERT_TRUE(x.click(*window, next->x(), next->y()));
  const QRect preview(shot.width() / 2 - 60, 100, 120, 100);
  const bool added = waitUntil([&] {
    shot = x.grab(*window);
    return pixelsNear(shot, QColor(255, 0, 0), preview) > preview.width() * preview.height() * 9 / 10;
  }, kPatience);
  saveShot(shot, QStringLiteral("media_edit_photo_added.png"));
  ASSERT_TRUE(added) << "the photo is not over the video";

  // "Save", the download mark at the right of the bar at the top, then the
  // MP4 row of the "Save as" sheet: its pink film mark.
  ASSERT_TRUE(x.click(*window, shot.width() - 69, 28));
  // The sheet slides up: its row is clicked once it stands still.
  const std::optional<QPoint> mp4 = waitForSettled(
      x, *window, "MP4 row",
      [](const QImage& look) -> std::optional<QPoint> {
        const std::optional<QRect> mark =
            boundsNear(look, QColor(0xD8, 0x1B, 0x60), QRect(0, look.height() / 2, look.width(), look.height() / 2));
        if (!mark) return std::nullopt;
        return mark->center();
      },
      shot, kPatience);
  saveShot(shot, QStringLiteral("media_edit_save_as.png"));
  ASSERT_TRUE(mp4) << "no Save as sheet";
  ASSERT_TRUE(x.click(*window, mp4->x(), mp4->y()));

  // The name: "video" offered; "Save".
  const std::optional<QPoint> save = waitForFilledButton(x, *window, shot);
  saveShot(shot, QStringLiteral("media_edit_name.png"));
  ASSERT_TRUE(save) << "no Save";
  ASSERT_TRUE(x.click(*window, save->x(), save->y()));

  // The export runs; then the save dialog.
  ASSERT_TRUE(pickInDialog(x, *window, std::nullopt, keys, QStringLiteral("Save As"), saved, QStringLiteral("media_edit_save_dialog.png")));
  const std::optional<QPoint> ok = waitForFilledButton(x, *window, shot);
  saveShot(shot, QStringLiteral("media_edit_done.png"));
  ASSERT_TRUE(ok) << "no Done";
  ASSERT_TRUE(x.click(*window, ok->x(), ok->y()));

  // A playable video of the project's length, picture and sound, where the
  // dialog said; the draft went with the delivery.
  ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
  const Probed probed = probe(saved);
  EXPECT_TRUE(probed.streams.contains(QStringLiteral("video"))) << probed.streams.join(',').toStdString();
  EXPECT_TRUE(probed.streams.contains(QStringLiteral("audio"))) << probed.streams.join(',').toStdString();
  EXPECT_GT(probed.seconds, 4.5);
  EXPECT_LT(probed.seconds, 5.5);
  EXPECT_TRUE(waitUntil([&] { return drafts().isEmpty(); }, kPatience)) << drafts().join(',').toStdString();

  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
