/*
 * Turns a recording into timed words, taking each piece's words from the journal where it has them
 * and from the recogniser otherwise. transcribeTimed does the refusals and the length probe, then
 * leaves the loop over the pieces to transcribeRange. A failed piece comes back from there as an
 * empty optional, and transcribeTimed turns it into a TranscriptionError. The hook that tries the
 * device recogniser is a static of MinuteTranscriber, so once set it outlasts the run.
 */
#include "chunked_transcriber.h"

#include "device_transcriber.h"
#include "services/ffmpeg_media_io.h"
#include "services/kelvo_transcriber.h"
#include "services/minute_transcriber.h"
#include "services/transcription.h"
#include "transcript_journal.h"

#include <cmath>

namespace kelvo {
namespace {

using Duration = ChunkedWhisperTranscriber::Duration;

const QString kStopped =
    QStringLiteral("The transcriber stopped. What it wrote down is kept: it goes on from there next time.");

// Rounded up so the last fraction of a millisecond is not cut off: 1.2341 s gives 1235 ms.
Duration wholeMsCeil(double seconds) {
  return std::chrono::milliseconds(std::int64_t(std::ceil(seconds * 1000)));
}

}  // namespace

QCoro::Task<std::optional<QString>> ChunkedWhisperTranscriber::problem() {
  return WhisperTranscriber::instance().problem();
}

std::vector<std::pair<Duration, Duration>> ChunkedWhisperTranscriber::piecesOf(Duration length, Duration pieceLength) {
  std::vector<std::pair<Duration, Duration>> pieces;
  const std::int64_t lengthMs = length.count() / 1000;
  const std::int64_t pieceMs = pieceLength.count() / 1000;
  if (lengthMs <= 0 || pieceMs <= 0) return pieces;
  auto count = std::int64_t(std::ceil(double(lengthMs) / double(pieceMs)));
  // The remainder is what the last piece would hold. With 30 s pieces, 94 s counts 4 with 4 s left
  // over, so 3 pieces remain and the last runs 34 s; 95 s leaves exactly 5 s and keeps its fourth
  // piece.
  if (count > 1 && length - pieceLength * (count - 1) < std::chrono::seconds(5)) --count;
  for (std::int64_t i = 0; i < count; ++i) {
    const Duration start = pieceLength * i;
    pieces.emplace_back(start, i == count - 1 ? length - start : pieceLength);
  }
  return pieces;
}

QCoro::Task<std::vector<TimedWords>> ChunkedWhisperTranscriber::transcribeTimed(QString path,
                                                                               std::function<void(int)> onProgress) {
  auto asking = problem();
  const std::optional<QString> refusal = co_await std::move(asking);
  if (refusal) throw TranscriptionError(*refusal);
  // A rate far below any recording's would make a file of countless pieces.
  auto rating = soundRateTooLow(path);
  if (co_await std::move(rating)) throw TranscriptionError(kSoundRefused);
  auto probing = MinuteTranscriber::secondsOf(path);
  const std::optional<double> seconds = co_await std::move(probing);
  if (!seconds) {
    // Without a length there are no pieces: the whole file in one go, no journal.
    auto whole = WhisperTranscriber::instance().transcribeTimed(path, onProgress);
    std::vector<TimedWords> words = co_await std::move(whole);
    co_return words;
  }
  auto ranging = transcribeRange(path, wholeMsCeil(*seconds), std::move(onProgress));
  std::optional<std::vector<TimedWords>> words = co_await std::move(ranging);
  if (!words) throw TranscriptionError(kStopped);
  co_return std::move(*words);
}

QCoro::Task<std::optional<std::vector<TimedWords>>> ChunkedWhisperTranscriber::transcribeRange(
    QString path, Duration length, std::function<void(int)> onProgress) {
  // Set only when empty, so a hook installed earlier stays in place.
  if (!MinuteTranscriber::firstTranscriber) MinuteTranscriber::firstTranscriber = &ChunkedWhisperTranscriber::deviceFirst;
  auto probing = MinuteTranscriber::secondsOf(path);
  const std::optional<double> seconds = co_await std::move(probing);
  // A caller may ask for more than the file holds: 60 s of a 42.5 s file becomes 42500 ms. Without
  // a probed length the request stands as it is.
  if (seconds && wholeMsCeil(*seconds) < length) length = wholeMsCeil(*seconds);
  std::vector<TimedWords> result;
  if (length <= Duration(0)) co_return result;

  TranscriptionSettings& settings = TranscriptionSettings::instance();
  auto loading = settings.load();
  co_await std::move(loading);
  // One language for the whole run: the journal's name and every piece.
  const QString language = settings.language();
  // The settings must be loaded by now, as language and model are part of the journal's name.
  // Without a journal the run still goes on, but stores nothing.
  std::optional<TranscriptJournal> journal =
      TranscriptJournal::open(path, language, kTranscriptionModelNames.qname(settings.model()));

  const auto pieces = piecesOf(length, pieceLength_);
  const auto count = std::int64_t(pieces.size());
  for (std::int64_t i = 0; i < count; ++i) {
    const auto [start, span] = pieces[std::size_t(i)];
    std::vector<TimedWords> words;
    // An empty list still counts as found, so a piece without words is not recognised twice. The
    // pointer leads into the journal's own list, hence the copy.
    if (const std::vector<TimedWords>* kept = journal ? journal->find(start, span) : nullptr) {
      words = *kept;
    } else {
      auto cutting = MinuteTranscriber::transcribePiece(path, start, span, language);
      std::optional<std::vector<TimedWords>> heard = co_await std::move(cutting);
      if (!heard) {
        // Without a probed length the file is taken to end where a later piece fails.
        if (!seconds && i > 0) break;
        // The words gathered so far are dropped here, but those already journalled are found by
        // the next run.
        co_return std::nullopt;
      }
      words = std::move(*heard);
      if (journal) {
        auto putting = journal->put(start, span, words);
        // Awaited before the next piece is cut, so a stop loses only the piece in hand. A failed
        // save is logged by put and does not end the run.
        co_await std::move(putting);
      }
    }
    // Times already count from the start of the recording, so nothing is shifted here.
    result.insert(result.end(), words.begin(), words.end());
    // Journalled pieces count too; three pieces report 33, 67 and 100.
    if (onProgress) onProgress(int(std::lround(double(i + 1) * 100.0 / double(count))));
  }
  co_return result;
}

QCoro::Task<std::optional<std::vector<TimedWords>>> ChunkedWhisperTranscriber::deviceFirst(QString path,
                                                                                           Duration length) {
  TranscriptionSettings& settings = TranscriptionSettings::instance();
  auto loading = settings.load();
  co_await std::move(loading);
  // Asked for each piece, unlike the language, which is fixed for the run. Nothing returned passes
  // the piece on to the speech transcriber.
  if (!settings.preferDevice()) co_return std::nullopt;
  auto asking = DeviceTranscriber::piece(std::move(path), length);
  std::optional<std::vector<TimedWords>> words = co_await std::move(asking);
  co_return words;
}

}  // namespace kelvo
