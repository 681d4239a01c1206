/*
 * Edits one track in coroutines that wait for a sheet, an editor or a probe, then change the
 * project through the host's rebuild. editTrack applies the sheet's numbers first and goes on to
 * openOwnEditor only when the answer asks for it. openOwnEditor gets a file path from the editor
 * for the track's kind and puts it on the track. The page can be destroyed during a wait, so a
 * QPointer to it is checked before the host is used again.
 */
#include "ui/media_edit_track_flow.h"

#include "services/media_edit_changes.h"
#include "ui/track_edit_sheet.h"

#include "app_folders.h"
#include "clock.h"
#include "messages/failure_text.h"
#include "services/camera_media.h"
#include "services/ffmpeg_jobs.h"
#include "services/photo_editor_hooks.h"
#include "services/photo_file.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "worker.h"

#include <QFile>
#include <QPointer>

#include <stdexcept>

namespace kelvo {

namespace media_edit_internal {

// Compares the eight-byte PNG signature; shorter or empty bytes count as jpg.
QString pictureExtension(const QByteArray& bytes) {
  return bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")) ? QStringLiteral("png") : QStringLiteral("jpg");
}

}  // namespace media_edit_internal

namespace {

// A new file in the temporary folder holding the photo editor's picture.
QCoro::Task<QString> writeLayerPicture(QByteArray bytes) {
  // The microsecond stamp keeps the new picture's path apart from the track's old one, which
  // openOwnEditor relies on to see a change.
  const QString path = AppFolders::join(AppFolders::temporary(),
                                        QStringLiteral("layer_%1.%2").arg(Clock::nowMicros())
                                            .arg(media_edit_internal::pictureExtension(bytes)));
  auto writing = writeWholeFile(path, bytes);
  co_await std::move(writing);
  co_return path;
}

}  // namespace

bool hasOwnEditor(const EditProject& project, const EditTrack& track) {
  if (track.isStill) return static_cast<bool>(PhotoEditHooks::editPhoto);
  if (track.kind == TrackKind::audio) return static_cast<bool>(SoundEditHooks::editAudioRecording);
  // Compared by address: of the video tracks only the project's main one qualifies, and another
  // one gets false.
  return project.video.get() == &track && static_cast<bool>(VideoEditHooks::editVideo);
}

QCoro::Task<void> editTrack(MediaEditHost* host, TrackRef track) {
  const QPointer<QWidget> shown(host->page());
  host->stopPlayback();
  // Read once before the sheet opens, so the start it answers is applied against the same origin
  // the sheet was given.
  const double origin = host->project().origin();
  auto asking = showTrackEditSheet(host->page(), track, origin, &host->project(), [host, shown] {
    if (shown) host->rebuild([] {});
  }, hasOwnEditor(host->project(), *track));
  const std::optional<TrackEditResult> answer = co_await std::move(asking);
  if (!shown || !answer) co_return;
  host->rebuild([host, track, origin, answer] {
    applyTrackEdit(host->project(), track, origin, answer->start, answer->length, answer->level);
    if (track->kind == TrackKind::audio) host->soundVolumeChanged(track, answer->level);
    host->markUnsaved();
  });
  if (answer->result == QStringLiteral("editor")) {
    auto opening = openOwnEditor(host, track);
    co_await std::move(opening);
  }
}

QCoro::Task<void> openOwnEditor(MediaEditHost* host, TrackRef track) {
  const QPointer<QWidget> shown(host->page());
  std::optional<QString> edited;
  try {
    if (track->isStill) {
      if (!PhotoEditHooks::editPhoto) co_return;
      const QString path = track->path;
      // The lambda holds its own copy of the path, so the worker reads the file without touching
      // the track.
      auto reading = onWorker([path] { return readPhotoFile(path); });
      const QByteArray bytes = co_await std::move(reading);
      if (!shown) co_return;
      auto editing = PhotoEditHooks::editPhoto(host->page(), bytes, nullptr, std::nullopt, {});
      const std::optional<QByteArray> result = co_await std::move(editing);
      if (!shown || !result) co_return;
      auto writing = writeLayerPicture(*result);
      edited = co_await std::move(writing);
    } else if (track->kind == TrackKind::audio) {
      if (!SoundEditHooks::editAudioRecording) co_return;
      auto editing = SoundEditHooks::editAudioRecording(host->page(), track->path, {});
      edited = co_await std::move(editing);
    } else {
      if (!VideoEditHooks::editVideo) co_return;
      auto editing = VideoEditHooks::editVideo(host->page(), track->path, {});
      edited = co_await std::move(editing);
    }
  } catch (const std::exception& error) {
    if (shown) host->say(failureText(error));
    co_return;
  }
  // No result, or the path the track already has, leaves the project and its saved state
  // untouched.
  if (!shown || !edited || *edited == track->path) co_return;
  if (track->isStill) {
    host->rebuild([host, track, edited] {
      track->path = *edited;
      host->markUnsaved();
    });
    co_return;
  }
  // Probed before the rebuild because replaceTrackFile takes the new duration; a file that cannot
  // be probed leaves the track as it was.
  auto probing = probeMedia(*edited);
  const std::optional<MediaProbe> probe = co_await std::move(probing);
  if (!shown) co_return;
  if (!probe) {
    host->say(QStringLiteral("The edited file could not be read."));
    co_return;
  }
  host->rebuild([host, track, edited, probe] {
    replaceTrackFile(host->project(), track, *edited, probe->duration);
    host->markUnsaved();
  });
  // For the main video the load is awaited first, so trackFileChanged runs for it and its linked
  // sounds only after loadVideo has finished.
  if (track == host->project().video) {
    auto loading = host->loadVideo(track);
    co_await std::move(loading);
    if (!shown) co_return;
  }
  host->trackFileChanged(track);
  // The main video's own sounds now play the new file too.
  if (track == host->project().video)
    for (const TrackRef& sound : host->project().audio)
      if (sound->linked && sound->path == *edited) host->trackFileChanged(sound);
}

}  // namespace kelvo
