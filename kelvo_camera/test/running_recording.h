// The recording a capture test has under way, as its recorder writes it.
#pragma once

#include "services/recording_pieces.h"

#include "test_support.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QString>

#include <chrono>

namespace kelvo::testing {

// The piece of the one recording under way (the recording folders hold
// only the test's own) once its first fragment is whole: it has grown
// twice, and from then on something of it plays. Empty when no piece
// shows or it stops growing.
inline QString pieceThatPlays() {
  QString piece;
  const bool written = waitUntil(
      [&piece] {
        for (QDirIterator it(RecordingSession::root(), {QStringLiteral("*.mp4")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
          piece = it.next();
        return !piece.isEmpty() && QFileInfo(piece).size() > 0;
      },
      std::chrono::seconds(30));
  if (!written) return {};
  const qint64 first = QFileInfo(piece).size();
  if (!waitUntil([&] { return QFileInfo(piece).size() > first; }, std::chrono::seconds(30))) return {};
  return piece;
}

}  // namespace kelvo::testing
