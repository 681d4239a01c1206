// The file work of the camera roll, blocking, for worker threads: copying a
// file in so that the copy is whole before it carries its name, renaming
// within a folder without replacing anything, and telling a missing file
// from an unreachable folder.
#pragma once

#include <QString>

#include <functional>

namespace kelvo {

class RollFiles {
 public:
  RollFiles() = delete;

  // What lies at an item's path.
  enum class Presence { present, gone, unreachable };
  // present: a file is there; gone: its folder is there and the file is
  // not; unreachable: its folder itself is missing (an unplugged drive).
  static Presence presence(const QString& path);

  // Copies `from` into `folder` under the name `target(folder)` answers
  // (asked again should the name be taken meanwhile): written to a ".part"
  // twin (locked while it is written, see removeLeftoverParts), flushed to
  // the disk, then renamed onto a name nothing holds.
  // Answers the path. Throws CameraRollError; no partial copy is left.
  static QString copyIn(const QString& from, const std::function<QString()>& target);

  // Deletes the ".part" files of the program's dated names in `folder`
  // that a copy cut off midway (a kill, a power cut) left behind; one still
  // being written is left alone. Answers how many went.
  static int removeLeftoverParts(const QString& folder);

  // Renames `from` to `to` in the same folder, never replacing a file.
  // Throws CameraRollError with the reason.
  static void renameFile(const QString& from, const QString& to);
};

}  // namespace kelvo
