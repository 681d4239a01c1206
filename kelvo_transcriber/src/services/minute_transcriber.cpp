/*
 * Turns one time range of a recording into timed words and reads a recording's length out of
 * FFmpeg's log. A piece is cut to a temporary WAV, recognised with times counted from the piece's
 * own start, then shifted and clamped to its place in the recording, and the WAV is removed again.
 * Throughout, an absent result means the work could not be done, while an empty list means it was
 * done and no words were found. Failures end as absent results with most of them logged, so
 * callers get no exception from the cutting or recognising steps.
 */
#include "services/minute_transcriber.h"

#include "app_folders.h"
#include "clock.h"
#include "debug_log.h"
#include "kelvo/ffmpeg_runner/ffmpeg_log.h"
#include "micro_time.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_jobs.h"
#include "services/ffmpeg_text.h"
#include "services/kelvo_transcriber.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kelvo {
namespace {

using Duration = MinuteTranscriber::Duration;

void removeIfThere(const QString& path) {
  if (QFileInfo::exists(path)) QFile::remove(path);
}

// The words of a cut piece, times from its start; nothing when nothing
// could recognise it. Errors other than the transcriber's refusals pass on.
QCoro::Task<std::optional<std::vector<TimedWords>>> recognised(QString piece, Duration start, Duration length,
                                                               std::optional<QString> language) {
  std::optional<std::vector<TimedWords>> answer;
  if (MinuteTranscriber::firstTranscriber) {
    try {
      auto asking = MinuteTranscriber::firstTranscriber(piece, length);
      answer = co_await std::move(asking);
    } catch (const std::exception& error) {
      // A failing first transcriber is only logged; answer stays empty, so the piece goes on to
      // the speech transcriber below.
      debugLog("first transcriber at " + std::to_string(wholeMilliseconds(start)) + "ms", error);
    }
  }
  // This tests for an answer, not for words: an empty list from the first transcriber is final and
  // the speech transcriber is not asked.
  if (answer) co_return answer;
  WhisperTranscriber& transcriber = WhisperTranscriber::instance();
  auto asking = transcriber.problem();
  const std::optional<QString> problem = co_await std::move(asking);
  if (problem) co_return std::nullopt;
  bool timedFailed = false;
  try {
    auto timing = transcriber.transcribeTimed(piece, {}, language);
    std::vector<TimedWords> words = co_await std::move(timing);
    co_return words;
  } catch (const TranscriptionError&) {
    // co_await is not allowed inside a catch handler, so the handler only notes the refusal and
    // the untimed attempt is awaited after it.
    timedFailed = true;
  }
  if (!timedFailed) co_return std::nullopt;
  // Without times, the whole text stands for the whole piece.
  auto plain = transcriber.transcribe(piece, {}, language);
  const QString text = co_await std::move(plain);
  std::vector<TimedWords> words;
  // A piece without speech gives an empty list rather than nothing, so the caller can tell silence
  // from failure.
  if (!text.isEmpty()) words.emplace_back(Duration(0), length, text);
  co_return words;
}

}  // namespace

std::vector<TimedWords> MinuteTranscriber::placed(const std::vector<TimedWords>& spans, Duration start,
                                                  Duration length) {
  std::vector<TimedWords> words;
  for (const TimedWords& span : spans) {
    const QString text = WhisperTranscriber::tidy(span.text());
    if (text.isEmpty()) continue;
    // Both ends are clamped within the piece before the shift, so words cannot spill into a
    // neighbouring range. With start 120 s and length 60 s, a span of 58 to 63 s becomes 58 to 60
    // s and lands at 178 to 180 s.
    const Duration from = std::clamp(span.start(), Duration(0), length);
    // A span that ends before it starts is given its start as its end, so it keeps its text with
    // no duration instead of running backwards.
    const Duration to = std::clamp(std::max(span.start(), span.end()), Duration(0), length);
    words.emplace_back(start + from, start + to, text);
  }
  return words;
}

QCoro::Task<std::optional<std::vector<TimedWords>>> MinuteTranscriber::transcribePiece(
    QString path, Duration start, Duration length, std::optional<QString> language) {
  // Asking early saves cutting a piece that nothing could recognise. With a first transcriber set
  // the question is left to recognised(), since that one may answer while the speech transcriber
  // cannot run.
  if (!firstTranscriber) {
    auto asking = WhisperTranscriber::instance().problem();
    const std::optional<QString> problem = co_await std::move(asking);
    if (problem) co_return std::nullopt;
  }
  // The clock reading and the start time together keep the names of different pieces apart; a
  // start of 120 s ends the name in "_120000.wav".
  const QString piece = QStringLiteral("%1/piece_%2_%3.wav")
                            .arg(AppFolders::temporary())
                            .arg(Clock::nowMicros())
                            .arg(wholeMilliseconds(start));
  std::optional<std::vector<TimedWords>> answer;
  try {
    auto cutting = runToCompletion(speechWavArguments(path, std::pair{start, length}, piece));
    const FinishedJob cut = co_await std::move(cutting);
    // Success of the job is not enough: the output must also exist before it is handed on. A
    // partial file from a failed cut is removed here because this path returns early.
    if (!cut.succeeded() || !QFileInfo::exists(piece)) {
      removeIfThere(piece);
      co_return std::nullopt;
    }
    auto recognising = recognised(piece, start, length, language);
    std::optional<std::vector<TimedWords>> spans = co_await std::move(recognising);
    if (spans) answer = placed(*spans, start, length);
  } catch (const std::exception& error) {
    debugLog("transcribe piece at " + std::to_string(wholeMilliseconds(start)) + "ms", error);
    answer.reset();
  }
  // Reached after success and after a caught exception alike, so the temporary WAV goes away in
  // both cases.
  removeIfThere(piece);
  co_return answer;
}

std::optional<double> MinuteTranscriber::secondsInLog(const QString& log) {
  // Hours, minutes and seconds as FFmpeg writes them: minutes and seconds of
  // two digits at most, a fraction of at most nine, and no digit after it.
  // The line that starts so, not a file's name or a tag that holds the word.
  static const QRegularExpression duration(
      QStringLiteral("^Duration: (\\d{1,10}):(\\d{1,2}):(\\d{1,2}(?:\\.\\d{1,9})?)(?![\\d.])"));
  QRegularExpressionMatch match;
  for (const QString& line : log.split(QLatin1Char('\n'))) {
    const QString text = readFfmpegLogLine(line.trimmed()).text.trimmed();
    match = duration.match(text);
    if (match.hasMatch()) break;
  }
  if (!match.hasMatch()) return std::nullopt;
  // For "01:02:03.50" the captures give 1 * 3600 + 2 * 60 + 3.5 = 3723.5 seconds.
  const double minutes = match.captured(2).toDouble();
  const double secondsPart = match.captured(3).toDouble();
  // The pattern admits any two digits, so "00:75:00" matches and is turned down here.
  if (minutes >= 60 || secondsPart >= 60) return std::nullopt;
  const double seconds = match.captured(1).toDouble() * 3600 + minutes * 60 + secondsPart;
  // Beyond the longest length counted in microseconds the file's pieces
  // could not be timed.
  if (!(seconds > 0 && seconds < double(kLongestMillis / 1000))) return std::nullopt;
  return seconds;
}

QCoro::Task<std::optional<double>> MinuteTranscriber::secondsOf(QString path) {
  try {
    // With an input and no output FFmpeg describes the input and then exits with an error, so the
    // log is read without looking at whether the job succeeded.
    auto probing = runToCompletion({QStringLiteral("-i"), path});
    const FinishedJob job = co_await std::move(probing);
    auto reading = logOf(job);
    const QString log = co_await std::move(reading);
    co_return secondsInLog(log);
  } catch (const std::exception& error) {
    debugLog("length of", error);
  }
  co_return std::nullopt;
}

}  // namespace kelvo
