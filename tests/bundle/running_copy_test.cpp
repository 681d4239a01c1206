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
          QStringLiteral("KELVO_PROBE_OUT=") + home + QStringLiteral("/probe.json")};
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

TEST(Bundle, ASecondStartBringsTheRunningWindowForwardTouchesNoFileAndEndsWithZero) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  Program first(x, bundle.program(), {}, {}, storeUsersFiles);
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "the first start showed no window";
  const QString support = supportFolder(first.home());
  const Files before = settledFiles(support);
  ASSERT_TRUE(before.count(QStringLiteral("preferences.json")));
  ASSERT_TRUE(before.count(QStringLiteral("drafts/draft.json")));
  ASSERT_TRUE(before.count(QStringLiteral("photo_search/index.db")));

  // The window sent away as a user does, and what shows it came back.
  struct Away {
    const char* name;
    std::function<std::function<bool()>()> send;
  };
  const Away cases[] = {
      {"under another window",
       [&] {
         const xcb_window_t other = x.cover(*window);
         return [&x, other, w = *window] { return x.stackedAbove(w, other); };
       }},
      {"minimised",
       [&] {
         x.iconify(*window);
         return [&x, w = *window] { return x.viewable(w); };
       }},
  };
  for (const Away& away : cases) {
    SCOPED_TRACE(away.name);
    const std::function<bool()> cameBack = away.send();
    ASSERT_FALSE(cameBack());
    ASSERT_TRUE(waitUntil([&] { return x.focused() != *window; }, std::chrono::seconds(5)));
    QThread::msleep(500);  // the running copy hears where its window went

    Program second(x, bundle.program(), {}, {}, {}, sameHome(first));
    EXPECT_EQ(second.exitCode(8000), 0) << "the second start did not end with 0";
    const bool forward = waitUntil([&] { return cameBack() && x.focused() == *window; }, std::chrono::seconds(5));
    EXPECT_TRUE(forward) << "the running window did not come forward";
    EXPECT_EQ(x.mappedWindows(kTitle), std::vector<xcb_window_t>{*window}) << "the second start showed a window";
    EXPECT_TRUE(filesOf(support) == before) << "the second start changed a stored file";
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
