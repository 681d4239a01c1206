// The standard per-user folders of the platform.
//
// Application support is the roaming application-data folder on Windows
// and $XDG_DATA_HOME (else ~/.local/share) on Linux, then the company and
// the product name of the host's version block.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

class AppFolders {
 public:
  // The temporary folder.
  static QString temporary();
  // The application-support folder, made when missing. Throws
  // std::runtime_error when it cannot be made.
  static QString applicationSupport();
  // The same path, without making it.
  static QString applicationSupportPath();
  // The user's Documents folder (the home folder when the desktop names none).
  static QString documents();
  // The desktop's Pictures folder when it names one (it may not exist).
  static std::optional<QString> picturesKnownFolder();
  // The user profile: USERPROFILE on Windows, HOME on Linux, when set and not empty.
  static std::optional<QString> userProfile();
  // The Pictures folder: the known folder when it exists, else "Pictures"
  // in the user profile when that exists, else Documents.
  static QString pictures();
  // Whether the file at `path` lies in the user's own folders (the home
  // folder and the desktop's standard folders), in the program's own
  // (application support, the temporary folder) or in one of `more` (the
  // roll's own folders). Links are followed first: a link in the home
  // folder to a file elsewhere does not count. Reads the disk.
  static bool holdsOwnFile(const QString& path, const QStringList& more = {});
  // The same question for many files: the folders, found once (canonical,
  // never the root), then each file against them.
  static QStringList ownFolders(const QStringList& more = {});
  static bool liesInAny(const QString& path, const QStringList& roots);
  // Whether `path` (a file that need not exist yet) lies at any depth in
  // the temporary folder, links followed. Reads the disk.
  static bool inTemporary(const QString& path);
  // Joins with the platform's separator.
  static QString join(const QString& folder, const QString& name);
};

}  // namespace kelvo
