#include "main.h"

#include "engine_binding.h"
#include "kelvo_camera_faces.h"
#include "photo_editor_entry.h"
#include "vedivuzave_camera_app.h"

#include "app_folders.h"
#include "background.h"
#include "chunked_transcriber.h"
#include "clock.h"
#include "desktop/desktop_links.h"
#include "freed_memory.h"
#include "kelvo_trash.h"
#include "picture_bound.h"
#include "permissions_card.h"
#include "services/camera_roll.h"
#include "services/ffmpeg_media_io.h"
#include "services/kelvo_transcriber.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "services/video_length_hook.h"
#include "temporary_leftovers.h"
#include "ui/audio_edit_page.h"
#include "ui/media_edit_page.h"
#include "ui/settings_card_hooks.h"
#include "ui/transcriber_card.h"
#include "ui/video_editor_attach.h"
#include "worker.h"
#include "write_leftovers.h"

namespace kelvo {
namespace {

// The working files earlier runs left in the temporary folder, their
// drafts and the stored files' writes a kill cut off. The roll loads first:
// it finishes the steps a kill cut off (a rename moves its drafts to the
// file's new name), so nothing a step under way moves is taken for a
// leftover. Anything changed after `now` (this start) is this run's own.
QCoro::Task<void> removeLeftoversOfEarlierRuns(QDateTime now) {
  CameraRoll& roll = CameraRoll::instance();
  auto loading = roll.load();
  co_await std::move(loading);
  // The home screen may have begun the load: it is waited for whole.
  auto settling = roll.settled();
  co_await std::move(settling);
  auto removing = onWorker([now] {
    const QString support = AppFolders::applicationSupportPath();
    const QString drafts = AppFolders::join(support, QStringLiteral("drafts"));
    // Drafts that cannot be read are kept aside before anything judges
    // the others by what they name, and told as the store's own are.
    (void)keepUnreadableDraftsAside(drafts);
    (void)removeOldWorkFolders(AppFolders::join(support, QStringLiteral("audio_edit")), drafts, now);
    (void)removeOldLeftovers(AppFolders::temporary(), drafts, now);
    for (const QString& folder : {support, drafts, AppFolders::join(support, KelvoTrash::kBinName)})
      (void)removeWriteLeftovers(folder, now);
  });
  co_await std::move(removing);
}

}  // namespace

void main() {
  // 1. The engine's binding comes before any use of its services.
  EngineBinding::ensureInitialized();
  // Pictures decode within the program's own bound, not Qt's default.
  boundPictureDecoding();
  // A closed screen's pictures and frames go back to the system.
  returnLargeBlocksWhenFreed();
  // Programs the desktop starts for us do not inherit this process's bus switch.
  routeDesktopLinks();
  // 2. The transcriber of whole recordings, in pieces of 30 seconds, and the
  //    start-up copy of its speech model.
  SoundEditHooks::chunkedTranscriber = std::make_shared<ChunkedWhisperTranscriber>(std::chrono::seconds(30));
  SoundEditHooks::ensureModel = &KelvoTranscriber::ensureModel;
  // 3. The camera settings screen's permissions and transcriber cards.
  permissionsCardBuilder = [](QWidget*) -> QWidget* {
    return new KelvoPermissionsCard(QStringLiteral("camera.settings.permissions"),
                                    {{KelvoAccess::camera, QStringLiteral("Taking photos and videos.")},
                                     {KelvoAccess::microphone, QStringLiteral("Sound for videos.")}});
  };
  transcriberCardBuilder = [](QWidget*) -> QWidget* { return new TranscriberCard(); };
  // The sound editor on the roll's sound items and the media editor's tracks.
  SoundEditHooks::editAudioRecording = editAudioRecording;
  // 4. The photo editor and its face hooks.
  attachPhotoEditor();
  KelvoCamera::attachFacesToPhotoEditor();
  // The simple video editor behind the roll's "Edit video".
  attachVideoEditor();
  // The media editor, for the browse section and the reopened screens.
  VideoEditHooks::openMediaEditor = &openMediaEditor;
  // The players of the viewer and the cards take a video's length from the
  // media service's one probe.
  VideoLengthHook::measure = &videoLength;
  // 5. The speech model is made ready beside the start-up, not awaited.
  if (SoundEditHooks::ensureModel) startLogged(SoundEditHooks::ensureModel(), "whisper auto-download");
  // 6. The application object, inside the engine's view.
  const QDateTime started = Clock::now();
  EngineContext* context = EngineBinding::context();
  VedivUzaveCameraApp::run(context ? context->view() : nullptr);
  // The working files and drafts earlier runs left, judged once the roll
  // has finished the steps a kill cut off.
  startLogged(removeLeftoversOfEarlierRuns(started), "temporary leftovers");
}

}  // namespace kelvo
