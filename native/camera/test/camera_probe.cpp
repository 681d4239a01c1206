/*
 * Runs ffprobe as a child process and reads its JSON. A failure becomes an empty object, which the
 * two readers turn into an empty stream and a duration of 0.
 */
#include "camera_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace kelvo::testing {

QJsonObject probeMedia(const QString& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                          QStringLiteral("json"), QStringLiteral("-show_format"),
                                          QStringLiteral("-show_streams"), path});
  // waitForFinished is also false when the program cannot start, so a missing ffprobe gives the
  // empty object too.
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return {};
  return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

QJsonObject streamOf(const QJsonObject& probe, const QString& type) {
  for (const QJsonValue& stream : probe.value(QStringLiteral("streams")).toArray()) {
    if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type) return stream.toObject();
  }
  return {};
}

double durationOf(const QJsonObject& probe) {
  return probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

}  // namespace kelvo::testing
