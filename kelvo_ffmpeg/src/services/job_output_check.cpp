#include "services/job_output_check.h"

#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_text.h"
#include "services/media_info.h"

#include "disk_room.h"
#include "json_files.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "wav_layout.h"
#include "worker.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace kelvo {
namespace {

// What FFmpeg logs when a write or a close of its output fails. These are
// the output's words only: a damaged input ("Error while decoding") plays
// and is converted, so it never fails a job.
constexpr std::array<const char*, 9> kWriteErrors = {
    "Error writing trailer", "Error closing file",    "No space left on device",
    "Disk quota exceeded",   "File too large",        "Error writing",
    "Error muxing a packet", "Could not write header", "av_interleaved_write_frame()"};

// Outputs that hold one picture: FFmpeg's time for them is the time it read
// (the whole video for a last frame), not a length of the picture.
bool isPicture(const QString& path) {
  static const QStringList kPictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("tga"), QStringLiteral("bmp"),  QStringLiteral("webp")};
  return kPictures.contains(QFileInfo(path).suffix().toLower());
}

// A short result on a disk with less than a buffer's room left stopped
// because the disk is full, whatever FFmpeg logged.
QString withDiskState(QString reason, const QString& output) {
  if (diskNearlyFull(output)) reason += QStringLiteral(" (No space left on device)");
  return reason;
}

// A timed output may end a little before the time FFmpeg last reported
// (a frame, the encoder's delay): at most a quarter second or 5 %.
constexpr std::int64_t kShortestSlackMs = 250;
constexpr double kSlackShare = 0.05;

// A WAV's length as the program's own reader takes it, which is what the
// editors show, edit and keep, whatever FFprobe reads in it; nothing for
// any other file.
QCoro::Task<std::optional<Duration>> lengthOfWav(QString path) {
  auto reading = onWorker([path]() -> std::optional<Duration> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isWavHead(file.peek(12))) return std::nullopt;
    try {
      return Duration(wavLengthMs(readWavLayout(file)) * 1000);
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  });
  co_return co_await std::move(reading);
}

}  // namespace

std::optional<QString> jobOutputName(const QStringList& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  const QString& last = arguments.back();
  if (arguments.at(arguments.size() - 2) == QLatin1String("-i")) return std::nullopt;
  if (last == QLatin1String("-") || last.startsWith(QLatin1String("pipe:"))) return std::nullopt;
  return last;
}

std::optional<QString> jobOutputFile(const QStringList& arguments) {
  const std::optional<QString> name = jobOutputName(arguments);
  if (!name || name->contains(QLatin1Char('%'))) return std::nullopt;
  return name;
}

bool logSaysWriteFailed(const QString& log) {
  const QStringList errors = ffmpegErrorLines(log);
  return std::any_of(errors.begin(), errors.end(), [](const QString& line) {
    return std::any_of(kWriteErrors.begin(), kWriteErrors.end(),
                       [&line](const char* words) { return line.contains(QLatin1String(words)); });
  });
}

QCoro::Task<std::optional<QString>> outputNotWhole(QStringList arguments, QString log,
                                                   std::optional<std::int64_t> writtenMs, JobStops stop) {
  if (logSaysWriteFailed(log)) {
    // The line that says what failed, e.g. "Error writing trailer of x:
    // No space left on device".
    const QString line = ffmpeg_internal::lastError(log);
    co_return QStringLiteral("The result is not whole: ") + line;
  }
  const std::optional<QString> output = jobOutputFile(arguments);
  if (!output) co_return std::nullopt;
  if (!isNonEmptyFile(*output)) co_return withDiskState(QStringLiteral("The result is missing or empty"), *output);

  auto probing = probeStoppably(ffmpegInputPath(*output), std::move(stop));
  const MediaInformation information = co_await std::move(probing);
  if (information.notMedia) co_return withDiskState(QStringLiteral("The result cannot be read"), *output);
  // A result FFprobe could not be asked about (no FFprobe, a time-out) is
  // judged by the log and its size alone.
  if (!information.json || !writtenMs || *writtenMs <= 0 || isPicture(*output)) co_return std::nullopt;
  const std::optional<Json> info = parseJson(information.json->toStdString());
  // FFmpeg's time counts from the output's zero, the length from its start.
  std::optional<Duration> length = info ? endOfInfo(*info) : std::nullopt;
  auto measuring = lengthOfWav(*output);
  if (const std::optional<Duration> wav = co_await std::move(measuring)) length = wav;
  if (!length) co_return std::nullopt;
  const std::int64_t heldMs = wholeMilliseconds(*length);
  const std::int64_t slackMs = std::max<std::int64_t>(kShortestSlackMs, std::int64_t(double(*writtenMs) * kSlackShare));
  if (heldMs + slackMs >= *writtenMs) co_return std::nullopt;
  co_return withDiskState(QStringLiteral("The result stopped short: it holds %1 s of the %2 s written")
                              .arg(secondsText(*length), secondsText(Duration(*writtenMs * 1000))),
                          *output);
}

}  // namespace kelvo
