/*
 * Asks ffprobe once for everything wanted of a file's first video stream, then reads rotation,
 * pixel shape, matrix and range from the JSON, each by its own helper. The helpers do not depend
 * on each other, so one bad tag leaves the other facts usable. Where ffprobe is missing, fails or
 * takes too long, the result is a default StreamFacts, not an error.
 */
#include "stream_probe.h"

#include "kelvo/ffmpeg_runner/child_process.h"
#include "kelvo/ffmpeg_runner/ffmpeg_programs.h"
#include "kelvo/ffmpeg_runner/rotation_tag.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <chrono>
#include <cmath>

namespace kelvo {
namespace {

constexpr qsizetype kMostAnswer = 64 * 1024;
// Pixels more than this many times wider than high (or higher than wide)
// are taken for a broken tag.
constexpr double kMostPixelStretch = 16;

// The "rotate" tag wins over the side data when it is text holding a whole number. The side data's
// first numeric rotation is used otherwise, with its sign turned: -90 becomes 90 clockwise.
int rotationOf(const QJsonObject& stream) {
  const QJsonValue tag = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate"));
  bool ok = false;
  const int tagged = tag.toString().toInt(&ok);
  if (ok) return quarterTurnDegrees(tagged);
  for (const QJsonValue entry : stream.value(QStringLiteral("side_data_list")).toArray()) {
    const QJsonValue rotation = entry.toObject().value(QStringLiteral("rotation"));
    if (rotation.isDouble()) return quarterTurnDegrees(-rotation.toDouble());
  }
  return 0;
}

// Reads a ratio written as "across:down": "4:3" gives about 1.33. Anything unusable, such as "0:1"
// or an absent value, counts as square pixels.
double pixelAspectOf(const QJsonObject& stream) {
  const QStringList ratio = stream.value(QStringLiteral("sample_aspect_ratio")).toString().split(QLatin1Char(':'));
  if (ratio.size() != 2) return 1;
  bool acrossOk = false, downOk = false;
  const double across = ratio[0].toDouble(&acrossOk);
  const double down = ratio[1].toDouble(&downOk);
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!acrossOk || !downOk || !(across > 0) || !(down > 0)) return 1;
  const double aspect = across / down;
  // The limits themselves pass: 16:1 is kept, while 17:1 falls back to 1.
  if (!std::isfinite(aspect) || aspect > kMostPixelStretch || aspect < 1 / kMostPixelStretch) return 1;
  return aspect;
}

// Two names share BT.601 because their coefficients are the same. An absent or unlisted name gives
// nothing, which leaves the choice of a default to whoever uses the facts.
std::optional<YuvMatrix> matrixOf(const QString& space) {
  if (space == QLatin1String("bt709")) return YuvMatrix::bt709;
  if (space == QLatin1String("bt470bg") || space == QLatin1String("smpte170m")) return YuvMatrix::bt601;
  if (space == QLatin1String("fcc")) return YuvMatrix::fcc;
  if (space == QLatin1String("smpte240m")) return YuvMatrix::smpte240m;
  if (space == QLatin1String("bt2020nc") || space == QLatin1String("bt2020c")) return YuvMatrix::bt2020;
  return std::nullopt;
}

// The stated range goes first. Without one, the "yuvj" pixel formats still mean full range by
// their very name, and other formats stay undecided, not limited.
std::optional<bool> fullRangeOf(const QJsonObject& stream) {
  const QString range = stream.value(QStringLiteral("color_range")).toString();
  if (range == QLatin1String("pc")) return true;
  if (range == QLatin1String("tv")) return false;
  if (stream.value(QStringLiteral("pix_fmt")).toString().startsWith(QLatin1String("yuvj"))) return true;
  return std::nullopt;
}

}  // namespace

StreamFacts streamFactsOfProbe(const QByteArray& json) {
  StreamFacts facts;
  // An oversized answer is dropped before any parsing.
  if (json.size() > kMostAnswer) return facts;
  // Missing levels give empty values, so an answer without streams yields an empty object and each
  // helper takes its fallback.
  const QJsonObject stream =
      QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray().at(0).toObject();
  facts.rotation = rotationOf(stream);
  facts.pixelAspect = pixelAspectOf(stream);
  facts.matrix = matrixOf(stream.value(QStringLiteral("color_space")).toString());
  facts.fullRange = fullRangeOf(stream);
  return facts;
}

QCoro::Task<StreamFacts> probeStream(QString path) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  endWithThisProgram(process);
  const QString program = findFfmpegProgram(QStringLiteral("ffprobe"));
  if (program.isEmpty()) co_return StreamFacts{};
  // The "file:" prefix keeps a path with a colon or a leading dash from being read as a protocol
  // or an option.
  auto running = qCoro(process).start(
      program, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                QStringLiteral("-show_entries"),
                QStringLiteral("stream=sample_aspect_ratio,pix_fmt,color_space,color_range:"
                               "stream_side_data=rotation:stream_tags=rotate"),
                QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("file:") + path});
  const bool started = co_await std::move(running);
  if (!started) co_return StreamFacts{};
  auto finishing = qCoro(process).waitForFinished(std::chrono::seconds(10));
  const bool finished = co_await std::move(finishing);
  // After ten seconds the process is killed, and the wait that follows blocks this thread for up
  // to one second.
  if (!finished) {
    process.kill();
    process.waitForFinished(1000);
    co_return StreamFacts{};
  }
  // The way it ended is checked first, since an exit code means something only after a normal
  // exit.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) co_return StreamFacts{};
  co_return streamFactsOfProbe(process.readAllStandardOutput());
}

}  // namespace kelvo
