/*
 * Runs the waits between choosing a file and having it on the timeline, as coroutines over
 * dialogs, probing, downloads and slideshow making. pickAndAdd and addLink end in addPath,
 * pickPhotos in addPhotos; addPath sends photo names to addPhotos and probes the rest for
 * placeMedia, where a finished slideshow ends up too. New tracks are put into the project directly
 * and followed by markUnsaved, while selection, playhead and busy state change inside steps given
 * to host->rebuild. The flows hold a QPointer to the page, which turns null when the page is
 * destroyed, and test it after a wait before they touch the host again.
 */
#include "ui/media_edit_adding_flow.h"

#include "services/media_edit_changes.h"
#include "ui/media_edit_questions.h"
#include "ui/photo_length_dialog.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "dialogs/dialogs.h"
#include "engine_binding.h"
#include "messages/failure_text.h"
#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"

#include <QFileInfo>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace kelvo {

namespace {

// The shortest gap between two showings of a download's progress: 200 ms allows about five page
// rebuilds a second.
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

// How long each photo shows: the photo length dialog over a timeline, else
// a plain number question.
QCoro::Task<std::optional<double>> askSeconds(MediaEditHost* host, int count, bool hasTimeline) {
  if (hasTimeline) {
    auto asking = askPhotoLength(host->page(), count,
                                 host->project().video ? QStringLiteral("the video") : QStringLiteral("the sound"));
    co_return co_await std::move(asking);
  }
  // The answer is in seconds and may be a fraction, from 0.2 up to 14400, which is four hours.
  auto asking = askNumber(host->page(),
                          count == 1 ? QStringLiteral("How long does the photo show?")
                                     : QStringLiteral("How long does each photo show?"),
                          {.label = QStringLiteral("seconds"),
                           .initial = 5,
                           .okLabel = QStringLiteral("Next"),
                           .min = 0.2,
                           .max = 14400,
                           .decimal = true});
  co_return co_await std::move(asking);
}

// After a new video: the first separate sound whose length differs is asked about.
QCoro::Task<void> askFirstMismatch(MediaEditHost* host, TrackRef candidate) {
  const QPointer<QWidget> shown(host->page());
  const std::optional<LengthMismatch> mismatch = host->project().lengthMismatch(candidate);
  if (!mismatch) co_return;
  auto asking = askLengthFix(host->page(), host->project(), *mismatch);
  const std::optional<LengthFix> fix = co_await std::move(asking);
  // An empty answer leaves both lengths as they are; the mismatch is then simply kept.
  if (!shown || !fix) co_return;
  host->rebuild([mismatch, fix] { EditProject::fixLength(*mismatch, *fix); });
}

}  // namespace

QString videoFilter() { return QStringLiteral("Videos (*.mp4 *.mov *.m4v *.mkv *.webm *.3gp *.avi)"); }
QString soundFilter() { return QStringLiteral("Sounds (*.mp3 *.m4a *.aac *.wav *.ogg *.flac *.opus *.wma)"); }
QString photoFilter() { return QStringLiteral("Photos (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.heic)"); }

// The name, not the path, decides whether the file is a photo. Photos skip the probe, as their
// length is asked for and not read.
QCoro::Task<void> addPath(MediaEditHost* host, QString path, QString name) {
  if (isImageName(name)) {
    auto adding = addPhotos(host, {{name, path}});
    co_await std::move(adding);
    co_return;
  }
  const QPointer<QWidget> shown(host->page());
  // A file that states no length is read to its end, which takes as long as
  // the file is large: Stop and Back end the reading.
  auto reading = std::make_shared<JobStop>();
  // The same stop object is given to the host, to the busy card's Stop and to the probe, so either
  // of the first two can end the reading that the probe does.
  host->setRunningReading(reading);
  host->rebuild([host, name, reading] {
    host->setBusy(QStringLiteral("Reading ") + name + QStringLiteral("…"), std::nullopt, [reading] { reading->stop(); });
  });
  auto probing = probeMedia(path, reading);
  const std::optional<MediaProbe> probe = co_await std::move(probing);
  if (!shown) co_return;
  // The reading is unregistered and the busy state cleared before the result is looked at, so that
  // a stopped or unreadable file does not leave the page locked.
  host->setRunningReading(nullptr);
  host->rebuild([host] { host->setBusy(std::nullopt); });
  // Tested before the probe result, so that a reading the user stopped ends silently and is not
  // reported as an unreadable file.
  if (reading->stopped()) co_return;
  if (!probe) {
    host->say(QStringLiteral("That is not a video or sound this editor can read."));
    co_return;
  }
  auto placing = placeMedia(host, path, name, *probe);
  co_await std::move(placing);
}

QCoro::Task<void> placeMedia(MediaEditHost* host, QString path, QString name, MediaProbe probe) {
  const QPointer<QWidget> shown(host->page());
  EditProject& project = host->project();
  // Taken before dropVideo below: a replacing video starts at the origin the project had with the
  // old one. In an empty project the track starts at 0.
  const double start = project.isEmpty() ? 0 : project.origin();
  if (probe.hasVideo) {
    if (project.video) {
      auto asking = kelvoConfirm(host->page(), QStringLiteral("Replace the video?"),
                                 QStringLiteral("This editor holds one video. The new one takes its place, and its sound."));
      const bool replace = co_await std::move(asking);
      if (!shown || !replace) co_return;
    }
    // Reached with no video or with a confirmed replacement. The old video goes first, then the
    // new track takes its slot, and addVideoSound adds its sound when the probe found one.
    host->dropVideo();
    TrackRef video = newTrack(project, TrackKind::video, path, name, probe.duration, start);
    project.video = video;
    host->markUnsaved();
    if (probe.hasAudio) project.addVideoSound(*video);
    auto loading = host->loadVideo(video);
    co_await std::move(loading);
    if (!shown) co_return;
    // Selected only once loadVideo has finished. The cut selection is cleared because the
    // selection bar shows a cut in preference to a track.
    host->rebuild([host, video] {
      host->selection().track = video;
      host->selection().cut.reset();
      host->view().playhead = host->project().origin();
    });
    // One question at most: linked sounds and those of matching length are passed over, and the
    // loop ends after the first that differs. With a linked sound, then two separate ones that
    // both differ, just the second of the three is asked about. The loop runs over a copy of the
    // list.
    for (const TrackRef& sound : std::vector<TrackRef>(project.audio)) {
      if (sound->linked || !project.lengthMismatch(sound)) continue;
      auto asking = askFirstMismatch(host, sound);
      co_await std::move(asking);
      break;
    }
  } else {
    TrackRef sound = newTrack(project, TrackKind::audio, path, name, probe.duration, start);
    project.audio.push_back(sound);
    host->markUnsaved();
    host->rebuild([host, sound] {
      host->selection().track = sound;
      host->selection().cut.reset();
    });
    auto asking = askFirstMismatch(host, sound);
    co_await std::move(asking);
  }
  // The empty step changes nothing itself; it makes the page show the state after the questions,
  // whether or not a fix was chosen.
  if (shown) host->rebuild([] {});
}

QCoro::Task<void> addPhotos(MediaEditHost* host, std::vector<PhotoPick> photos) {
  // From here on there is at least one photo, which photos.front() and added.back() below rely on.
  if (photos.empty()) co_return;
  const QPointer<QWidget> shown(host->page());
  const bool hasVideo = static_cast<bool>(host->project().video);
  // A sound alone counts as a timeline for the length question, but only a main video turns the
  // photos into overlays; beside a sound alone they become the main track.
  const bool hasTimeline = hasVideo || !host->project().audio.empty();
  auto asking = askSeconds(host, int(photos.size()), hasTimeline);
  const std::optional<double> seconds = co_await std::move(asking);
  if (!shown || !seconds) co_return;

  if (hasVideo) {
    auto choosing = askPhotoLayer(host->page(), host->project());
    const std::optional<int> layer = co_await std::move(choosing);
    if (!shown || !layer) co_return;
    // The overlays are added at the playhead on the chosen layer, and the last one is left
    // selected.
    const std::vector<TrackRef> added =
        addOverlayPhotos(host->project(), photos, *seconds, *layer, host->view().playhead);
    host->markUnsaved();
    host->rebuild([host, last = added.back()] {
      host->selection().track = last;
      host->selection().cut.reset();
    });
    co_return;
  }

  EditProject& project = host->project();
  // The answer is turned into the length used per photo on the main track, for the single still as
  // well as for each slideshow item.
  const double each = mainPhotoSeconds(project, *seconds, int(photos.size()));
  // A single photo needs no slideshow file: the track points at the photo itself and isStill marks
  // it as such.
  if (photos.size() == 1) {
    TrackRef still = newTrack(project, TrackKind::video, photos.front().path, photos.front().name, each,
                              project.isEmpty() ? 0 : project.origin());
    still->isStill = true;
    project.video = still;
    host->markUnsaved();
    host->rebuild([host, still] {
      host->selection().track = still;
      host->selection().cut.reset();
      host->view().playhead = host->project().origin();
    });
    // Here the track is selected before it is loaded. The host is not used after this wait, so no
    // test of the page follows.
    auto loading = host->loadVideo(still);
    co_await std::move(loading);
    co_return;
  }
  try {
    host->rebuild([host] { host->setBusy(QStringLiteral("Creating slideshow…")); });
    std::vector<SlideshowItem> items;
    // Every item gets the same length: with `each` at 5, three photos become three items of 5
    // seconds.
    for (const PhotoPick& photo : photos) items.push_back({photo.path, each});
    auto making = makeSlideshow(std::move(items));
    const QString slideshow = co_await std::move(making);
    if (!shown) co_return;
    host->rebuild([host] { host->setBusy(std::nullopt); });
    auto probing = probeMedia(slideshow);
    const std::optional<MediaProbe> probe = co_await std::move(probing);
    if (!shown) co_return;
    if (!probe) {
      host->say(QStringLiteral("Could not read the slideshow."));
      co_return;
    }
    // The slideshow is now an ordinary video file and is placed like one, under a name made from
    // the number of photos.
    auto placing = placeMedia(host, slideshow, slideshowName(int(photos.size())), *probe);
    co_await std::move(placing);
  } catch (const std::exception& error) {
    // An exception can arrive after the page has gone, so the page is tested here as well before
    // the busy state is cleared and the failure told.
    if (!shown) co_return;
    host->rebuild([host] { host->setBusy(std::nullopt); });
    host->say(failureText(error));
  }
}

QCoro::Task<void> addLink(MediaEditHost* host) {
  const QPointer<QWidget> shown(host->page());
  auto asking = askLink(host->page());
  const std::optional<QString> text = co_await std::move(asking);
  if (!shown || !text) co_return;
  const QUrl link(*text);
  try {
    auto control = std::make_shared<MediaDownload>();
    // Stop aborts the download, which deletes its part and says nothing.
    host->rebuild([host, control] { host->setBusy(QStringLiteral("Downloading…"), std::nullopt, [control] { control->cancel(); }); });
    // Each showing rebuilds the page: a few times a second is enough, and
    // the end is always shown.
    auto lastShown = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    auto fetching = downloadMedia(
        link,
        [host, shown, control, lastShown](std::optional<double> fraction) {
          const auto now = std::chrono::steady_clock::now();
          // Reports at 0, 50 and 210 ms are shown, skipped and shown. An unknown fraction also
          // differs from 1.0, so it is held back in the same way, while 1.0 passes at once.
          if (!shown || (*lastShown && now - **lastShown < kProgressEvery && fraction != 1.0)) return;
          *lastShown = now;
          host->rebuild([host, fraction, control] {
            host->setBusy(QStringLiteral("Downloading…"), fraction, [control] { control->cancel(); });
          });
        },
        control);
    const QString file = co_await std::move(fetching);
    if (!shown) co_return;
    host->rebuild([host] { host->setBusy(std::nullopt); });
    // The file is named after the link, and that name decides between photo and probe. The call
    // stays inside the try, so a failure while adding is told like a failed download.
    auto adding = addPath(host, file, linkName(link));
    co_await std::move(adding);
  } catch (const std::exception& error) {
    if (!shown) co_return;
    host->rebuild([host] { host->setBusy(std::nullopt); });
    const QString message = failureText(error);
    // A stopped download arrives as an exception too and is told apart by its text alone, so this
    // string must stay equal to the one failureText gives for it.
    if (message != QStringLiteral("Stopped.")) host->say(message);
  }
}

QCoro::Task<void> pickAndAdd(MediaEditHost* host, QString title, QString filter) {
  const QPointer<QWidget> shown(host->page());
  FileDialogs* dialogs = kelvo::service<FileDialogs>();
  if (dialogs == nullptr) {
    host->say(QStringLiteral("There is no file dialog on this system."));
    co_return;
  }
  auto asking = dialogs->openLocation(title, {filter});
  const std::optional<QString> path = co_await std::move(asking);
  if (!shown || !path) co_return;
  // The filter only shapes the dialog; what the file becomes is decided by addPath from its name
  // and probe, so a video picked under "Add sound" is still placed as a video.
  auto adding = addPath(host, *path, suggestedName(*path).fileName);
  co_await std::move(adding);
}

QCoro::Task<void> pickPhotos(MediaEditHost* host, QString title) {
  const QPointer<QWidget> shown(host->page());
  FileDialogs* dialogs = kelvo::service<FileDialogs>();
  if (dialogs == nullptr) {
    host->say(QStringLiteral("There is no file dialog on this system."));
    co_return;
  }
  auto asking = dialogs->openLocations(title, {photoFilter()});
  const QStringList paths = co_await std::move(asking);
  if (!shown || paths.isEmpty()) co_return;
  std::vector<PhotoPick> photos;
  // The order of the paths is kept, and with it the order of the photos in a slideshow.
  for (const QString& path : paths) photos.push_back({suggestedName(path).fileName, path});
  auto adding = addPhotos(host, std::move(photos));
  co_await std::move(adding);
}

}  // namespace kelvo
