// A program that does one change of the camera roll and kills itself with
// SIGKILL at a named file step, as a power cut or a kill would stop it
// there; the killed-steps test then starts again on what it left.
//
//   file_steps_helper <preferences> <bin folder> <step> replace <item path> <edited file> <mime> [<editor's draft kind>]
//   file_steps_helper <preferences> <bin folder> <step> record <clip> <started at, ISO-8601>
//   file_steps_helper <preferences> <bin folder> <step> rename <item path> <new name>
//   file_steps_helper <preferences> <bin folder> <step> putback <item path>   (trashed first)
//   file_steps_helper <preferences> <bin folder> <step> trash <item path>
//   file_steps_helper <preferences> <bin folder> <step> restore <path it was trashed from>
//   file_steps_helper <preferences> <bin folder> none soundwork <sound path>
//     prints {"folder": the sound editor's working folder of the sound,
//             "source": the mark its draft keeps of the file as it is}
//
// The step "bin: listing" is the write of the bin's index: the file lies in
// the bin and no entry names it yet.
//
// Exit 0: done without reaching the step; 3: the change failed.
#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/file_steps.h"
#include "services/recording_folder.h"
#include "services/sound_edit_work.h"

#include "background.h"
#include "draft_source.h"
#include "preferences.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

using namespace kelvo;

QCoro::Task<void> change(QStringList args, int* exitCode) {
  if (args[4] == QStringLiteral("soundwork")) {
    Json facts = {{"folder", soundEditFolderOf(args[5]).toStdString()}};
    if (const std::optional<DraftSource> mark = DraftSource::of(args[5])) mark->putInto(facts);
    std::printf("%s\n", facts.dump().c_str());
    QCoreApplication::quit();
    co_return;
  }
  try {
    Preferences store(args[1]);
    CameraSettings settings(store);
    CameraRoll roll(store, settings, args[2]);
    auto loading = roll.load();
    co_await std::move(loading);
    std::optional<CameraItem> item;
    for (const CameraItem& listed : *roll.items())
      if (listed.path() == args[5]) item = listed;
    const bool listedFirst = args[4] != QStringLiteral("record") && args[4] != QStringLiteral("restore");
    if (listedFirst && !item) throw std::runtime_error("the item is not listed");
    if (args[4] == QStringLiteral("replace")) {
      auto replacing = roll.replace(*item, args[6], args[7], args.value(8));
      (void)co_await std::move(replacing);
    } else if (args[4] == QStringLiteral("trash")) {
      if (args[3] == QStringLiteral("bin: listing"))
        roll.bin().setIndexWriterForTesting([](const QString&, const QByteArray&) { ::kill(::getpid(), SIGKILL); });
      auto trashing = roll.trash(*item);
      if (!co_await std::move(trashing)) throw std::runtime_error("the item was not trashed");
    } else if (args[4] == QStringLiteral("restore")) {
      auto listing = roll.bin().all();
      const std::vector<TrashEntry> binned = co_await std::move(listing);
      std::optional<TrashEntry> entry;
      for (const TrashEntry& each : binned)
        if (each.from() == args[5] && !entry) entry = each;
      if (!entry) throw std::runtime_error("nothing was trashed from there");
      auto restoring = roll.restore(*entry);
      const std::optional<CameraItem> back = co_await std::move(restoring);
      if (!back) throw std::runtime_error("nothing came back");
    } else if (args[4] == QStringLiteral("rename")) {
      auto renaming = roll.rename(*item, args[6]);
      (void)co_await std::move(renaming);
    } else if (args[4] == QStringLiteral("putback")) {
      auto trashing = roll.trash(*item);
      const std::optional<TrashEntry> entry = co_await std::move(trashing);
      if (!entry) throw std::runtime_error("the item was not trashed");
      auto restoring = roll.restore(*entry);
      (void)co_await std::move(restoring);
    } else {
      auto making = RecordingFolder::make(QDateTime::fromString(args[6], Qt::ISODateWithMs));
      const QString piece = co_await std::move(making);
      if (!QFile::copy(args[5], piece)) throw std::runtime_error("could not write the recording");
      auto filing = RecordingFolder::fileIn(roll, piece, QStringLiteral("video/mp4"));
      (void)co_await std::move(filing);
    }
    auto idling = roll.idle();
    co_await std::move(idling);
    auto flushing = store.flush();
    co_await std::move(flushing);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    *exitCode = 3;
  }
  QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Named as the test programs are, so the folders are theirs.
  QApplication::setOrganizationName(QStringLiteral("Kelvo Norra"));
  QApplication::setApplicationName(QStringLiteral("Kelvo Norra Camera"));
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 6) return 2;
  static const std::string stop = args[3].toStdString();
  FileSteps::setHookForTesting([](const char* step) {
    if (stop == step) ::kill(::getpid(), SIGKILL);
  });
  int exitCode = 0;
  QTimer::singleShot(0, [&] { startLogged(change(args, &exitCode), "file steps helper"); });
  application.exec();
  return exitCode;
}
