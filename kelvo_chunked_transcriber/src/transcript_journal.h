// The transcript journal of one exact state of one recording: the words of
// every finished piece, so a stopped run goes on where it stopped. Kept in
// "transcripts/<name>.json" of the application-support folder, where the
// name is a hash of the recording's path, size and modification time and of
// the language and model it was recognised with: a changed file or a new
// language starts afresh. Journals are never deleted.
//
// The file: {"pieces": {"<start ms>-<length ms>": [{"start", "end", "text"}...]}}
// with times from the start of the recording.
#pragma once

#include "json_files.h"
#include "services/timed_words.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

class TranscriptJournal {
 public:
  using Duration = std::chrono::microseconds;
  using Pieces = std::vector<std::pair<QString, std::vector<TimedWords>>>;  // in insertion order

  // The journal of the recording at `path` recognised in `language` with
  // `model`, its finished pieces loaded; nothing when the recording does
  // not exist or the journal cannot be read.
  static std::optional<TranscriptJournal> open(const QString& path, const QString& language, const QString& model);

  // The words of a finished piece, or nothing.
  const std::vector<TimedWords>* find(Duration start, Duration length) const;
  // Records a finished piece and rewrites the file; never fails.
  QCoro::Task<void> put(Duration start, Duration length, std::vector<TimedWords> words);

  const QString& file() const { return file_; }
  const Pieces& pieces() const { return pieces_; }

  // "<start ms>-<length ms>", whole milliseconds.
  static QString keyOf(Duration start, Duration length);
  // 64-bit FNV-1a of the UTF-8 text, 16 lower-case hexadecimal digits.
  static QString hash(const QString& text);
  // The pieces of a journal file's text; members of other shapes are
  // skipped, and text that is not a JSON object gives nothing. Reads
  // outside data.
  static std::optional<Pieces> readPieces(const QByteArray& text);
  static Json toJson(const Pieces& pieces);

 private:
  TranscriptJournal(QString file, Pieces pieces) : file_(std::move(file)), pieces_(std::move(pieces)) {}

  QString file_;
  Pieces pieces_;
};

}  // namespace kelvo
