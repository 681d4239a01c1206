// Burst archives written by the tests themselves: zstd and gzip indexes
// around real MP4 clips made with FFmpeg, in the bursts folder of the test
// program's temporary home, with a real zstd service published.
#pragma once

#include "json_files.h"
#include "services/burst_archive.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvo::testing {

inline constexpr unsigned char kZstd = 1;
inline constexpr unsigned char kGzip = 0;

QByteArray zstdOf(const QByteArray& plain);
QByteArray gzipOf(const QByteArray& plain);

// The archive file's bytes: the magic, the codec, the index length and the
// index as given, then the video part.
QByteArray archiveBytes(unsigned char codec, const QByteArray& packedIndex, const QByteArray& video = {});
// The same with the index text compressed with the codec.
QByteArray archiveOf(unsigned char codec, const Json& index, const QByteArray& video = {});

// An MP4 clip of `frames` frames, each of another picture.
QByteArray clipOf(int frames);

// The stills maker the application entry sets: FFmpeg with one JPEG per
// video frame into the folder, the "frame_" JPEGs sorted by name.
QCoro::Task<QStringList> ffmpegStills(QString video, QString folder);

class BurstTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The bursts folder, empty at the start of each test.
  QString folder() const { return folder_; }
  // Writes `bytes` to `name` in the bursts folder and answers its path.
  QString place(const QString& name, const QByteArray& bytes) const;

 private:
  QString folder_;
};

}  // namespace kelvo::testing
