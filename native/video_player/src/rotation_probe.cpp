/*
 * Runs ffprobe on the first video stream of a file and reads one turn out of its JSON answer. The
 * start and the wait for the end are awaited, so the event loop goes on meanwhile. A failure on
 * the way ends in 0, which a caller cannot tell from an upright video.
 */
#include "rotation_probe.h"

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

}  // namespace

int rotationOfProbe(const QByteArray& json) {
  if (json.size() > kMostAnswer) return 0;
  // A missing or mistyped level gives an empty value here, so broken JSON or an empty stream list
  // falls through to 0.
  const QJsonValue stream = QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray().at(0);
  const QJsonValue tag = stream.toObject().value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate"));
  bool ok = false;
  // The tag counts only as text holding a whole number, such as "90"; otherwise the side data is
  // read.
  const int tagged = tag.toString().toInt(&ok);
  if (ok) return quarterTurnDegrees(tagged);
  for (const QJsonValue entry : stream.toObject().value(QStringLiteral("side_data_list")).toArray()) {
    const QJsonValue rotation = entry.toObject().value(QStringLiteral("rotation"));
    // The sign is turned because the matrix counts the other way: -90 is handed on as 90.
    if (rotation.isDouble()) return quarterTurnDegrees(-rotation.toDouble());
  }
  return 0;
}

QCoro::Task<int> probeRotation(QString path) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  endWithThisProgram(process);
  const QString program = findFfmpegProgram(QStringLiteral("ffprobe"));
  if (program.isEmpty()) co_return 0;
  auto running = qCoro(process).start(
      program,
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
       QStringLiteral("-show_entries"), QStringLiteral("stream_side_data=rotation:stream_tags=rotate"),
       QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("file:") + path});
  const bool started = co_await std::move(running);
  if (!started) co_return 0;
  auto finishing = qCoro(process).waitForFinished(std::chrono::seconds(10));
  const bool finished = co_await std::move(finishing);
  // The kill is followed by a blocking wait of at most one second.
  if (!finished) {
    process.kill();
    process.waitForFinished(1000);
    co_return 0;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) co_return 0;
  co_return rotationOfProbe(process.readAllStandardOutput());
}

}  // namespace kelvo
