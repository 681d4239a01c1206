// Flushing what was written to the disk itself, so that it survives a power
// cut: a file's bytes, and a folder's entries (a new name, a rename).
#pragma once

#include <QString>

#include <functional>

namespace kelvo {

// Flushes the open file `handle` (a descriptor). Answers whether it worked.
bool flushHandle(int handle);

// Opens the file at `path` and flushes its bytes. Answers whether it worked.
bool flushFile(const QString& path);

// Flushes the entries of `folder` (what was made, renamed or deleted in it).
// Answers whether it worked (always on systems without folder flushes).
bool flushFolder(const QString& folder);

// Flushes the folder that holds `path`, so that its entry is on the disk.
// Answers whether it worked (always on systems without folder flushes).
bool flushFolderOf(const QString& path);

// Tests put a flush of their own in place of the file flush (given the
// open descriptor); an empty one restores the real flush.
using FileFlush = std::function<bool(int handle)>;
void setFileFlushForTesting(FileFlush flush);

// Tests put a flush of their own in place of the folder flush (given the
// folder's path); an empty one restores the real flush.
using FolderFlush = std::function<bool(const QString& folder)>;
void setFolderFlushForTesting(FolderFlush flush);

}  // namespace kelvo
