// Two starts on one home: the second hands over to the running copy and
// ends, touching none of its files; a copy killed with its lock held never
// stops the next start.
#include "bundle_copy.h"
#include "program.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>

namespace kelvo::testing {
namespace {

QString supportFolder(const QString& home) {
  return home + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera");
}

// The settings of a later start on the same home as `first`.
QStringList sameHome(const Program& first) {
  const QString home = first.home();
  return {QStringLiteral("HOME=") + home, QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
          QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
          QStringLiteral("KELVO_PROBE_OUT=") + home + QStringLiteral("/probe.json"),
          QStringLiteral("TMPDIR=") + home + QStringLiteral("/tmp")};
}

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

TEST(Bundle, ASecondStartBringsTheRunningWindowForwardTouchesNoFileAndEndsWithZero) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program first(x, bundle.program(), {}, {}, storeUsersFiles);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";
  const QString support = supportFolder(first.home());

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
    // What the running copy writes on its own as its window goes away is
    // written before it is held still: whatever changes from then on, the
    // second start changed.
    (void)settledFiles(support);
    {
      const HeldStill held(first);
      const Files before = filesOf(support);
      ASSERT_TRUE(before.count(QStringLiteral("preferences.json")));
      ASSERT_TRUE(before.count(QStringLiteral("drafts/draft.json")));
      ASSERT_TRUE(before.count(QStringLiteral("photo_search/index.db")));

      Program second(x, bundle.program(), {}, {}, {}, sameHome(first));
      EXPECT_EQ(second.exitCode(8000), 0) << "the second start did not end with 0";
      EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the second start showed a window";
      const Files after = filesOf(support);
      for (const auto& [name, bytes] : after) {
        const auto was = before.find(name);
        EXPECT_TRUE(was != before.end() && was->second == bytes) << name.toStdString() << " changed";
      }
      EXPECT_EQ(after.size(), before.size()) << "the second start added or removed a stored file";
    }
    // Going on, the running copy reads the request that waited for it.
    // (Without a window manager here, the request to make it active that
    // follows is Qt's to make and the desktop's to grant.)
    EXPECT_TRUE(waitUntil(cameBack, std::chrono::seconds(5))) << "the running window did not come forward";
  }
  x.requestClose(*window);
  EXPECT_EQ(first.exitCode(), 0);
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
  std::optional<xcb_window_t> window;
  const bool shown = waitUntil(
      [&] {
        for (const xcb_window_t w : x.mappedWindows(kTitle))
          if (x.viewable(w)) window = w;
        return window.has_value();
      },
      std::chrono::seconds(15));
  ASSERT_TRUE(shown) << "the start after the killed copy showed no window";
  // It holds the folder now: a further start hands over to it.
  Program further(x, bundle.program(), {}, {}, {}, sameHome(killed));
  EXPECT_EQ(further.exitCode(8000), 0) << "the further start did not hand over";
  EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the further start showed a window";
  x.requestClose(*window);
  EXPECT_EQ(next.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
