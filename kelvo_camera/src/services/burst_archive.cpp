#include "services/burst_archive.h"

#include "services/burst_index.h"
#include "services/ffmpeg_media_io.h"

#include "app_folders.h"
#include "engine_binding.h"
#include "kelvo/zstd/zstd_service.h"
#include "worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>
#include <stdexcept>

namespace kelvo {
namespace {

const QString kArchiveSuffix = QStringLiteral(".kelvoburst");
// The range of times a date can hold: 10^8 days either side of the epoch.
constexpr std::int64_t kLatestTimeMs = 8'640'000'000'000'000;
constexpr qint64 kCopyChunk = 1 << 20;

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

BurstArchive::StillsMaker& stillsMaker() {
  static BurstArchive::StillsMaker maker = [](QString video, QString folder) {
    return videoStills(std::move(video), std::move(folder));
  };
  return maker;
}

// The "bursts" folder, made with its parents when missing.
QString burstsFolder() {
  const QString path = AppFolders::applicationSupport() + QStringLiteral("/bursts");
  if (!QDir().mkpath(path)) fail(QStringLiteral("cannot make the bursts folder %1").arg(path));
  return path;
}

// A base name that reads as an integer is the burst's time in milliseconds
// since the epoch.
std::optional<QDateTime> timeFromName(const QString& base) {
  bool ok = false;
  const qint64 ms = base.toLongLong(&ok);
  if (!ok || ms > kLatestTimeMs || ms < -kLatestTimeMs) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(ms);
}

std::vector<BurstArchiveEntry> listed(const ZstdService* zstd) {
  const QString folder = burstsFolder();
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
  std::vector<BurstArchiveEntry> entries;
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (!name.endsWith(kArchiveSuffix)) continue;
    const QString base = QString(name).remove(kArchiveSuffix);
    const BurstIndex index = readBurstIndex(file.filePath(), zstd);
    entries.emplace_back(file.filePath(), folder + QLatin1Char('/') + base + QStringLiteral(".jpg"),
                         timeFromName(base).value_or(file.lastModified()), shotCount(index.index));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BurstArchiveEntry& a, const BurstArchiveEntry& b) { return a.time() > b.time(); });
  return entries;
}

// Copies the archive's video part, from `offset` to the end, a chunk at a time.
void copyVideo(const QString& archive, std::int64_t offset, const QString& copy) {
  QFile in(archive);
  if (!in.open(QIODevice::ReadOnly) || !in.seek(offset)) {
    fail(QStringLiteral("cannot read the burst %1: %2").arg(QFileInfo(archive).fileName(), in.errorString()));
  }
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail(QStringLiteral("cannot write %1: %2").arg(copy, out.errorString()));
  }
  QByteArray chunk(kCopyChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 got = in.read(chunk.data(), kCopyChunk);
    if (got < 0) fail(QStringLiteral("cannot read the burst %1: %2").arg(QFileInfo(archive).fileName(), in.errorString()));
    if (got == 0) break;
    if (out.write(chunk.constData(), got) != got) fail(QStringLiteral("cannot write %1: %2").arg(copy, out.errorString()));
  }
  if (!out.flush()) fail(QStringLiteral("cannot write %1: %2").arg(copy, out.errorString()));
}

// What the worker hands the opening: a fresh stills folder and the copy of
// the video beside it, or nothing when the archive is not readable.
struct Unpacked {
  std::optional<QString> folder;
  QString video;
  std::vector<Json> frames;
};

Unpacked unpack(const QString& archive, const ZstdService* zstd, qint64 ms) {
  const BurstIndex index = readBurstIndex(archive, zstd);
  Unpacked unpacked;
  if (!index.videoOffset) return unpacked;
  // A folder of its own for every opening, so that no frame of another
  // burst (of the same time, or opened before) is ever shown.
  QTemporaryDir made(AppFolders::temporary() + QStringLiteral("/burst_%1_XXXXXX").arg(ms));
  if (!made.isValid()) fail(QStringLiteral("cannot make a folder for the stills: %1").arg(made.errorString()));
  const QString video = made.path() + QStringLiteral(".mp4");
  try {
    copyVideo(archive, *index.videoOffset, video);
  } catch (...) {
    QFile::remove(video);
    throw;  // `made` removes the folder
  }
  made.setAutoRemove(false);
  unpacked.folder = made.path();
  unpacked.video = video;
  unpacked.frames = framesOf(index.index);
  return unpacked;
}

}  // namespace

int shotCount(const std::optional<Json>& index) {
  if (!index) return 0;
  const auto found = index->find("count");
  if (found == index->end() || !found->is_number()) return 0;
  const double count = found->get<double>();
  if (!(count >= 0) || count >= double(INT_MAX) + 1) return 0;
  return int(count);
}

std::vector<Json> framesOf(const std::optional<Json>& index) {
  std::vector<Json> frames;
  if (!index) return frames;
  const auto found = index->find("frames");
  if (found == index->end() || !found->is_array()) return frames;
  for (const Json& frame : *found)
    if (frame.is_object()) frames.push_back(frame);
  return frames;
}

BurstArchiveEntry::BurstArchiveEntry(QString file, QString cover, QDateTime time, int count)
    : file_(std::move(file)), cover_(std::move(cover)), time_(std::move(time)), count_(count) {}

OpenedBurst::OpenedBurst(QStringList stills, std::vector<Json> frames)
    : stills_(std::move(stills)), frames_(std::move(frames)) {}

void BurstArchive::setStillsMaker(StillsMaker maker) { stillsMaker() = std::move(maker); }

QCoro::Task<std::vector<BurstArchiveEntry>> BurstArchive::list() {
  const ZstdService* zstd = service<ZstdService>();
  auto listing = onWorker([zstd] { return listed(zstd); });
  co_return co_await std::move(listing);
}

QCoro::Task<OpenedBurst> BurstArchive::open(BurstArchiveEntry entry) {
  const StillsMaker maker = stillsMaker();
  if (!maker) fail(QStringLiteral("burst stills: nothing is set to make them"));
  const ZstdService* zstd = service<ZstdService>();
  const QString archive = entry.file();
  const qint64 ms = entry.time().toMSecsSinceEpoch();
  auto unpacking = onWorker([archive, zstd, ms] { return unpack(archive, zstd, ms); });
  Unpacked unpacked = co_await std::move(unpacking);
  if (!unpacked.folder) co_return OpenedBurst();

  QStringList stills;
  std::exception_ptr failure;
  try {
    auto making = maker(unpacked.video, *unpacked.folder);
    stills = co_await std::move(making);
  } catch (...) {
    failure = std::current_exception();
  }
  // The video copy goes (a failure to delete it is ignored), and so does a
  // folder without stills: nobody else would ever remove it.
  const bool keepFolder = !failure && !stills.isEmpty();
  auto cleaning = onWorker([video = unpacked.video, folder = *unpacked.folder, keepFolder] {
    QFile::remove(video);
    if (!keepFolder) QDir(folder).removeRecursively();
  });
  co_await std::move(cleaning);
  if (failure) std::rethrow_exception(failure);
  co_return OpenedBurst(std::move(stills), std::move(unpacked.frames));
}

QCoro::Task<void> BurstArchive::remove(BurstArchiveEntry entry) {
  const QString archive = entry.file();
  const QString cover = entry.cover();
  auto removing = onWorker([archive, cover] {
    QFile::remove(archive);
    QFile::remove(cover);
  });
  co_await std::move(removing);
}

}  // namespace kelvo
