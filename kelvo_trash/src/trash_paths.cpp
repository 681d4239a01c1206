/*
 * Works out path texts and moves, copies and deletes items on the disk. relocate ties the disk
 * part together: it tries a rename, and where that fails it has copyItem fill a ".part" twin,
 * renames the twin into place, flushes the folder and calls removeItem on the original. entity is
 * the shared look at what lies at a path. Failures travel as TrashFileError, except in removeItem,
 * which answers false.
 */
#include "trash_paths.h"

#include "disk_flush.h"
#include "file_names.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvo {
namespace fs = std::filesystem;
namespace {

// Names cross to the standard library as wide text on Windows and in Qt's file name encoding
// elsewhere. qPath is the way back and must use the same encoding, or copyItem would not find the
// children it lists.
fs::path fsPath(const QString& path) {
#if defined(Q_OS_WIN)
  return fs::path(path.toStdWString());
#else
  return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString qPath(const fs::path& path) {
#if defined(Q_OS_WIN)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// "C:\Bin\" becomes "C:/Bin", or "c:/bin" when case is folded. A bare "/" becomes empty text.
QString normalised(QString path, bool foldCase) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  return foldCase ? path.toLower() : path;
}

qsizetype lastSeparator(const QString& path) {
  return qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// The name's stem and its extension from its last dot on (when the dot is
// not its first character).
std::pair<QString, QString> splitName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot starts no extension: ".profile" is all stem, while "a.tar.gz" splits into
  // "a.tar" and ".gz".
  if (dot < 1) return {name, QString()};
  return {name.left(dot), name.mid(dot)};
}

const QString kPart = QStringLiteral(".part");

// Where a copy across drives is written until it is whole: beside `to`,
// under its name and ".part", the name cut where that would be too long.
QString partTwinOf(const QString& to) {
  const QString name = TrashPaths::nameOf(to);
  if (fileNameLength(name + kPart) <= kLongestFileName) return to + kPart;
  const auto [stem, extension] = splitName(name);
  // The name is fitted to the limit less the suffix, so that it still fits once the suffix is
  // added. Staying in the folder of `to` lets relocate finish with a rename inside one folder.
  return TrashPaths::join(TrashPaths::folderOf(to),
                          fittedName(stem, QString(), extension, kLongestFileName - fileNameLength(kPart)) + kPart);
}

[[noreturn]] void fail(const std::error_code& error, const QString& path) {
  throw TrashFileError(QString::fromLocal8Bit(error.message()), path);
}

void copyFileChecked(const fs::path& from, const fs::path& to, const QString& path) {
  std::error_code error;
  // With no copy option set, a file already at the target is an error and is not overwritten.
  fs::copy_file(from, to, fs::copy_options::none, error);
  if (error) fail(error, path);
  const auto expected = fs::file_size(from, error);
  if (error) fail(error, path);
  const auto copied = fs::file_size(to, error);
  if (error) fail(error, path);
  // Only the sizes are compared, not the contents.
  if (copied != expected) throw TrashFileError(QStringLiteral("The copy is incomplete"), path);
  if (!flushFile(qPath(to))) throw TrashFileError(QStringLiteral("The copy could not be written to the disk"), path);
}

}  // namespace

QString TrashPaths::join(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QDir::separator() + name;
}

QString TrashPaths::nameOf(const QString& path) {
  const QStringList segments = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
  for (auto segment = segments.crbegin(); segment != segments.crend(); ++segment) {
    if (!segment->isEmpty()) return *segment;
  }
  return path;
}

QString TrashPaths::folderOf(const QString& path) {
  const qsizetype at = lastSeparator(path);
  return at < 0 ? QString() : path.left(at);
}

QString TrashPaths::comparable(const QString& path) { return normalised(path, true); }

bool TrashPaths::inside(const QString& path, const QString& folder) {
  const QString p = comparable(path);
  const QString f = comparable(folder);
  // The added slash keeps a neighbour out: "/bin2/a" starts with "/bin" but not with "/bin/".
  return p == f || p.startsWith(f + QLatin1Char('/'));
}

bool TrashPaths::directlyIn(const QString& path, const QString& folder) {
#if defined(Q_OS_WIN)
  constexpr bool foldCase = true;
#else
  constexpr bool foldCase = false;
#endif
  const QString p = normalised(path, foldCase);
  const qsizetype at = p.lastIndexOf(QLatin1Char('/'));
  if (at < 0) return false;
  const QString name = p.mid(at + 1);
  // Without this test "/bin/.." would pass as an item of "/bin", since the text before its last
  // slash is the folder.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return p.left(at) == normalised(folder, foldCase);
}

std::optional<TrashPaths::Kind> TrashPaths::entity(const QString& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(fsPath(path), error);
  // A missing path can set the error as well, so the type is asked first; otherwise an absent item
  // would throw instead of answering nothing.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) fail(error, path);
  return status.type() == fs::file_type::directory ? Kind::folder : Kind::file;
}

// Stamp 5 and "a.txt" give "5_a.txt", the form that stampedName in the index code takes apart
// again.
QString TrashPaths::binName(std::int64_t stamp, const QString& name) {
  const QString prefix = QString::number(stamp) + QLatin1Char('_');
  const auto [stem, extension] = splitName(name);
  // Room is left for the ".part" of a copy across drives.
  const qsizetype room = kLongestFileName - fileNameLength(kPart) - fileNameLength(prefix);
  return prefix + fittedName(stem, QString(), extension, room);
}

// When "a.txt" is taken, "a (2).txt" is tried, then "a (3).txt". The answer is not reserved, so
// something can appear there before it is used; relocate looks at its target again.
QString TrashPaths::freeName(const QString& folder, const QString& name) {
  QString candidate = join(folder, name);
  if (!entity(candidate)) return candidate;
  const auto [stem, extension] = splitName(name);
  for (qint64 n = 2;; ++n) {
    // A name at the longest gives up the end of its stem to the number.
    const QString marker = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    candidate = join(folder, fittedName(stem, marker, extension, kLongestFileName));
    if (!entity(candidate)) return candidate;
  }
}

void TrashPaths::copyItem(const QString& from, const QString& to) {
  const fs::path source = fsPath(from);
  const fs::path target = fsPath(to);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(source, error);
  if (error) fail(error, from);
  switch (status.type()) {
    case fs::file_type::directory: {
      fs::create_directories(target, error);
      if (error) fail(error, to);
      for (fs::directory_iterator child(source, error), end; child != end; child.increment(error)) {
        if (error) break;
        const QString childPath = qPath(child->path());
        // A child that fails throws through all the levels above it, up to relocate, which then
        // removes the whole twin.
        copyItem(childPath, join(to, nameOf(childPath)));
      }
      // A listing that fails midway also ends the loop. Without this check a folder copied in part
      // would pass as whole, and relocate would go on to delete the original.
      if (error) fail(error, from);
      if (!flushFolder(to)) throw TrashFileError(QStringLiteral("The copy could not be written to the disk"), to);
      return;
    }
    case fs::file_type::symlink:
      fs::copy_symlink(source, target, error);
      if (error) fail(error, to);
      return;
    case fs::file_type::regular:
      copyFileChecked(source, target, from);
      return;
    // Neither a folder, a link nor a regular file, such as a pipe or a socket.
    default:
      throw TrashFileError(QStringLiteral("It cannot be copied"), from);
  }
}

bool TrashPaths::removeItem(const QString& path) {
  try {
    const auto kind = entity(path);
    if (!kind) return true;
    std::error_code error;
    if (*kind == Kind::folder) {
      fs::remove_all(fsPath(path), error);
    } else {
      fs::remove(fsPath(path), error);
    }
    // The answer comes from looking again, not from the error of the deletion, so an item that is
    // gone by now counts as removed whoever removed it.
    return !entity(path);
  } catch (const TrashFileError&) {
    return false;
  }
}

void TrashPaths::relocate(const QString& from, const QString& to) {
  // The kind is kept from the start because the choice of whether to take the copy back comes
  // after the deletion was tried.
  const auto kind = entity(from);
  if (!kind) throw TrashFileError(QStringLiteral("It is gone"), from);
  // On POSIX systems a rename replaces an existing file without an error, so the target has to be
  // looked at first.
  if (entity(to)) throw TrashFileError(QStringLiteral("Something is already there"), to);
  std::error_code error;
  fs::create_directories(fsPath(folderOf(to)), error);
  if (error) fail(error, folderOf(to));

  fs::rename(fsPath(from), fsPath(to), error);
  if (!error) return;

  // Another drive, or a rename the system refuses: copy, check, delete.
  const QString part = partTwinOf(to);
  // This check stays outside the try block: the handler deletes the twin, and would otherwise
  // delete something that this call did not make.
  if (entity(part)) throw TrashFileError(QStringLiteral("Something is already there"), part);
  try {
    copyItem(from, part);
    fs::rename(fsPath(part), fsPath(to), error);
    if (error) fail(error, to);
  } catch (...) {
    removeItem(part);
    throw;
  }
  // The original goes only once the copy's name is on the disk too.
  if (!flushFolderOf(to)) {
    // The original has not been touched yet, so dropping the copy restores the state before the
    // move.
    removeItem(to);
    throw TrashFileError(QStringLiteral("The copy could not be written to the disk"), to);
  }
  if (removeItem(from)) return;
  // A file that could not be deleted is whole where it was: take the copy
  // back. A folder may be partly deleted, so its complete copy stays.
  if (*kind == Kind::file) removeItem(to);
  // Both kinds end in this error, so a caller can get a failure while a folder's complete copy
  // lies at `to`.
  throw TrashFileError(QStringLiteral("The original could not be deleted"), from);
}

}  // namespace kelvo
