// Two starts on one home: the second hands over to the running copy and
// ends, however the home is spelt and even where no lock can be made or
// nothing written; a lock that no running copy holds (a killed copy's, a
// power cut's empty one) and whatever else stands at its place (a pipe, a
// link to a device) never stops the next start, and a copy that holds the
// lock without answering (stopped, or its socket gone) is told on screen
// by a start that touches none of its files.
#include "bundle_copy.h"
#include "disk_conditions.h"
#include "program.h"
#include "test_support.h"
#include "x_session.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <csignal>
#include <functional>
#include <map>
#include <utility>

namespace kelvo::testing {
namespace {

QString supportFolder(const QString& home) {
  return home + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
}

// The settings of a start on `home`, spelt as given.
QStringList homeSettings(const QString& home) {
  return {QStringLiteral("HOME=") + home, QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
          QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
          QStringLiteral("KELVO_PROBE_OUT=") + home + QStringLiteral("/probe.json"),
          QStringLiteral("TMPDIR=") + home + QStringLiteral("/tmp")};
}

// The settings of a later start on the same home as `first`.
QStringList sameHome(const Program& first) { return homeSettings(first.home()); }

// Every file of the folder with its bytes.
using Files = std::map<QString, QByteArray>;
Files filesOf(const QString& folder) {
  Files files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    files[QDir(folder).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
  }
  return files;
}

// The folder's files once the running copy has stopped writing them.
Files settledFiles(const QString& folder) {
  Files last = filesOf(folder);
  const bool settled = waitUntil(
      [&] {
        QThread::msleep(1000);
        Files now = filesOf(folder);
        const bool same = now == last;
        last = std::move(now);
        return same;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(settled) << "the running copy kept writing its files";
  return last;
}

// A roll, a draft and a photo index, as a user's earlier runs left them.
void storeUsersFiles(const QString& home) {
  ASSERT_TRUE(storeRollForHome(home, nlohmann::json::array(), {{"camera.words", "kept words"}}));
  const QString support = supportFolder(home);
  QDir().mkpath(support + QStringLiteral("/drafts"));
  QDir().mkpath(support + QStringLiteral("/photo_search"));
  QFile draft(support + QStringLiteral("/drafts/draft.json"));
  ASSERT_TRUE(draft.open(QIODevice::WriteOnly) && draft.write("{\"version\":1}") > 0);
  QFile index(support + QStringLiteral("/photo_search/index.db"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly) && index.write("an index") > 0);
}

// The program stopped (SIGSTOP) for as long as this lives: it runs no
// step of its own meanwhile.
class HeldStill {
 public:
  explicit HeldStill(Program& program) : pid_(program.process().processId()) { ::kill(pid_, SIGSTOP); }
  ~HeldStill() { ::kill(pid_, SIGCONT); }
  HeldStill(const HeldStill&) = delete;
  HeldStill& operator=(const HeldStill&) = delete;

 private:
  pid_t pid_;
};

// A window of the program that was not among `known`, once it is shown.
std::optional<xcb_window_t> waitForNewWindow(XSession& x, const std::vector<xcb_window_t>& known) {
  std::optional<xcb_window_t> shown;
  waitUntil(
      [&] {
        for (const xcb_window_t w : x.mappedWindows(kTitle))
          if (std::find(known.begin(), known.end(), w) == known.end() && x.viewable(w)) shown = w;
        return shown.has_value();
      },
      std::chrono::seconds(15));
  return shown;
}

// Covers the running window with another, starts a later copy with
// `settings` and expects it to end with 0, showing nothing, and the running
// window to come back above the cover.
void expectHandOver(XSession& x, const BundleCopy& bundle, xcb_window_t window, const QStringList& settings) {
  const xcb_window_t other = x.cover(window);
  x.focus(other);
  ASSERT_FALSE(x.stackedAbove(window, other));
  const std::vector<xcb_window_t> shown = x.mappedWindows(kTitle);
  Program later(x, bundle.program(), {}, {}, {}, settings);
  EXPECT_EQ(later.exitCode(8000), 0) << "the later start did not hand over";
  EXPECT_EQ(x.mappedWindows(kTitle), shown) << "the later start showed a window";
  EXPECT_TRUE(waitUntil([&] { return x.stackedAbove(window, other); }, std::chrono::seconds(5)))
      << "the running window did not come forward";
}

// From the data home to the end of the socket's path beside the lock.
constexpr int kSupportToSocket = int(sizeof("/Kelvo Norra/Kelvo Norra Camera/running.socket")) - 1;

// A folder whose path is `length` characters long, made inside `parent`.
QString folderOfLength(const QString& parent, int length) {
  const QString path = parent + QLatin1Char('/') + QString(length - int(parent.size()) - 1, QLatin1Char('t'));
  EXPECT_TRUE(QDir().mkpath(path));
  return path;
}

TEST(Bundle, ASecondStartBringsTheRunningWindowForwardAndEndsWithZero) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program first(x, bundle.program());
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";

  // The window sent away as a user does, and what shows it came back.
  struct Away {
    const char* name;
    std::function<std::function<bool()>()> send;
  };
  const Away cases[] = {
      {"under another window",
       [&] {
         const xcb_window_t other = x.cover(*window);
         x.focus(other);
         return [&x, other, w = *window] { return x.stackedAbove(w, other); };
       }},
      {"minimised",
       [&] {
         x.iconify(*window);
         x.focus(x.cover(*window));
         return [&x, w = *window] { return x.viewable(w); };
       }},
  };
  for (const Away& away : cases) {
    SCOPED_TRACE(away.name);
    const std::function<bool()> cameBack = away.send();
    ASSERT_FALSE(cameBack());
    ASSERT_TRUE(waitUntil([&] { return x.focused() != *window; }, std::chrono::seconds(5)));
    Program second(x, bundle.program(), {}, {}, {}, sameHome(first));
    EXPECT_EQ(second.exitCode(8000), 0) << "the second start did not end with 0";
    EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the second start showed a window";
    // The running copy answered once its window was forward. (Without a
    // window manager here, the request to make it active that follows is
    // Qt's to make and the desktop's to grant.)
    EXPECT_TRUE(waitUntil(cameBack, std::chrono::seconds(5))) << "the running window did not come forward";
  }
  x.requestClose(*window);
  EXPECT_EQ(first.exitCode(), 0);
}

// The message of a start that the running copy does not answer, once it
// is on screen.
std::optional<xcb_window_t> waitForNoAnswerMessage(XSession& x) {
  const QString said = QStringLiteral("Kelvo Norra Camera is not answering");
  std::optional<xcb_window_t> message;
  waitUntil(
      [&] {
        const std::vector<xcb_window_t> shown = x.mappedWindows(said);
        if (!shown.empty() && x.viewable(shown.front())) message = shown.front();
        return message.has_value();
      },
      std::chrono::seconds(20));
  return message;
}

// Every stored file as it was.
void expectSameFiles(const Files& before, const Files& after) {
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    EXPECT_TRUE(was != before.end() && was->second == bytes) << name.toStdString() << " changed";
  }
  EXPECT_EQ(after.size(), before.size()) << "a stored file was added or removed";
}

// The kernel takes a later start's connection and request even for a copy
// that is stopped: the later start waits a moment for the answer, says on
// screen that the copy does not answer, and ends with 1 once that is read,
// having touched none of the stored files.
TEST(Bundle, ASecondStartAgainstAStoppedCopySaysItDoesNotAnswerAndTouchesNoFile) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program first(x, bundle.program(), {}, {}, storeUsersFiles);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";
  const QString support = supportFolder(first.home());
  // What the running copy writes on its own is written before it is held
  // still: whatever changes from then on, the second start changed.
  (void)settledFiles(support);
  {
    const HeldStill held(first);
    const Files before = filesOf(support);
    ASSERT_TRUE(before.count(QStringLiteral("preferences.json")));
    ASSERT_TRUE(before.count(QStringLiteral("drafts/draft.json")));
    ASSERT_TRUE(before.count(QStringLiteral("photo_search/index.db")));

    Program second(x, bundle.program(), {}, {}, {}, sameHome(first));
    const std::optional<xcb_window_t> message = waitForNoAnswerMessage(x);
    ASSERT_TRUE(message) << "the second start told nothing on screen";
    EXPECT_LT(x.geometry(*message).width, x.geometry(*window).width) << "what it showed is no message";
    EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the second start showed the program";
    EXPECT_EQ(second.process().state(), QProcess::Running) << "it ended before the user read it";
    expectSameFiles(before, filesOf(support));
    x.requestClose(*message);
    EXPECT_EQ(second.exitCode(15000), 1) << "the second start did not end with 1";
    expectSameFiles(before, filesOf(support));
  }
  // Going on, the running copy reads the request the second start left and
  // lives on.
  x.requestClose(*window);
  EXPECT_EQ(first.exitCode(), 0);
}

// What a start meets at the lock's place that no lock file is: it is never
// opened to be read nor followed (a pipe's open would wait for a writer
// for good, a device's reads never end), but moved aside whole, and the
// start shows its window as usual. Run without root's override of file
// permissions, as a user's start runs.
TEST(Bundle, APipeOrADeviceAtTheLocksPlaceIsMovedAsideAndTheStartGoesOn) {
  if (ranWithoutFileOverride()) return;
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  struct Case {
    const char* name;
    // Puts it at `lock`; `pipe` is a named pipe beside the support folder.
    std::function<void(const QString& lock, const QString& pipe)> place;
  };
  const Case cases[] = {
      {"a named pipe",
       [](const QString& lock, const QString&) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0) << std::strerror(errno);
       }},
      {"a link to /dev/zero",
       [](const QString& lock, const QString&) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lock)); }},
      {"a link to a named pipe",
       [](const QString& lock, const QString& pipe) { ASSERT_TRUE(QFile::link(pipe, lock)); }},
  };
  const auto kindAt = [](const QString& path) -> mode_t {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString lock;
    QString pipe;
    const auto placeIt = [&](const QString& home) {
      const QString support = supportFolder(home);
      ASSERT_TRUE(QDir().mkpath(support));
      lock = support + QStringLiteral("/running.lock");
      pipe = home + QStringLiteral("/a pipe");
      ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << std::strerror(errno);
      c.place(lock, pipe);
    };
    Program start(x, bundle.program(), {}, {}, placeIt, {QStringLiteral("XDG_RUNTIME_DIR=")});
    ASSERT_FALSE(lock.isEmpty());
    const QString leadsTo = QFileInfo(lock).symLinkTarget();
    const auto window = waitForNewWindow(x, {});
    EXPECT_TRUE(window) << "the start showed no window";
    if (!window) continue;  // the next case has a start of its own
    EXPECT_EQ(kindAt(lock), mode_t(S_IFREG)) << "the start holds no lock file of its own";
    const QFileInfoList aside = QDir(QFileInfo(lock).path())
                                    .entryInfoList({QStringLiteral("running.lock.not-a-lock-*")},
                                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1) << "what stood at the lock's place was not moved aside";
    EXPECT_EQ(kindAt(aside[0].filePath()), leadsTo.isEmpty() ? mode_t(S_IFIFO) : mode_t(S_IFLNK));
    EXPECT_EQ(aside[0].symLinkTarget(), leadsTo);
    EXPECT_EQ(kindAt(pipe), mode_t(S_IFIFO));
    x.requestClose(*window);
    EXPECT_EQ(start.exitCode(), 0);
    // Gone before the next start's window is looked for (the server may
    // give that one the same number).
    ASSERT_TRUE(waitUntil([&] { return x.mappedWindows(kTitle).empty(); }, std::chrono::seconds(5)));
  }
}

TEST(Bundle, ACopyKilledWithItsLockHeldDoesNotStopTheNextStart) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program killed(x, bundle.program());
  const auto killedWindow = waitForWindow(x);
  ASSERT_TRUE(killedWindow) << "the first start showed no window";
  killed.process().kill();
  ASSERT_EQ(killed.exitCode(), -1);
  ASSERT_TRUE(QFileInfo::exists(supportFolder(killed.home()) + QStringLiteral("/running.lock")));
  ASSERT_TRUE(waitUntil([&] { return x.mappedWindows(kTitle).empty(); }, std::chrono::seconds(5)));

  Program next(x, bundle.program(), {}, {}, {}, sameHome(killed));
  const auto window = waitForNewWindow(x, {});
  ASSERT_TRUE(window) << "the start after the killed copy showed no window";
  // It holds the folder now: a further start hands over to it.
  expectHandOver(x, bundle, *window, sameHome(killed));
  x.requestClose(*window);
  EXPECT_EQ(next.exitCode(), 0);
}


TEST(Bundle, ALaterStartFindsTheRunningCopyHoweverTheFolderIsSpelt) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  // No runtime folder: the hand-over lives beside the application's files.
  const QString noRuntime = QStringLiteral("XDG_RUNTIME_DIR=");
  struct Case {
    const char* name;
    // The first start's settings and the later start's, from the home.
    std::function<QStringList(const QString& home)> first;
    std::function<QStringList(const QString& home)> later;
    // Where the running copy's socket must be, when that matters.
    std::function<QString(const QString& home)> socket = {};
  };
  const Case cases[] = {
      {"another temporary folder", {},
       [&](const QString& home) {
         return homeSettings(home) << QStringLiteral("TMPDIR=") + elsewhere.path();
       }},
      {"a trailing slash", {},
       [](const QString& home) {
         return homeSettings(home) << QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share/");
       }},
      {"a symbolic link to the home", {},
       [&](const QString& home) {
         const QString link = elsewhere.filePath(QStringLiteral("home-link"));
         QFile::remove(link);
         EXPECT_TRUE(QFile::link(home, link));
         return homeSettings(link);
       }},
      {"a temporary folder too long for a socket in it",
       [](const QString& home) {
         return QStringList{QStringLiteral("TMPDIR=") + folderOfLength(home, 100)};
       },
       [](const QString& home) { return homeSettings(home) << QStringLiteral("TMPDIR=") + folderOfLength(home, 100); }},
      // The longest socket path Qt takes is 106 bytes: one of 107 is named
      // through the open folder, as a longer one is.
      {"a support folder whose socket path is 107 bytes",
       [](const QString& home) {
         return QStringList{QStringLiteral("XDG_DATA_HOME=") + folderOfLength(home, 107 - kSupportToSocket)};
       },
       [](const QString& home) {
         return homeSettings(home) << QStringLiteral("XDG_DATA_HOME=") + folderOfLength(home, 107 - kSupportToSocket);
       },
       [](const QString& home) {
         return folderOfLength(home, 107 - kSupportToSocket) + QStringLiteral("/Kelvo Norra/Kelvo Norra Camera/running.socket");
       }},
      {"a folder where no socket can be made, with a runtime folder",
       [&](const QString& home) {
         // What stands in the socket's place cannot be replaced by one.
         QDir().mkpath(supportFolder(home) + QStringLiteral("/running.socket/kept"));
         QDir(elsewhere.path()).mkdir(QStringLiteral("run"));
         QFile::setPermissions(elsewhere.filePath(QStringLiteral("run")),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         return QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + elsewhere.filePath(QStringLiteral("run"))};
       },
       [&](const QString& home) {
         return homeSettings(home) << QStringLiteral("XDG_RUNTIME_DIR=") + elsewhere.filePath(QStringLiteral("run"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A home of a short path, whose socket is named by its own path.
    QTemporaryDir home(QStringLiteral("/tmp/kelvo-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    const QStringList first = homeSettings(home.path()) << noRuntime << (c.first ? c.first(home.path()) : QStringList{});
    Program running(x, bundle.program(), {}, {}, {}, first);
    const auto window = waitForNewWindow(x, {});
    ASSERT_TRUE(window) << "the first start showed no window";
    if (c.socket) {
      struct stat info {};
      EXPECT_TRUE(::stat(QFile::encodeName(c.socket(home.path())).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
          << "the running copy does not listen beside its files";
    }
    expectHandOver(x, bundle, *window, QStringList{noRuntime} << c.later(home.path()));
    x.requestClose(*window);
    EXPECT_EQ(running.exitCode(), 0);
  }
}

TEST(Bundle, ALockThatNoRunningCopyHoldsIsTakenOverAndOneThatIsHeldNeverIs) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program other(x, bundle.program(), {}, {}, {}, {QStringLiteral("XDG_RUNTIME_DIR=")});
  const auto otherWindow = waitForWindow(x);
  ASSERT_TRUE(otherWindow) << "the other home's start showed no window";
  QFile otherLock(supportFolder(other.home()) + QStringLiteral("/running.lock"));
  ASSERT_TRUE(otherLock.open(QIODevice::ReadOnly));
  const QByteArray runningCopysLock = otherLock.readAll();
  ASSERT_FALSE(runningCopysLock.isEmpty());

  // What a lock file can hold with no copy behind it.
  struct Case {
    const char* name;
    QByteArray bytes;
    QFileDevice::Permissions permissions;
  };
  const auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
  const Case cases[] = {
      {"empty, left by a power cut three days ago", {}, readWrite},
      {"damaged", QByteArray("\x01\xff\x00not a lock", 14), readWrite},
      {"unreadable", {}, QFileDevice::Permissions{}},
      // The process it names runs: a copy of the program for another home,
      // as when a process id comes back after a restart.
      {"naming a copy that runs for another home", runningCopysLock, readWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto leaveLock = [&](const QString& home) {
      const QString support = supportFolder(home);
      QDir().mkpath(support);
      QFile lock(support + QStringLiteral("/running.lock"));
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
      lock.write(c.bytes);
      lock.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
      lock.close();
      ASSERT_TRUE(lock.setPermissions(c.permissions));
    };
    Program start(x, bundle.program(), {}, {}, leaveLock, {QStringLiteral("XDG_RUNTIME_DIR=")});
    const auto window = waitForNewWindow(x, {*otherWindow});
    ASSERT_TRUE(window) << "the start showed no window";
    // It holds its folder now: a further start hands over to it.
    expectHandOver(x, bundle, *window, homeSettings(start.home()) << QStringLiteral("XDG_RUNTIME_DIR="));
    x.requestClose(*window);
    EXPECT_EQ(start.exitCode(), 0);
  }

  x.requestClose(*otherWindow);
  EXPECT_EQ(other.exitCode(), 0);
}

// A running copy whose lock file was emptied and whose socket is gone is
// still the running copy: a later start waits for it, takes nothing over,
// tells the user on screen why it cannot run, and ends with 1 once told.
TEST(Bundle, ALaterStartThatTheRunningCopyDoesNotAnswerSaysSoOnScreenAndEndsWithOne) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program running(x, bundle.program(), {}, {}, {}, {QStringLiteral("XDG_RUNTIME_DIR=")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";
  const QString lock = supportFolder(running.home()) + QStringLiteral("/running.lock");
  ASSERT_TRUE(QFile::resize(lock, 0));
  ASSERT_TRUE(QFile::remove(supportFolder(running.home()) + QStringLiteral("/running.socket")));

  Program later(x, bundle.program(), {}, {}, {}, sameHome(running) << QStringLiteral("XDG_RUNTIME_DIR="));
  const std::optional<xcb_window_t> message = waitForNoAnswerMessage(x);
  ASSERT_TRUE(message) << "the later start told nothing on screen";
  EXPECT_LT(x.geometry(*message).width, x.geometry(*window).width) << "what it showed is no message";
  EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the later start showed the program";
  EXPECT_EQ(later.process().state(), QProcess::Running) << "it ended before the user read it";
  x.requestClose(*message);
  EXPECT_EQ(later.exitCode(15000), 1) << "the later start took over a lock a running copy holds";
  EXPECT_TRUE(QFileInfo::exists(lock));
  x.requestClose(*window);
  EXPECT_EQ(running.exitCode(), 0);
}

// A support folder where nothing can be written (a read-only file system)
// and no runtime folder: a later start still finds the running copy.
TEST(Bundle, ALaterStartFindsTheRunningCopyOfAFolderThatCannotBeWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a read-only folder needs root";
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  std::optional<SmallDisk> disk;
  const auto readOnly = [&](const QString& home) {
    const QString support = supportFolder(home);
    disk.emplace(support, 4 * 1024 * 1024);
    ASSERT_TRUE(disk->mounted()) << "no file system could be mounted on " << support.toStdString();
    storeUsersFiles(home);
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(support).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
              0)
        << std::strerror(errno);
    ASSERT_FALSE(QFile(support + QStringLiteral("/written")).open(QIODevice::WriteOnly));
  };
  const QString noRuntime = QStringLiteral("XDG_RUNTIME_DIR=");
  {
    Program running(x, bundle.program(), {}, {}, readOnly, {noRuntime});
    const auto window = waitForWindow(x);
    ASSERT_TRUE(window) << "the first start showed no window";
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start);
      expectHandOver(x, bundle, *window, sameHome(running) << noRuntime);
    }
    x.requestClose(*window);
    EXPECT_EQ(running.exitCode(), 0);
    disk.reset();
  }
}

TEST(Bundle, WhereNoLockCanBeMadeALaterStartStillHandsOver) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  // Every start is refused its lock file as a full disk refuses it.
  const QString noSpace = QStringLiteral("LD_PRELOAD=" KELVO_NO_SPACE_FOR_LOCK);
  // A bundle built with the address sanitizer wants its runtime first among
  // the loaded libraries; the preloaded one comes before it here.
  const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
  const QString asan = QStringLiteral("ASAN_OPTIONS=") + asanOptions + (asanOptions.isEmpty() ? "" : ":") +
                       QStringLiteral("verify_asan_link_order=0");
  Program first(x, bundle.program(), {}, {}, {}, {noSpace, asan, QStringLiteral("XDG_RUNTIME_DIR=")});
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";
  ASSERT_FALSE(QFileInfo::exists(supportFolder(first.home()) + QStringLiteral("/running.lock")));
  expectHandOver(x, bundle, *window, sameHome(first) << noSpace << asan << QStringLiteral("XDG_RUNTIME_DIR="));
  x.requestClose(*window);
  EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
