// The transcriber of whole recordings: the file is cut into pieces (30
// seconds for the application's), each recognised in turn and placed at its
// time; after every piece the caller hears the percentage done and the
// piece's words go into the recording's transcript journal, so a run that
// stopped goes on from the first unfinished piece next time.
#pragma once

#include "services/sound_editor_hooks.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

class ChunkedWhisperTranscriber final : public ChunkedTranscriber {
 public:
  using Duration = std::chrono::microseconds;

  explicit ChunkedWhisperTranscriber(Duration pieceLength = std::chrono::seconds(30)) : pieceLength_(pieceLength) {}

  Duration pieceLength() const { return pieceLength_; }

  QCoro::Task<std::optional<QString>> problem() override;
  // Fails with TranscriptionError: the refusal, or "The transcriber stopped..." when a piece failed.
  QCoro::Task<std::vector<TimedWords>> transcribeTimed(QString path, std::function<void(int)> onProgress) override;
  // The words of the first `length` of the file; nothing when a piece failed.
  QCoro::Task<std::optional<std::vector<TimedWords>>> transcribeRange(QString path, Duration length,
                                                                      std::function<void(int)> onProgress);

  // The pieces of a recording of `length`: start and length of each; a last
  // piece under 5 seconds joins the one before.
  static std::vector<std::pair<Duration, Duration>> piecesOf(Duration length, Duration pieceLength);
  // The device recogniser's answer for one piece while it is preferred.
  static QCoro::Task<std::optional<std::vector<TimedWords>>> deviceFirst(QString path, Duration length);

 private:
  Duration pieceLength_;
};

}  // namespace kelvo
