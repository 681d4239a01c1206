// Caption burning: the routines of the media service that write spoken
// words into the picture of a video, one minute at a time.
#include "services/ffmpeg_media_io.h"

#include "app_folders.h"
#include "debug_log.h"
#include "services/camera_media.h"
#include "services/concat_list.h"
#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_jobs.h"
#include "ui/caption_picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace kelvo {
namespace {

// The encoders a minute may be made with, by name.
const std::map<QString, QStringList>& captionEncoders() {
  // The names are also what encoder.txt stores, so renaming an entry makes a remembered choice
  // unknown.
  static const std::map<QString, QStringList> table = {
      {QStringLiteral("mpeg4"), ffmpeg_internal::videoEncoders().front()}};
  return table;
}

const QString kSoftwareReading = QStringLiteral("sw");

double fractionOf(std::int64_t doneMs, std::int64_t lengthMs) {
  // `lengthMs` must be above zero, which captionVideo checks before its first report. The clamp
  // holds back times that run past the end.
  return std::clamp(double(doneMs) / double(lengthMs), 0.0, 1.0);
}

class CaptionWork {
 public:
  CaptionWork(QString folder) : folder_(std::move(folder)) {}
  QString file(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
  const QString& folder() const { return folder_; }

 private:
  QString folder_;
};

// Whether a work folder holds a minute marked finished.
bool holdsAFinishedMinute(const QString& folder) {
  // Looks for the markers and not the parts, because a part without a marker may have been cut off
  // while being written.
  return !QDir(folder).entryList({QStringLiteral("part-*.mp4.ok")}, QDir::Files).isEmpty();
}

}  // namespace

std::optional<QString> rememberedText(const QString& path) {
  // A missing or unreadable file counts as nothing remembered, while an empty one gives an empty
  // text. At most 256 bytes are read.
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.read(256)).trimmed();
}

QCoro::Task<QString> burnCaptions(QString path, std::vector<TimedWords> words, BurnCaptionsOptions options) {
  std::vector<CaptionCue> cues = cuesFromWords(words, options.from, options.to);
  // With no words in the range the caller gets its own path back, not a new file, so the result
  // must not be taken for a temporary one.
  if (cues.empty()) co_return path;
  auto probing = videoDisplaySize(path);
  const auto size = co_await std::move(probing);
  if (!size) throw CameraMediaException(QStringLiteral("Could not read the video size."));
  const auto [w, h] = *size;
  // Pictures and strip position come from the same video size, so that the strips fit the place
  // where they are overlaid.
  CaptionPictureMaker maker = [w = w, h = h](QString text) { return captionPicture(std::move(text), w, h); };
  auto captioning = captionVideo(path, std::move(cues), options.onProgress, std::move(maker), captionStripTop(w, h),
                                 options.minuteMs);
  co_return co_await std::move(captioning);
}

// Encodes the video minute by minute into a work folder, marks each finished part and then joins
// the parts with the original sound. The folder's name follows from the input, so a call repeated
// after a failure finds the same folder, skips the marked minutes and goes on from there. The
// folder is removed after a successful join; a failed run leaves it, except in the disk-full case
// handled below.
QCoro::Task<QString> captionVideo(QString path, std::vector<CaptionCue> cues, CaptionProgress onProgress,
                                  CaptionPictureMaker makePicture, int top, std::int64_t minuteMs) {
  // Holding onProgress by reference is good across the awaits, since a coroutine's parameters live
  // in its frame until it ends.
  const auto report = [&onProgress](double fraction, const QString& label) {
    if (onProgress) onProgress(fraction, label);
  };

  // Preparation.
  cues = usableCues(std::move(cues));
  if (cues.empty()) throw CameraMediaException(QStringLiteral("There are no captions to add."));
  auto probing = videoLength(path);
  const auto length = co_await std::move(probing);
  // An unreadable length and a length of zero end in the same error, which also keeps zero out of
  // the division in fractionOf.
  const std::int64_t lengthMs = length ? wholeMilliseconds(*length) : 0;
  if (lengthMs <= 0) throw CameraMediaException(QStringLiteral("Could not read how long the video is."));
  const QFileInfo video(path);
  // Everything listed here shapes the parts. A changed file, caption, strip position or minute
  // length is meant to lead to another folder, so that old parts are not mixed with new ones.
  const QString fingerprintText = captionFingerprintText(path, video.size(), video.lastModified().toMSecsSinceEpoch(),
                                                         top, minuteMs, cues);
  const CaptionWork work(AppFolders::temporary() + QStringLiteral("/camera/captions-") +
                         ffmpeg_internal::fingerprint(fingerprintText));
  QDir().mkpath(work.folder());

  std::optional<QString> encoder = rememberedText(work.file(QStringLiteral("encoder.txt")));
  // A name that is not in the table is forgotten, as the lookup with at() below would throw on it.
  if (encoder && !captionEncoders().contains(*encoder)) encoder.reset();
  std::optional<QString> reading = rememberedText(work.file(QStringLiteral("decoder.txt")));
  // A remembered "hw" is dropped as well, and the minutes then fall back to kSoftwareReading.
  if (reading == QStringLiteral("hw")) reading.reset();

  const QString blank = work.file(QStringLiteral("blank.tga"));
  QStringList parts;  // every minute's part, for the join
  // On a full disk a work folder without a finished minute goes: it holds
  // nothing a later burn would go on from.
  try {
    // The blank strip is the picture of an empty text. It is shared by the lists of all minutes
    // and stays in the folder for a later call.
    if (!QFileInfo::exists(blank)) {
      auto making = makePicture(QString());
      const QByteArray picture = co_await std::move(making);
      auto writing = writeWholeFile(blank, picture);
      co_await std::move(writing);
    }

    // The minutes.
    const std::vector<CaptionMinute> minutes = captionMinutes(lengthMs, minuteMs);
    const int count = int(minutes.size());
    std::vector<Duration> timings;
    for (const CaptionMinute& minute : minutes) {
      const int i = minute.index;
      const QString part = work.file(QStringLiteral("part-%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
      const QString marker = part + QStringLiteral(".ok");
      // Added before the check below, so that minutes finished by an earlier call also reach the
      // join, in their order.
      parts.append(part);
      // Both files are needed: the marker says that encoding ended well, the part holds the
      // result. Skipped minutes add no timing, so the estimate rests on work done in this call.
      if (QFileInfo::exists(marker) && QFileInfo::exists(part)) continue;

      const QString label = captionMinuteLabel(i, count, timings);
      const std::int64_t startMs = wholeMilliseconds(minute.start);
      report(fractionOf(startMs, lengthMs), label);
      QElapsedTimer timer;
      timer.start();

      const std::vector<CaptionCue> shown = minuteCues(cues, minute);
      QStringList minuteFiles;
      try {
        std::optional<QString> captionList;
        // A minute without captions gets no list, but it is still encoded so that its part matches
        // the others.
        if (!shown.empty()) {
          const std::function<QString(int)> picturePath = [&](int j) {
            return work.file(QStringLiteral("p%1-%2.tga").arg(i).arg(j));
          };
          const std::vector<CaptionShowing> showings = captionShowings(shown);
          for (const CaptionShowing& showing : showings) {
            const QString picture = picturePath(showing.cue);
            // Noted before the file is written, so that the cleanup also catches a picture whose
            // writing failed.
            minuteFiles.append(picture);
            auto making = makePicture(shown[size_t(showing.cue)].text);
            const QByteArray bytes = co_await std::move(making);
            auto writing = writeWholeFile(picture, bytes);
            co_await std::move(writing);
          }
          captionList = work.file(QStringLiteral("p%1.txt").arg(i));
          minuteFiles.append(*captionList);
          // The list gets the same picturePath function that named the pictures above, so that its
          // entries and the files agree.
          const QByteArray listBytes = concatListBytes(captionListLines(showings, blank, picturePath));
          auto writing = writeWholeFile(*captionList, listBytes);
          co_await std::move(writing);
        }

        QStringList encoders;
        // Once an encoder has worked it is the only one tried, which keeps the parts alike enough
        // to be joined by copying.
        if (encoder) {
          encoders.append(*encoder);
        } else {
          for (const auto& [name, arguments] : captionEncoders()) encoders.append(name);
        }
        const QStringList readings{reading.value_or(kSoftwareReading)};
        QString lastError;
        QString lastLog;
        bool made = false;
        for (const QString& name : encoders) {
          for (const QString& mode : readings) {
            QString log;
            const std::function<void(std::int64_t)> onTime = [&report, startMs, lengthMs, label](std::int64_t ms) {
              // FFmpeg's time counts from the start of the part, so the minute's start is added:
              // 30 s into a minute that starts at 60 s of a 120 s video reports 0.75.
              report(fractionOf(startMs + ms, lengthMs), label);
            };
            const QStringList arguments = captionPartArguments(path, minute.start, minute.length, captionList, top,
                                                               captionEncoders().at(name), part);
            auto running = ffmpeg_internal::runFFmpeg(arguments, &log, onTime);
            if (co_await std::move(running)) {
              // Stored at the first success, so that later minutes and a repeated call go straight
              // to this encoder.
              if (!encoder) {
                const QString remembered = work.file(QStringLiteral("encoder.txt"));
                auto writing = writeWholeFile(remembered, name.toUtf8());
                co_await std::move(writing);
                encoder = name;
              }
              if (!reading) {
                const QString remembered = work.file(QStringLiteral("decoder.txt"));
                auto writing = writeWholeFile(remembered, mode.toUtf8());
                co_await std::move(writing);
                reading = mode;
              }
              made = true;
              break;
            }
            debugLog(QStringLiteral("caption video part %1 (%2, %3)").arg(i).arg(name, mode).toStdString(), log);
            // Only the last attempt's error reaches the message; the earlier logs go to the debug
            // log.
            lastError = ffmpeg_internal::lastError(log);
            lastLog = log;
          }
          if (made) break;
        }
        if (!made)
          throw jobFailure(lastLog, lastError.isEmpty() ? QStringLiteral("Could not add the captions.")
                                                         : QStringLiteral("Could not add the captions: ") + lastError);
        // Must come after the successful run: a marker written earlier would let a later call join
        // an incomplete part.
        auto marking = writeWholeFile(marker, QByteArrayLiteral("ok"));
        co_await std::move(marking);
        timings.push_back(std::chrono::milliseconds(timer.elapsed()));
        debugLog("caption video", QStringLiteral("minute %1 of %2 took %3s (%4, %5 reading)")
                                      .arg(i + 1)
                                      .arg(count)
                                      .arg(timer.elapsed() / 1000)
                                      .arg(encoder.value_or(QString()), reading.value_or(QStringLiteral("?"))));
      } catch (...) {
        // The pictures and the list go, while an unfinished part may stay behind. Having no
        // marker, it is made again and overwritten by the next call.
        for (const QString& file : minuteFiles) removeQuietly(file);
        throw;
      }
      for (const QString& file : minuteFiles) removeQuietly(file);
    }
  } catch (const CameraMediaException& error) {
    // After other errors, or once a minute is finished, the folder is kept so that the next call
    // can continue.
    if (error.message() == QLatin1String(kDiskFullSentence) && !holdsAFinishedMinute(work.folder()))
      QDir(work.folder()).removeRecursively();
    throw;
  }

  // Joining.
  report(1, QStringLiteral("Putting the video together"));
  const QString partsList = work.file(QStringLiteral("parts.txt"));
  const QByteArray partsBytes = concatListOfFiles(parts);
  auto writing = writeWholeFile(partsList, partsBytes);
  co_await std::move(writing);
  // Asked of the original video and not of the parts, because the sound comes from there.
  auto asking = ffmpeg_internal::mp4CopyOf(path);
  const StreamCopy copy = co_await std::move(asking);
  const QString out = ffmpeg_internal::fresh(QStringLiteral("mp4"));
  QString log;
  auto joining = ffmpeg_internal::runFFmpeg(captionJoinArguments(partsList, path, out, copy), &log);
  if (co_await std::move(joining)) {
    auto ready = whatsappReady(out);
    const QString result = co_await std::move(ready);
    // Removed only when the result is ready. If the join or the step after it fails, the finished
    // parts remain, and a repeated call has only the join left to do.
    QDir(work.folder()).removeRecursively();
    co_return result;
  }
  debugLog("caption video join", log);
  const QString last = ffmpeg_internal::lastError(log);
  throw jobFailure(log, last.isEmpty() ? QStringLiteral("Could not put the video together.")
                                            : QStringLiteral("Could not put the video together: ") + last);
}

}  // namespace kelvo
