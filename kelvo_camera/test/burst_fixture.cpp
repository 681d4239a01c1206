/*
 * Builds burst archives in memory and on disk for the tests. A JSON index is packed with zstd or
 * gzip, wrapped in a header, followed by video bytes from FFmpeg, and written into the bursts
 * folder. BurstTest empties that folder, publishes the zstd service and sets the stills maker
 * before a test, so the code under test finds both. FFmpeg must be on the path for the clips and
 * the stills.
 */
#include "burst_fixture.h"

#include "test_support.h"
#include "zstd_decompressor.h"

#include "app_folders.h"
#include "engine_binding.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <zlib.h>
#include <zstd.h>

namespace kelvo::testing {

QByteArray zstdOf(const QByteArray& plain) {
  QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(plain.size()))), Qt::Uninitialized);
  // ZSTD_compressBound gives the worst case, so the buffer cannot be too small; the size returned
  // then trims it to the frame itself.
  const std::size_t size = ZSTD_compress(out.data(), std::size_t(out.size()), plain.constData(),
                                         std::size_t(plain.size()), 3);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(qsizetype(size));
  return out;
}

QByteArray gzipOf(const QByteArray& plain) {
  z_stream stream{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own wrapper.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))) + 64, Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
  stream.avail_in = uInt(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  // One call with Z_FINISH has to take all the input, which works because the output was sized
  // from deflateBound. Another result than Z_STREAM_END would mean a cut stream.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return out;
}

QByteArray archiveBytes(unsigned char codec, const QByteArray& packedIndex, const QByteArray& video) {
  QByteArray bytes("RUZODIREZA1\n");
  // The codec is stored unchecked, so tests can write values that name neither constant.
  bytes.append(char(codec));
  const auto length = std::uint32_t(packedIndex.size());
  // Four bytes, lowest first: a length of 300 (0x12C) becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes.append(char((length >> (8 * i)) & 0xFF));
  return bytes + packedIndex + video;
}

QByteArray archiveOf(unsigned char codec, const Json& index, const QByteArray& video) {
  const QByteArray text = QByteArray::fromStdString(index.dump());
  // Any codec other than kZstd gets gzip data.
  return archiveBytes(codec, codec == kZstd ? zstdOf(text) : gzipOf(text), video);
}

QByteArray clipOf(int frames) {
  // The scratch folder has to outlive FFmpeg and the read below; the caller gets the bytes, not a
  // path.
  ScratchFolder scratch;
  const QString out = scratch.file(QStringLiteral("clip.mp4"));
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=64x48:rate=10"), QStringLiteral("-frames:v"), QString::number(frames),
                QStringLiteral("-c:v"), QStringLiteral("mpeg4"), out});
  EXPECT_TRUE(ffmpeg.waitForFinished(60'000));
  EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  QFile file(out);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

QCoro::Task<QStringList> ffmpegStills(QString video, QString folder) {
  // The lambda copies both strings and blocks on FFmpeg in the worker, not in the awaiting thread.
  auto making = onWorker([video, folder] {
    QDir().mkpath(folder);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-y"), QStringLiteral("-i"), video, QStringLiteral("-an"),
                                            QStringLiteral("-vsync"), QStringLiteral("0"), QStringLiteral("-q:v"),
                                            QStringLiteral("2"), folder + QStringLiteral("/frame_%04d.jpg")});
    // A timeout, a crash and a failing exit code all end as an empty list, without an exception.
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
      return QStringList();
    }
    QStringList stills;
    // The four-digit numbers make name order equal frame order up to frame 9999.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
      if (name.contains(QStringLiteral("frame_")) && name.endsWith(QStringLiteral(".jpg")))
        stills << folder + QLatin1Char('/') + name;
    return stills;
  });
  co_return co_await std::move(making);
}

void BurstTest::SetUp() {
  static ZstdService* zstd = makeZstdService().release();  // lives for the whole program
  // Published again before each test, so a test that put null in its place does not affect the
  // next.
  EngineBinding::setServiceForTesting(ZstdService::kRegistrarName, zstd);
  BurstArchive::setStillsMaker(ffmpegStills);
  folder_ = AppFolders::applicationSupport() + QStringLiteral("/bursts");
  QDir(folder_).removeRecursively();
  QDir().mkpath(folder_);
}

void BurstTest::TearDown() { BurstArchive::setStillsMaker({}); }

QString BurstTest::place(const QString& name, const QByteArray& bytes) const {
  const QString path = folder_ + QLatin1Char('/') + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The file closes when this method returns, so the bytes are on disk before a caller reads the
  // path.
  EXPECT_EQ(file.write(bytes), bytes.size());
  return path;
}

}  // namespace kelvo::testing
