// The head of a burst archive: a magic line, the codec and length of a
// compressed JSON index, the index, then the MP4 video of the shots up to
// the end of the file.
//
//   offset 0   12 bytes  "RUZODIREZA1" and a line feed
//   offset 12   1 byte   codec of the index: 1 zstd, anything else gzip
//   offset 13   4 bytes  N, the index's length, unsigned little-endian
//   offset 17   N bytes  the compressed index
//   offset 17+N          the video
//
// Archives come from outside: the index length is checked against the
// file's size and a cap before anything is read, and decompression stops at
// a cap of its own.
#pragma once

#include "json_files.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kelvo {

class ZstdService;

inline constexpr std::int64_t kBurstHeaderSize = 17;
// The largest index accepted, compressed and decompressed: room for tens
// of thousands of shots, while the parsed JSON stays within a few hundred
// megabytes whatever the text holds.
inline constexpr std::int64_t kBurstIndexLimit = 4LL * 1024 * 1024;
inline constexpr std::int64_t kBurstIndexTextLimit = 4LL * 1024 * 1024;

struct BurstIndex {
  // Where the video starts; nothing when the file is not a readable archive.
  std::optional<std::int64_t> videoOffset;
  // The index object; nothing when the file is not readable or the index is
  // JSON of another kind than an object.
  std::optional<Json> index;
};

// Reads the head and the index of the archive at `path`. Blocking: run it on
// a worker. Never fails: a file too short for the head, another magic or a
// zstd index that gives nothing answer an empty BurstIndex quietly; every
// other fault is written to the debug log as "burst index: " and the error.
// With no zstd service a zstd index is such a fault.
BurstIndex readBurstIndex(const QString& path, const ZstdService* zstd);

}  // namespace kelvo
