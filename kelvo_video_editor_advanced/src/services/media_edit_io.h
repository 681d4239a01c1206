// The media editor's file and network work: what a file holds before it
// becomes a track, photos turned into one video, the export of a project
// with progress and Stop, and the download of a pasted link. Every file
// made lies in the temporary folder and belongs to the caller. Failures
// meant for the user are CameraMediaException with a finished sentence.
// Everything runs on the application thread and waits for FFmpeg or the
// network asynchronously.
#pragma once

#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"
#include "services/media_edit_model.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace kelvo {

struct MediaProbe {
  double duration = 0;    // seconds, above 0
  bool hasVideo = false;  // a video stream other than a cover picture
  bool hasAudio = false;
};

class JobStop;

// What a file holds; nothing when it cannot be read or has no length, or
// once `stop` (when given) has ended the reading. Never throws.
QCoro::Task<std::optional<MediaProbe>> probeMedia(QString path, std::shared_ptr<JobStop> stop = {});

// A stored project made fit to open, and why some of its files could not be
// probed.
struct StoredProjectCheck {
  EditProject project;
  // Why each track that stays unprobed could not be probed (no FFprobe, a
  // time-out, a file that could not be opened, an answer without a length
  // or without a stream of the track's kind), in words for the user.
  std::vector<QString> unprobed;
};

// A stored project made fit to open: a track whose file, wherever it lies,
// is not a regular file or no media by its probe is dropped, and a file's
// length is bounded by its probed length. A track whose file could not be
// probed, or whose answer gives no length or no stream of the track's kind,
// stays as it was stored, to be probed again at the next opening. The
// tracks' files are probed side by side. Never throws.
QCoro::Task<StoredProjectCheck> checkStoredProject(EditProject project);

// What the editor says once when tracks could not be probed: "Some tracks
// could not be read (<each distinct reason>): they stay in the project as
// they were."
QString unprobedSentence(const std::vector<QString>& reasons);

struct SlideshowItem {
  QString path;
  double seconds = 0;
};

// One 1280 x 720 video of 24 pictures a second without sound, each photo
// fitted on black bars for its seconds, in order.
QCoro::Task<QString> makeSlideshow(std::vector<SlideshowItem> items);

// The handle of one export, made before it starts: Stop calls cancel().
class MediaExport {
 public:
  FfmpegJobHandle job;   // the attempt running, once the runner started it
  bool stopped = false;  // set once by cancel(), never cleared
  // Asks the runner to stop the running attempt; an attempt that has not
  // started yet is stopped as soon as it does.
  QCoro::Task<void> cancel();
};

using ExportProgress = std::function<void(double fraction)>;

// Renders the project into a file named after `name` (the user's name
// without extension) in a folder of its own in the temporary folder, as an
// MP3 or MP4. On Stop or failure nothing is left behind.
QCoro::Task<QString> exportProject(EditProject project, std::shared_ptr<MediaExport> control, bool mp3,
                                   QString name, ExportProgress onProgress = {});

// Removes an export's file and its folder once nothing needs them.
void removeExport(const QString& out);

// The handle of one download: Stop calls cancel().
class MediaDownload {
 public:
  void cancel();
  bool stopped() const { return stopped_; }

 private:
  friend class LinkFetch;
  bool stopped_ = false;
  QNetworkReply* reply_ = nullptr;
};

struct DownloadLimits {
  std::chrono::milliseconds answerWait{30'000};  // for the answer to begin
  std::chrono::milliseconds stallWait{30'000};   // between two pieces of the body
  std::int64_t maxBytes = 8LL * 1024 * 1024 * 1024;
};

// The fraction received, or nothing when the length was not announced.
using DownloadProgress = std::function<void(std::optional<double> fraction)>;

// Fetches an http or https link into a fresh file of the temporary folder.
// A failed or stopped download leaves no file behind.
QCoro::Task<QString> downloadMedia(QUrl link, DownloadProgress onProgress = {},
                                   std::shared_ptr<MediaDownload> control = {}, DownloadLimits limits = {});

namespace media_edit_internal {

// temporary folder / "edit_" + microseconds + "." + extension; never the
// name of a file that exists.
QString fresh(const QString& extension);

// The user's name made safe for a file name: \ / : * ? " < > | become "_",
// surrounding blanks trimmed; empty when nothing is left.
QString cleanName(const QString& name);

// A new folder "edit_" + microseconds in the temporary folder, holding the
// clean name (or the folder's own name when that is empty) + "." +
// extension. The folder is made; the file is not.
QString namedFile(const QString& name, const QString& extension);

// The extension a download is stored under: the last path segment's, when
// 1 to 4 letters or digits follow a dot that is not its first character;
// else "mp3" for an audio type, "mp4" for a video type, "bin" otherwise.
QString downloadExtension(const QUrl& link, const QString& contentType);

// Whether a content type names a web page or data rather than media.
bool isWebPageType(const QString& contentType);

// "Could not make the file." with the last log line that has text.
QString exportFailure(const QString& lastLog);

}  // namespace media_edit_internal
}  // namespace kelvo
