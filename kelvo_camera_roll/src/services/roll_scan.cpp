/*
 * Sorts the roll's listed items by whether their file is there and may be shown, then gathers the
 * media files the list does not name yet. The folder and flag pairs that foldersToList builds have
 * the form the scan takes. One set of path keys joins the two passes: the listed items fill it
 * first, so a file already listed does not come up as new.
 */
#include "services/roll_scan.h"

#include "services/camera_folder.h"
#include "services/roll_files.h"

#include "app_folders.h"
#include "debug_log.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <set>

namespace kelvo {
namespace {

constexpr char kArea[] = "camera roll";

// Whether a stored item's file lies where the roll's files may: the user's
// own folders, the program's, or the roll's folders. One that does not
// (a roll naming a system file) is never shown or opened, but stays stored.
bool inOwnPlace(const QString& path, const QStringList& own) {
  if (AppFolders::liesInAny(path, own)) return true;
  // Shared by all calls in the process, hence the lock; a refused path is logged once, however
  // many scans meet it.
  static QMutex lock;
  static QSet<QString> told;
  QMutexLocker guard(&lock);
  if (!told.contains(path)) {
    told.insert(path);
    debugLog(kArea, QStringLiteral("not shown %1: it lies outside the user's and the roll's folders").arg(path));
  }
  return false;
}

}  // namespace

RollScan RollScan::of(std::vector<CameraItem> listed, std::size_t shownBefore,
                      std::vector<std::pair<QString, bool>> folders, const QStringList& rollFolders) {
  RollScan scan;
  std::set<QString> known;
  const QStringList own = AppFolders::ownFolders(rollFolders);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    CameraItem& item = listed[i];
    known.insert(CameraFolder::pathKey(item.path()));
    RollFiles::Presence presence = RollFiles::presence(item.path());
    if (presence == RollFiles::Presence::present && !inOwnPlace(item.path(), own))
      presence = RollFiles::Presence::unreachable;
    switch (presence) {
      case RollFiles::Presence::present:
        // With shownBefore 3, a present item at index 3 is a change, and so is an unreachable one
        // at index 1; an unreachable one at index 4 was hidden already and changes nothing.
        if (i >= shownBefore) scan.changed = true;  // its folder came back
        scan.shown.push_back(std::move(item));
        break;
      case RollFiles::Presence::unreachable:
        if (i < shownBefore) scan.changed = true;
        scan.unreachable.push_back(std::move(item));
        break;
      case RollFiles::Presence::gone:
        scan.changed = true;
        break;
    }
  }
  for (const auto& [folder, everyFile] : folders) {
    for (CameraItem& file : CameraFolder::list(folder)) {
      if (!everyFile && !file.name().startsWith(QStringLiteral("Kelvo "))) continue;
      // The insert also records the new file, so folders that overlap give it once.
      if (!known.insert(CameraFolder::pathKey(file.path())).second) continue;
      scan.found.push_back(std::move(file));
    }
  }
  if (!scan.found.empty()) scan.changed = true;
  return scan;
}

std::vector<std::pair<QString, bool>> RollScan::foldersToList(const QString& camera, const QString& sound,
                                                             const QStringList& set) {
  std::vector<std::pair<QString, bool>> folders{{camera, true}};
  const auto add = [&folders](const QString& folder, bool everyFile) {
    if (folder.isEmpty()) return;
    const bool taken = std::any_of(folders.begin(), folders.end(),
                                   [&folder](const auto& other) { return CameraFolder::samePath(other.first, folder); });
    if (!taken && QFileInfo(folder).isDir()) folders.emplace_back(folder, everyFile);
  };
  // The sound folder goes in before the set folders: should it be among them too, the first entry
  // stays and keeps its true flag.
  add(sound, true);
  for (const QString& folder : set) add(folder, false);
  return folders;
}

}  // namespace kelvo
