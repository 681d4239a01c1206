// The item actions that hand an item to an editor or the transcriber, each
// offered only while its hook is set.
#include "ui/taken_items.h"

#include "services/camera_media_io.h"
#include "services/camera_roll.h"
#include "services/media_drafts.h"
#include "services/photo_file.h"
#include "services/photo_editor_hooks.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"

#include "background.h"
#include "still_shown.h"
#include "messages/failure_text.h"
#include "worker.h"

#include <QFile>

#include <stdexcept>

namespace kelvo {
namespace {

// The editor's result in place of its item. The item's unfinished edits of
// the other editors (a filter chosen and not applied) follow it to its new
// file; `editor`'s own draft was of the old file and goes with it.
QCoro::Task<void> replaceWith(CameraRoll* roll, CameraItem item, QString path, QString mime, QString editor) {
  auto replacing = roll->replace(std::move(item), std::move(path), std::move(mime), std::move(editor));
  (void)co_await std::move(replacing);
}

// The edited photo in place of its item; the photo's file in the
// temporary folder goes once the roll holds its copy.
QCoro::Task<void> keepAndReplace(CameraRoll* roll, CameraItem item, QByteArray bytes) {
  auto keeping = keepPhoto(std::move(bytes));
  const QString kept = co_await std::move(keeping);
  try {
    auto replacing = replaceWith(roll, std::move(item), kept, QStringLiteral("image/jpeg"),
                                 QString::fromLatin1(MediaDrafts::kPhotoEdit));
    co_await std::move(replacing);
  } catch (...) {
    // The editor keeps its draft and Done can be pressed again: this copy
    // is nobody's.
    QFile::remove(kept);
    throw;
  }
  QFile::remove(kept);
}

}  // namespace

bool TakenItems::hasEditor(CameraKind kind) {
  switch (kind) {
    case CameraKind::audio: return bool(SoundEditHooks::editAudioRecording);
    case CameraKind::video: return bool(VideoEditHooks::editVideo);
    case CameraKind::photo: break;
  }
  return bool(PhotoEditHooks::editPhoto);
}

void TakenItems::addEditorActions(std::vector<ItemAction>& actions, const CameraItem& item) {
  if (item.kind() != CameraKind::photo && SoundEditHooks::chunkedTranscriber) {
    actions.push_back({QStringLiteral("subtitles"), QColor(0xFF00897B), QStringLiteral("Transcribe audio"),
                       transcribing_ ? std::function<void()>()
                                     : std::function<void()>([this, item] { startLogged(transcribe(item), "camera"); }),
                       false});
  }
  if (item.kind() == CameraKind::audio && hasEditor(CameraKind::audio)) {
    actions.push_back({QStringLiteral("graphic_eq"), QColor(0xFF7B1FA2), QStringLiteral("Edit sound"),
                       [this, item] { startLogged(edit(item), "camera"); }, false});
  }
  if (item.kind() == CameraKind::photo && hasEditor(CameraKind::photo)) {
    actions.push_back({QStringLiteral("tune"), QColor(0xFF7B1FA2), QStringLiteral("Edit photo"),
                       [this, item] { startLogged(edit(item), "camera"); }, false});
  }
  if (item.kind() == CameraKind::video && hasEditor(CameraKind::video)) {
    actions.push_back({QStringLiteral("video_settings"), QColor(0xFF7B1FA2), QStringLiteral("Edit video"),
                       [this, item] { startLogged(edit(item), "camera"); }, false});
  }
  // The filter page makes a new file beside the photo or video.
  if (item.kind() != CameraKind::audio && PhotoEditHooks::pickFilter) {
    actions.push_back({QStringLiteral("photo_filter"), QColor(0xFFEF6C00), QStringLiteral("Filters"),
                       [this, item] { startLogged(filter(item), "camera"); }, false});
  }
}

QCoro::Task<void> TakenItems::edit(CameraItem item) {
  Json screen = {{"s", "edit"}, {"path", item.path().toStdString()}};
  TakenItems* taken = this;
  auto editing = remembered(std::move(screen), [taken, item]() { return editNow(taken, item); });
  co_await std::move(editing);
}

QCoro::Task<void> TakenItems::editNow(TakenItems* taken, CameraItem item) {
  QPointer<QWidget> context = taken->screen_;
  CameraRoll* roll = &taken->roll_;
  if (item.kind() == CameraKind::video || item.kind() == CameraKind::audio) {
    const bool sound = item.kind() == CameraKind::audio;
    const auto& hook = sound ? SoundEditHooks::editAudioRecording : VideoEditHooks::editVideo;
    if (!hook || !context) co_return;
    // The editor hands its result over to be kept before it drops its draft.
    const QPointer<TakenItems> keeper(taken);
    const QString mime = sound ? QStringLiteral("audio/mp4") : QStringLiteral("video/mp4");
    const QString editor = QString::fromLatin1(sound ? MediaDrafts::kSoundEdit : MediaDrafts::kVideoEdit);
    auto keep = [keeper, roll, item, mime, editor](QString path) {
      // The roll is the camera screen's: once it went, the editor keeps its draft.
      if (!keeper) throw std::runtime_error("the camera screen was closed");
      keeper->saveWordsNow();
      return replaceWith(roll, item, std::move(path), mime, editor);
    };
    auto editing = hook(context, item.path(), std::move(keep));
    co_await std::move(editing);
    co_return;
  }
  auto editing = editPhotoNow(taken, std::move(item), true);
  co_await std::move(editing);
}

QCoro::Task<void> TakenItems::editEntryPhoto(CameraEntry entry) {
  Json screen = {{"s", "entryEdit"}, {"id", entry.id().toStdString()}};
  TakenItems* taken = this;
  const CameraItem item = entry.item();
  auto editing = remembered(std::move(screen), [taken, item]() { return editPhotoNow(taken, item, false); });
  co_await std::move(editing);
}

QCoro::Task<void> TakenItems::editPhotoNow(TakenItems* taken, CameraItem item, bool sayUnreadable) {
  auto shown = stillShown(taken);
  QPointer<QWidget> context = taken->screen_;
  CameraRoll* roll = &taken->roll_;
  if (!PhotoEditHooks::editPhoto || !context) co_return;
  QByteArray bytes;
  try {
    const QString path = item.path();
    auto reading = onWorker([path] { return readPhotoFile(path); });
    bytes = co_await std::move(reading);
  } catch (const std::exception& error) {
    if (shown && sayUnreadable) taken->say(QStringLiteral("Could not open the photo: ") + failureText(error));
    co_return;
  }
  if (!shown || !context) co_return;
  // The editor keeps its result in the roll before it lets its draft go.
  PhotoEditHooks::Keep keep = [roll, item](QByteArray edited) { return keepAndReplace(roll, item, std::move(edited)); };
  auto editing = PhotoEditHooks::editPhoto(context, bytes, cameraPhotoEditorConfigs(), item.path(), std::move(keep));
  (void)co_await std::move(editing);
}

QCoro::Task<void> TakenItems::filter(CameraItem item) {
  Json screen = {{"s", "filter"}, {"path", item.path().toStdString()}};
  TakenItems* taken = this;
  auto filtering = remembered(std::move(screen), [taken, item]() { return filterNow(taken, item); });
  co_await std::move(filtering);
}

QCoro::Task<void> TakenItems::filterNow(TakenItems* taken, CameraItem item) {
  auto shown = stillShown(taken);
  QPointer<QWidget> context = taken->screen_;
  if (!PhotoEditHooks::pickFilter || !context) co_return;
  const bool video = item.kind() == CameraKind::video;
  auto picking = PhotoEditHooks::pickFilter(context, item.path(), video);
  const std::optional<QString> filtered = co_await std::move(picking);
  if (!filtered || !shown || !taken->screen_) co_return;
  try {
    auto adding = taken->roll_.add(*filtered, item.kind(),
                                   video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg"));
    (void)co_await std::move(adding);
  } catch (const std::exception& error) {
    if (shown) taken->say(QStringLiteral("Could not keep it: ") + failureText(error));
    co_return;
  }
  if (shown)
    taken->say(video ? QStringLiteral("The filtered video is at the top of the list.")
                     : QStringLiteral("The filtered photo is at the top of the list."));
}

QCoro::Task<void> TakenItems::transcribe(CameraItem item) {
  auto shown = stillShown(this);
  const std::shared_ptr<ChunkedTranscriber> transcriber = SoundEditHooks::chunkedTranscriber;
  if (transcribing_ || !transcriber) co_return;
  auto asking = transcriber->problem();
  const std::optional<QString> problem = co_await std::move(asking);
  if (!shown) co_return;
  if (problem) {
    say(transcriberNotReady(*problem));
    co_return;
  }
  // Edits waiting for their save land before the words are replaced.
  saveWordsNow();
  progress_ = 0;
  transcribing_ = true;
  transcribingPath_ = item.path();
  change();
  QPointer<TakenItems> self(this);
  try {
    auto writing = transcriber->transcribeTimed(item.path(), [self](int percent) {
      if (!self) return;
      self->progress_ = percent;
      emit self->progressChanged(percent);
    });
    std::vector<TimedWords> words = co_await std::move(writing);
    if (!shown) co_return;
    if (words.empty()) {
      say(QStringLiteral("The transcriber made nothing out of it."));
    } else {
      dropEditors(item.path());
      auto storing = roll_.setWords(item, std::move(words));
      (void)co_await std::move(storing);
    }
  } catch (const std::exception& error) {
    if (shown) say(QStringLiteral("Could not write it down: ") + failureText(error));
  }
  if (!shown) co_return;
  transcribing_ = false;
  transcribingPath_.reset();
  change();
}

}  // namespace kelvo
