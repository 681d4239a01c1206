/*
 * Resolves per-user folders from the environment, Qt's standard paths and the temporary path, and
 * tests whether a file lies beneath them. The path getters build on one another, down to the
 * fallbacks in pictures(). The containment tests compare text prefixes, so both sides must first
 * be canonical, and each root must end with a slash. ownFolders() prepares such roots once, and
 * liesInAny() then checks each file against them.
 */
#include "app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace kelvo {
namespace {

// The result becomes a folder name in applicationSupportPath(), so a call made before the
// application sets its name gives a different path from one made after.
QString companyName() {
  const QString name = QCoreApplication::organizationName();
  return name.isEmpty() ? QStringLiteral("Kelvo Norra") : name;
}

QString productName() {
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Kelvo Norra Camera") : name;
}

QString environment(const char* name) { return qEnvironmentVariable(name); }

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Whether the canonical `file` lies at any depth in the canonical `root`
// (which ends with a separator).
bool within(const QString& file, const QString& root) {
#if defined(Q_OS_WIN)
  return file.startsWith(root, Qt::CaseInsensitive);
#else
  // The closing separator of the root matters: "/home/ann/" takes in "/home/ann/a.jpg" but not
  // "/home/anna/a.jpg".
  return file.startsWith(root);
#endif
}

}  // namespace

QString AppFolders::join(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator())) return folder + name;
  return folder + QDir::separator() + name;
}

QString AppFolders::temporary() { return QDir::tempPath(); }

QString AppFolders::applicationSupportPath() {
#if defined(Q_OS_WIN)
  const QString base = environment("APPDATA");
#else
  QString base = environment("XDG_DATA_HOME");
  // A relative value is ignored like an unset one, since it would depend on the working directory.
  // With home "/home/ann" the base is then "/home/ann/.local/share".
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
#endif
  return QDir::toNativeSeparators(join(join(base, companyName()), productName()));
}

QString AppFolders::applicationSupport() {
  const QString path = applicationSupportPath();
  // mkpath() makes missing parents too and succeeds when the folder is already there.
  if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
    throw std::runtime_error(("cannot make the application-support folder " + path).toStdString());
  }
  return path;
}

QString AppFolders::documents() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return path.isEmpty() ? QDir::homePath() : QDir::toNativeSeparators(path);
}

std::optional<QString> AppFolders::picturesKnownFolder() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (path.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(path);
}

std::optional<QString> AppFolders::userProfile() {
#if defined(Q_OS_WIN)
  const QString profile = environment("USERPROFILE");
#else
  const QString profile = environment("HOME");
#endif
  if (profile.isEmpty()) return std::nullopt;
  return profile;
}

bool AppFolders::holdsOwnFile(const QString& path, const QStringList& more) {
  return liesInAny(path, ownFolders(more));
}

bool AppFolders::liesInAny(const QString& path, const QStringList& roots) {
  const QString file = QFileInfo(path).canonicalFilePath();
  // A file that does not exist has no canonical path and so lies in no root.
  if (file.isEmpty()) return false;
  return std::any_of(roots.cbegin(), roots.cend(), [&file](const QString& root) { return within(file, root); });
}

bool AppFolders::inTemporary(const QString& path) {
  QString root = QFileInfo(temporary()).canonicalFilePath();
  // With the file system's root as the temporary folder, every path would match.
  if (root.isEmpty() || QDir(root).isRoot()) return false;
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  const QFileInfo file(path);
  QString where = file.canonicalFilePath();
  if (where.isEmpty()) {
    // Not there yet: where its folder is.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // Only the last part of the path may be missing; without an existing parent folder the answer
    // is false.
    if (folder.isEmpty()) return false;
    where = folder + QLatin1Char('/') + file.fileName();
  }
  return within(where, root);
}

QStringList AppFolders::ownFolders(const QStringList& more) {
  QStringList folders = more;
  // The support path is taken without making the folder, so asking about a file creates nothing.
  folders << QDir::homePath() << temporary() << applicationSupportPath();
  if (const std::optional<QString> profile = userProfile()) folders << *profile;
  for (const auto kind : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                          QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation,
                          QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation}) {
    folders << QStandardPaths::standardLocations(kind);
  }
  QStringList roots;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    QString root = QFileInfo(folder).canonicalFilePath();
    // A home of "/" (no home at all) would take in every file.
    if (root.isEmpty() || QDir(root).isRoot()) continue;
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    // The home folder and the profile are often the same place; after links are resolved it is
    // kept once.
    if (!roots.contains(root)) roots << root;
  }
  return roots;
}

QString AppFolders::pictures() {
  // A named folder that is not on the disk is passed over, so the later choices get their turn.
  if (auto known = picturesKnownFolder(); known && isFolder(*known)) return *known;
  if (auto profile = userProfile()) {
    const QString inProfile = join(*profile, QStringLiteral("Pictures"));
    if (isFolder(inProfile)) return inProfile;
  }
  return documents();
}

}  // namespace kelvo
