// The path operations the trash bin is built on. The pure ones work on
// texts with either separator; the others touch the disk, block, and are
// meant for a worker thread. Links are never followed.
#pragma once

#include "kelvo/engine/sentence_error.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kelvo {

// A failure of the file system: a message for the user and the path it
// concerns.
class TrashFileError : public SentenceError {
 public:
  TrashFileError(const QString& message, const QString& path)
      : SentenceError(message, (message + QStringLiteral(": ") + path).toStdString()), path_(path) {}
  const QString& path() const noexcept { return path_; }

 private:
  QString path_;
};

class TrashPaths {
 public:
  TrashPaths() = delete;

  enum class Kind { file, folder };

  // `folder` + `name` when `folder` ends with a separator, else joined with
  // the platform's separator.
  static QString join(const QString& folder, const QString& name);
  // The last non-empty segment of `path`; `path` itself when it has none.
  static QString nameOf(const QString& path);
  // The text before the last separator ("" when there is none).
  static QString folderOf(const QString& path);
  // `path` as `inside` compares it: slashes only, none at the end, lower case.
  static QString comparable(const QString& path);
  // Whether `path` is `folder` or lies under it, ignoring case, the kind of
  // separator and separators at the end.
  static bool inside(const QString& path, const QString& folder);
  // Whether `path` names an entry directly in `folder` (not `folder`
  // itself, no "." or ".." segment); case counts where the platform's does.
  static bool directlyIn(const QString& path, const QString& folder);

  // What is at `path`, links not followed: a folder, a file (anything else,
  // links included), or nothing. Throws TrashFileError when it cannot tell.
  static std::optional<Kind> entity(const QString& path);
  // The name of an item in its bin: `stamp`, "_" and the item's `name`,
  // whose stem is cut where the whole would pass the longest file name
  // (less room for a copy's ".part"), so that any name goes into the bin.
  static QString binName(std::int64_t stamp, const QString& name);
  // A path in `folder` where nothing is: `name`, else "stem (2).ext", ...,
  // the stem cut where the number would make the name too long.
  static QString freeName(const QString& folder, const QString& name);
  // Moves the object at `from` to `to`, making the folders above `to`.
  // Never replaces anything at `to`. When renaming fails (another drive)
  // it copies to a ".part" twin (its name cut to fit where need be), checks every file's size, renames the copy
  // into place and deletes the original; a failed copy is removed again,
  // so nothing is left half-copied. Only when the original is a folder that
  // could not be deleted whole does the complete copy stay at `to`.
  static void relocate(const QString& from, const QString& to);
  // Copies a file, link or folder (recursively) to `to`, checking sizes.
  static void copyItem(const QString& from, const QString& to);
  // Deletes the object at `path` (a folder with its contents); answers
  // whether nothing is left there. Never throws.
  static bool removeItem(const QString& path);
};

}  // namespace kelvo
