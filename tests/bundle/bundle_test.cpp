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
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    for (const QString& setting : c.settings) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess start;
    start.setProcessEnvironment(env);
    start.start(bundle.program(), {});
    ASSERT_TRUE(start.waitForFinished(15000));
    const QString said = QString::fromLocal8Bit(start.readAllStandardError());
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(start.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Kelvo Norra Camera cannot open its window"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera/running.lock")));
  }
}

TEST(Bundle, TheApplicationGetsItsArgumentsAndTheServicesInTheirOrder) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  bundle.replaceApp(QStringLiteral(KELVO_PROBE_APP));
  const QStringList arguments = {"hello world", QStringLiteral("größe ✓ 写真"), "", "-style", "fusion", "--x=\"q\""};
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
