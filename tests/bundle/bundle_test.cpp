// The whole program under a real X server: start-up, the first frame, the
// scale, the exit codes, and what reaches the application.
#include "bundle_copy.h"
#include "desktop_portal.h"
#include "program.h"
#include "screen_search.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace kelvo::testing {
namespace {

TEST(Bundle, OpensOnceAfterTheFirstFrameAndAClosedWindowEndsWithZero) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QTemporaryDir traces;
  const QString trace = traces.filePath(QStringLiteral("start.trace"));
  Program program(x, bundle.program(), {}, {}, {}, {QStringLiteral("KELVO_START_TRACE=") + trace});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  const WindowGeometry geometry = x.geometry(*window);
  EXPECT_EQ(geometry.width, 1280);
  EXPECT_EQ(geometry.height, 720);
  EXPECT_EQ(geometry.x, 10);
  EXPECT_EQ(geometry.y, 10);
  EXPECT_EQ(x.property(*window, "_GTK_THEME_VARIANT"), QByteArray("light"));
  // The program's icon came with the window: its first image's width and
  // height lead the property.
  const QByteArray icon = x.property(*window, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 8);
  EXPECT_EQ(reinterpret_cast<const quint32*>(icon.constData())[0], 256u);
  EXPECT_EQ(reinterpret_cast<const quint32*>(icon.constData())[1], 256u);
  // Later frames never show it again.
  QThread::msleep(400);
  x.pump();
  EXPECT_EQ(x.mapCount(*window), 1);
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
  // The start-up benchmark's marks, each once, in order, on one clock.
  QStringList names;
  double last = 0;
  for (const auto& [name, at] : readStartMarks(trace)) {
    names << name;
    EXPECT_GE(at, last) << name.toStdString();
    last = at;
  }
  EXPECT_EQ(names, (QStringList{"main", "application", "window and engine", "shown"}));
}

TEST(Bundle, AStopSignalClosesTheProgramAsItsWindowsCloseDoes) {
  BundleCopy bundle;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    XSession x;  // a session of its own: no window of the run before
    ASSERT_TRUE(x.ok());
    Program program(x, bundle.program());
    const auto window = waitForWindow(x);
    ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
    ::kill(pid_t(program.process().processId()), signal);
    EXPECT_EQ(program.exitCode(), 0);
  }
}

// The start reads the fonts on a thread of its own beside the window and
// the services: an environment change made meanwhile (the C library frees
// the old list of variables when it grows it) could pull the list from
// under that thread's getenv and crash the start, rarely. Without a session
// bus the host has already changed the environment once, which is when the
// next change frees the list.
TEST(Bundle, TheEnvironmentIsSetBeforeASecondThreadRuns) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QTemporaryDir reports;
  const QString report = reports.filePath(QStringLiteral("changes.txt"));
  // A bundle built with the address sanitizer wants its runtime first among
  // the loaded libraries; the preloaded one comes before it here.
  const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
  const QString asan = QStringLiteral("ASAN_OPTIONS=") + asanOptions + (asanOptions.isEmpty() ? "" : ":") +
                       QStringLiteral("verify_asan_link_order=0");
  Program program(x, bundle.program(), {}, {}, {},
                  {QStringLiteral("LD_PRELOAD=" KELVO_ENVIRONMENT_WATCH), asan,
                   QStringLiteral("KELVO_ENVIRONMENT_WATCH=") + report, QStringLiteral("QT_MEDIA_BACKEND=")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
  QFile changes(report);
  ASSERT_TRUE(changes.open(QIODevice::ReadOnly)) << "the watch was not loaded";
  EXPECT_EQ(changes.readAll().toStdString(), "") << "changed with a second thread running";
}

TEST(Bundle, TheTitleBarFollowsTheDesktopColourScheme) {
  XSession x;
  ASSERT_TRUE(x.ok());
  DesktopSettings desktop("dark");
  ASSERT_FALSE(desktop.address().isEmpty());
  BundleCopy bundle;
  Program program(x, bundle.program(), {}, desktop.address());
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  EXPECT_EQ(x.property(*window, "_GTK_THEME_VARIANT"), QByteArray("dark"));
  desktop.switchTo("light");
  EXPECT_TRUE(waitUntil([&] { return x.property(*window, "_GTK_THEME_VARIANT") == "light"; }));
  desktop.switchTo("dark");
  EXPECT_TRUE(waitUntil([&] { return x.property(*window, "_GTK_THEME_VARIANT") == "dark"; }));
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(Bundle, FollowsTheDesktopScale) {
  XSession x(144);  // a scale of 1.5
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program program(x, bundle.program());
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  const WindowGeometry geometry = x.geometry(*window);
  EXPECT_EQ(geometry.width, 1920);
  EXPECT_EQ(geometry.height, 1080);
  EXPECT_EQ(geometry.x, 15);
  EXPECT_EQ(geometry.y, 15);
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(Bundle, WithoutASessionBusItStartsNoneOfItsOwn) {
  // No bus address and no bus socket; a dbus-launch that notes it was run
  // first on the path, as libdbus would run it to start a bus.
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const QString marker = place.filePath(QStringLiteral("dbus-launch ran"));
  const QString launcher = place.filePath(QStringLiteral("bin/dbus-launch"));
  ASSERT_TRUE(QDir().mkpath(place.filePath(QStringLiteral("bin"))) && QDir().mkpath(place.filePath(QStringLiteral("run"))));
  QFile script(launcher);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 1\n").arg(marker).toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program program(x, bundle.program(), {}, {}, {},
                  {QStringLiteral("PATH=") + place.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                       qEnvironmentVariable("PATH"),
                   QStringLiteral("XDG_RUNTIME_DIR=") + place.filePath(QStringLiteral("run"))});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  // The screens have named their controls (which wakes the accessibility
  // bridge, the first to ask for the bus) before the first frame.
  QThread::msleep(300);
  EXPECT_FALSE(QFile::exists(marker));
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(Bundle, WithoutAUsableApplicationItEndsWithOneAndShowsNothing) {
  struct Case {
    const char* name;
    std::function<void(BundleCopy&)> spoil;
  };
  const Case cases[] = {
      {"missing app.so", [](BundleCopy& b) { b.removeApp(); }},
      {"app.so without the entry", [](BundleCopy& b) { b.replaceApp(QStringLiteral(KELVO_NO_ENTRY_APP)); }},
      {"corrupt app.so", [](BundleCopy& b) { b.writeApp(QByteArray("\x7f" "ELF garbage", 12)); }},
  };
  XSession x;
  ASSERT_TRUE(x.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BundleCopy bundle;
    c.spoil(bundle);
    Program program(x, bundle.program());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_FALSE(x.mappedWindow(kTitle).has_value());
  }
}

// How a start on no usable display ended: its exit, and what it said on
// the error stream.
struct EndWithoutWindow {
  bool ended = false;
  QProcess::ExitStatus status = QProcess::CrashExit;
  int code = -1;
  QString said;
  bool locked = false;  // it took the running copy's lock
};

// Starts the program with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset
// but for `settings` ("NAME=value"), on a home of its own, and waits for its
// end.
EndWithoutWindow startWithoutWindow(const BundleCopy& bundle, const QStringList& settings) {
  QTemporaryDir home;
  EXPECT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
  for (const QString& setting : settings) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
  QProcess start;
  start.setProcessEnvironment(env);
  start.start(bundle.program(), {});
  EndWithoutWindow end;
  end.ended = start.waitForFinished(90000);
  end.status = start.exitStatus();
  end.code = start.exitCode();
  end.said = QString::fromLocal8Bit(start.readAllStandardError());
  end.locked = QFileInfo::exists(home.path() + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera/running.lock"));
  return end;
}

// A start where no window can be opened (a text console, a remote shell)
// says why on the error stream and ends with 1, as one whose window cannot
// be made, where Qt would abort.
TEST(Bundle, WithoutADisplayItSaysWhyAndEndsWithOne) {
  struct Case {
    const char* name;
    QStringList settings;  // "NAME=value"; DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset otherwise
  };
  const Case cases[] = {
      {"no display named", {}},
      {"a display that does not answer", {QStringLiteral("DISPLAY=:5999")}},
      {"the X platform asked for, no display", {QStringLiteral("QT_QPA_PLATFORM=xcb")}},
  };
  BundleCopy bundle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EndWithoutWindow end = startWithoutWindow(bundle, c.settings);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, QProcess::NormalExit) << end.said.toStdString();
    EXPECT_EQ(end.code, 1) << end.said.toStdString();
    EXPECT_TRUE(end.said.contains(QStringLiteral("Kelvo Norra Camera cannot open its window"))) << end.said.toStdString();
    EXPECT_FALSE(end.locked);
  }
}

// A display that takes the connection and never answers it: a socket
// listening where the X library looks for the display first (its abstract
// name), that reads nothing and writes nothing, for as long as this lives.
// The display's number is claimed by its lock file, as X servers claim one.
class SilentDisplay {
 public:
  SilentDisplay() {
    for (int number = 200; number < 400 && number_ < 0; ++number) {
      const QByteArray lock = "/tmp/.X" + QByteArray::number(number) + "-lock";
      const int claimed = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (claimed < 0) continue;
      const QByteArray pid = QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n';
      const bool written = ::write(claimed, pid.constData(), std::size_t(pid.size())) == pid.size();
      ::close(claimed);
      const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
      const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (written && listening >= 0 &&
          ::bind(listening, reinterpret_cast<const sockaddr*>(&address),
                 socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()))) == 0 &&
          ::listen(listening, 16) == 0) {
        number_ = number;
        listening_ = listening;
        lock_ = lock;
        return;
      }
      if (listening >= 0) ::close(listening);
      ::unlink(lock.constData());
    }
  }
  ~SilentDisplay() {
    if (listening_ >= 0) ::close(listening_);
    if (!lock_.isEmpty()) ::unlink(lock_.constData());
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  bool ok() const { return number_ >= 0; }
  QString display() const { return QStringLiteral(":%1").arg(number_); }

 private:
  int number_ = -1;
  int listening_ = -1;
  QByteArray lock_;
};

// A display that takes the connection and never answers it (a frozen X
// server, one stopped by a signal) is told as one that cannot be reached,
// in the words and with the exit code of a display that refuses the
// connection, within a bound.
TEST(Bundle, ADisplayThatNeverAnswersIsToldAsOneThatCannotBeReached) {
  BundleCopy bundle;
  const auto expectToldUnreachable = [&](const QString& display) {
    const EndWithoutWindow end = startWithoutWindow(bundle, {QStringLiteral("DISPLAY=") + display});
    ASSERT_TRUE(end.ended) << "the start waits on the display for good";
    EXPECT_EQ(end.status, QProcess::NormalExit) << end.said.toStdString();
    EXPECT_EQ(end.code, 1) << end.said.toStdString();
    EXPECT_TRUE(end.said.contains(QStringLiteral("Kelvo Norra Camera cannot open its window: the display ") + display +
                                  QStringLiteral(" cannot be reached. Start it from a desktop session.")))
        << end.said.toStdString();
    EXPECT_FALSE(end.locked);
  };
  {
    SCOPED_TRACE("a socket that never answers");
    const SilentDisplay silent;
    ASSERT_TRUE(silent.ok()) << "no display number was free";
    expectToldUnreachable(silent.display());
  }
  {
    SCOPED_TRACE("an X server stopped by a signal");
    XSession x;
    ASSERT_TRUE(x.ok());
    const pid_t server = pid_t(x.serverProcess());
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    expectToldUnreachable(x.display());
    ::kill(server, SIGCONT);
  }
}

TEST(Bundle, TheApplicationGetsItsArgumentsAndTheServicesInTheirOrder) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  bundle.replaceApp(QStringLiteral(KELVO_PROBE_APP));
  // Qt's own options among them are the application's too, and change
  // nothing of Qt's: no mirrored interface, no window elsewhere than on the
  // display.
  const QStringList arguments = {"hello world", QStringLiteral("größe ✓ 写真"), "", "-style", "fusion", "--x=\"q\"",
                                 "-reverse", "-platform", "offscreen"};
  Program program(x, bundle.program(), arguments);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window);
  QFile file(program.probeReport());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto report = nlohmann::json::parse(file.readAll().toStdString());
  std::vector<std::string> expectedArguments;
  for (const QString& argument : arguments) expectedArguments.push_back(argument.toStdString());
  EXPECT_EQ(report["arguments"].get<std::vector<std::string>>(), expectedArguments);
  const std::vector<std::string> expectedServices = {
      "kelvo.audio_playback", "kelvo.camera",      "kelvo.ffmpeg_runner",     "kelvo.file_dialogs",
      "kelvo.onnx_runtime",   "kelvo.secure_storage", "kelvo.image_clipboard", "kelvo.audio_recorder",
      "kelvo.screen_brightness", "kelvo.share",    "kelvo.link_opener",       "kelvo.video_player",
      "kelvo.zstd"};
  EXPECT_EQ(report["services"].get<std::vector<std::string>>(), expectedServices);
  EXPECT_TRUE(report["view"].get<bool>());
  EXPECT_EQ(report["platform"].get<std::string>(), "xcb");
  EXPECT_FALSE(report["rightToLeft"].get<bool>()) << "the interface is mirrored";
  EXPECT_TRUE(QString::fromStdString(report["assets"].get<std::string>()).endsWith("/data/assets"));
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

TEST(Bundle, TheCameraHomeScreenShowsThePhotosOfThePreparedCameraFolder) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const auto prepare = [](const QString& home) {
    const QString folder = home + QStringLiteral("/Pictures/Kelvo Norra");
    QDir().mkpath(folder);
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(230, 20, 20));
    photo.save(folder + QStringLiteral("/red.jpg"), "JPEG", 95);
    // In use a minute ago with nothing open: the capture screen does not
    // open by itself over the home screen.
    const QString support = home + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
    QDir().mkpath(support);
    QFile store(support + QStringLiteral("/preferences.json"));
    store.open(QIODevice::WriteOnly);
    // The full list of cards (the browse section's grid is the default),
    // the browse card folded so that the first card is in view.
    store.write(QByteArray("{\"camera.compact\": false, \"kelvo.fold.camera.home.browse\": false, "
                           "\"camera.openScreens.usedAt\": ") +
                QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 60 * 1000) + "}");
  };
  Program program(x, bundle.program(), {}, {}, prepare);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  // The photo is found by the start-up rescan and drawn on its card.
  QImage shot;
  const bool shown = waitUntil(
      [&] {
        shot = x.grab(*window);
        return !shot.isNull() && pixelsNear(shot, QColor(230, 20, 20)) > 20000;
      },
      std::chrono::milliseconds(15000));
  if (!shot.isNull()) shot.save(QStringLiteral(KELVO_BUNDLE_DIR "/../camera_home_bundle.png"));
  EXPECT_TRUE(shown) << "the photo's red does not show on the screen";
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
