// What FFprobe says of a media file, for the camera tests.
#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvo::testing {

// FFprobe's JSON ("format" and "streams") of `path`; an empty object when
// FFprobe cannot read it.
QJsonObject probeMedia(const QString& path);

// The first stream of `type` ("video", "audio") in a probe; empty if none.
QJsonObject streamOf(const QJsonObject& probe, const QString& type);

// The probe's duration in seconds; 0 when it has none.
double durationOf(const QJsonObject& probe);

}  // namespace kelvo::testing
