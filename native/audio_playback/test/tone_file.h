// A compressed tone for the media player's tests, made with FFmpeg.
#pragma once

#include "test_support.h"

#include <QProcess>
#include <QString>

namespace kelvo::testing {

// An AAC tone of `seconds` at `name` in `folder`; empty when FFmpeg failed.
inline QString aacTone(const ScratchFolder& folder, const QString& name, int seconds) {
  const QString path = folder.file(name);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                          "-c:a", "aac", path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return path;
}

}  // namespace kelvo::testing
