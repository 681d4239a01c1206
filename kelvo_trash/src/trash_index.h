// The index of one bin: "index.json" in the bin folder, a JSON array of its
// entries, oldest first. Everything here blocks: call it on a worker.
//
// The index is the only record of where trashed items came from, so it is
// never replaced by a shorter list by accident. An index that cannot be
// used whole (unreadable, not JSON, not an array, elements that do not read
// as entries of this bin) is set aside under a name of its own and rebuilt
// from what did read plus the bin's stamped items that no entry lists.
// Stamped items that no entry lists (left by a crash between a move and the
// index write) are listed again as well.
#pragma once

#include "trash_entry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo {

// Writes the bytes of a whole index to its path (through a temporary file
// and a rename). Throws on failure.
using IndexWriter = std::function<void(const QString& path, const QByteArray& bytes)>;
void writeIndexFileAtomic(const QString& path, const QByteArray& bytes);

struct IndexRead {
  enum class State { missing, intact, damaged };
  State state = State::missing;
  std::vector<TrashEntry> entries;  // the usable entries, in file order
  QStringList problems;             // why it is damaged
  bool outOfReach = false;          // there, but it could not be opened: never set aside
};

// The path of the index of `bin`.
QString indexPathOf(const QString& bin);

// Reads the index of `bin` without changing anything.
IndexRead readIndex(const QString& bin);

// The stamped items directly in `bin` ("<microseconds>_<name>", not a
// ".part" copy) that no entry of `listed` names, as entries, oldest first.
// Their origin is unknown (an empty "from"): the bin's owner says where
// they go back.
std::vector<TrashEntry> unlistedItems(const QString& bin, const std::vector<TrashEntry>& listed);

// Makes the bin folder and writes its whole index. Throws on failure.
void writeIndex(const QString& bin, const std::vector<TrashEntry>& entries, const IndexWriter& writer);

// The entries of `bin`, mended as the file comment says and written back
// when mended; `now` names a set-aside index. Throws TrashFileError when a
// damaged index cannot be set aside or the index cannot be opened, and the writer's error when the
// mended index cannot be written.
std::vector<TrashEntry> loadBin(const QString& bin, std::int64_t now, const IndexWriter& writer);

// The copies of damaged indexes that loadBin set aside since the last
// call, oldest first: each is answered once. Any thread.
QStringList takeSetAsideIndexes();

// The indexes that loadBin found there but could not open (no permission)
// since the last call: each is answered once a run, and left as it is.
// Any thread.
QStringList takeUnreadableIndexes();

// What loadBin would answer, writing nothing.
std::vector<TrashEntry> peekBin(const QString& bin);

}  // namespace kelvo
