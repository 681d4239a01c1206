// The sound editor and the transcriber as the camera finds them: process-
// wide values, empty until sound editing fills them; an empty one means the
// feature is not there (no "Transcribe audio" without a transcriber).
#pragma once

#include "services/timed_words.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// The transcriber that reads a whole file in pieces.
class ChunkedTranscriber {
 public:
  virtual ~ChunkedTranscriber() = default;
  // Nothing when transcription can run, else the text to show.
  virtual QCoro::Task<std::optional<QString>> problem() = 0;
  // The file's words in time order, reporting whole percentages on the way;
  // fails with the text to show when it cannot run or stops early.
  virtual QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString path, std::function<void(int)> onProgress) = 0;
};

// The transcriber's answer while its model is carried by the application
// but not yet copied into place: the settings card gets it ready.
inline const QString kDownloadModelFirst = QStringLiteral("Download the base model first.");

// What a screen says when the transcriber cannot run: the problem, and the
// way to the settings card only when that card can get it ready.
inline QString transcriberNotReady(const QString& problem) {
  QString said = QStringLiteral("The transcriber is not ready: ") + problem;
  if (problem == kDownloadModelFirst) said += QStringLiteral(" Set it up under \"Transcriber\" in the settings.");
  return said;
}

struct SoundEditHooks {
  // Stores an edited sound where the caller keeps it (the roll); throws
  // saying why when it cannot.
  using Keep = std::function<QCoro::Task<void>(QString path)>;
  // The sound editor on a sound file: the edited file's path (the same when
  // nothing changed), or nothing when the user backs out. Given `keep`,
  // Done stores the edited file through it before the editor lets its draft
  // and working files go, and removes the file once kept; when keeping
  // fails the editor stays open with its draft and says why.
  static inline std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString path, Keep keep)>
      editAudioRecording;
  // The transcriber of the item actions and the video editor's captions.
  static inline std::shared_ptr<ChunkedTranscriber> chunkedTranscriber;
  // Makes sure the speech model is installed; never fails.
  static inline std::function<QCoro::Task<void>()> ensureModel;
};

}  // namespace kelvo
