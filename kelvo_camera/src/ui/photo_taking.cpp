/*
 * Carries a photo from the camera to its end in a chain of coroutines. The camera's file is taken
 * in, then either given back as the screen's answer or put under review, where the stored
 * after-photo choice or a button on the panel saves, edits or discards it. The review and the busy
 * flags are the shared state, and hooks_.rebuild() makes their changes show. The screen may close
 * during a wait, so a step that uses members afterwards takes stillShown beforehand and checks it
 * first.
 */
#include "ui/photo_taking.h"

#include "services/camera_enums.h"
#include "services/camera_settings.h"
#include "services/camera_take_in.h"

#include "kelvo/camera/camera_service.h"

#include "background.h"
#include "debug_log.h"
#include "dialogs/dialogs.h"
#include "still_shown.h"
#include "worker.h"
#include "messages/failure_text.h"

#include <QFile>

namespace kelvo {
namespace {

// A file that is already gone counts as deleted, so only one that still exists after the try is
// logged. The path is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> forgetLogged(QString path) {
  auto removing = onWorker([path] { return QFile::remove(path) || !QFile::exists(path); });
  if (!co_await std::move(removing)) debugLog(kCaptureArea, QStringLiteral("Cannot delete ") + path);
}

// Deletes a file without waiting; a failure is logged.
void forget(const QString& path) { startLogged(forgetLogged(path), kCaptureArea); }

}  // namespace

PhotoTaking::PhotoTaking(CaptureScreenHooks hooks, SavePhoto save, EditPhoto edit)
    : hooks_(std::move(hooks)), save_(std::move(save)), edit_(std::move(edit)) {}

// takingPhoto_ stays set until the after-photo choice has been acted on, not just until the file
// arrives, so a press during an automatic save starts no second photo. An open review blocks one
// as well.
QCoro::Task<void> PhotoTaking::takePhoto() {
  if (!hooks_.cameraId() || takingPhoto_ || review_) co_return;
  auto shown = stillShown(hooks_.screen);
  takingPhoto_ = true;
  hooks_.rebuild();
  try {
    auto taking = hooks_.platform()->takePicture(*hooks_.cameraId());
    const QString file = co_await std::move(taking);
    auto moving = takeIn(file, QStringLiteral("jpg"));
    const QString moved = co_await std::move(moving);
    // Tested before save_ and hooks_ are read, since they may have gone with the screen.
    if (!shown) co_return;  // the file stays in the capture folder
    const CapturedFile photo{moved, kPhotoMime};
    if (!save_) {
      hooks_.popWith(photo);
      co_return;
    }
    auto arriving = arrived(photo);
    co_await std::move(arriving);
  } catch (const std::exception& error) {
    if (shown) hooks_.say(QStringLiteral("Could not take the photo: ") + failureText(error));
    else debugLog(kCaptureArea, error);
  }
  // Reached after a failure too, so the next press is accepted again.
  if (shown) {
    takingPhoto_ = false;
    hooks_.rebuild();
  }
}

// The review is set before the choice is acted on, because saving, editing and discarding all
// return at once without one. The switch starts off for each photo, and the choice to ask leaves
// the panel waiting for a button.
QCoro::Task<void> PhotoTaking::arrived(CapturedFile photo) {
  review_ = photo;
  dontAsk_ = false;
  hooks_.rebuild();
  AfterPhoto choice = CameraSettings::instance().afterPhoto();
  auto acting = act(choice);
  co_await std::move(acting);
}

QCoro::Task<void> PhotoTaking::act(AfterPhoto member) {
  switch (member) {
    case AfterPhoto::saveAnother: {
      auto saving = saveReview(false);
      co_await std::move(saving);
      break;
    }
    case AfterPhoto::saveBack: {
      auto saving = saveReview(true);
      co_await std::move(saving);
      break;
    }
    case AfterPhoto::edit: {
      auto editing = editReview();
      co_await std::move(editing);
      break;
    }
    case AfterPhoto::discardAnother: {
      auto discarding = discardReview(false);
      co_await std::move(discarding);
      break;
    }
    case AfterPhoto::discardBack: {
      auto discarding = discardReview(true);
      co_await std::move(discarding);
      break;
    }
    case AfterPhoto::ask:
      break;
  }
}

// The choice is stored before it is acted on, as acting may close the screen. With the switch on,
// a press that picks saveBack stores it, and arrived() does the same for the next photo without a
// press.
QCoro::Task<void> PhotoTaking::chose(AfterPhoto member) {
  if (dontAsk_) CameraSettings::instance().setAfterPhoto(member);
  auto acting = act(member);
  co_await std::move(acting);
}

QCoro::Task<void> PhotoTaking::saveReview(bool back) {
  // While one save runs, savingReview_ turns away a second save, and a discard or an edit too.
  if (!review_ || savingReview_) co_return;
  auto shown = stillShown(hooks_.screen);
  const CapturedFile photo = *review_;
  savingReview_ = true;
  hooks_.rebuild();
  bool saved = true;
  try {
    if (save_) {
      auto saving = save_(photo);
      co_await std::move(saving);
    }
  } catch (const std::exception& error) {
    saved = false;
    if (shown) hooks_.say(QStringLiteral("Could not save it: ") + failureText(error));
  }
  if (!shown) co_return;
  savingReview_ = false;
  if (!saved) {
    // The photo stays under review, so the user can try again or discard it.
    hooks_.rebuild();
    co_return;
  }
  if (back) {
    // The answer is empty because save_ has already been handed the photo.
    hooks_.popWith(std::nullopt);
    co_return;
  }
  review_.reset();
  hooks_.rebuild();
}

QCoro::Task<bool> PhotoTaking::confirmDiscard() {
  if (!CameraSettings::instance().confirmDiscard()) co_return true;
  auto asking = kelvoConfirm(hooks_.screen, QStringLiteral("Discard this photo?"), QStringLiteral("The photo will not be kept."),
                             {.cancelLabel = QStringLiteral("Keep"),
                              .confirmLabel = QStringLiteral("Discard"),
                              .destructive = true,
                              .icon = QStringLiteral("delete")});
  const bool yes = co_await std::move(asking);
  co_return yes;
}

QCoro::Task<void> PhotoTaking::discardReview(bool back) {
  if (!review_ || savingReview_) co_return;
  auto shown = stillShown(hooks_.screen);
  auto asking = confirmDiscard();
  const bool yes = co_await std::move(asking);
  // The dialog waits for the user, so the review is tested again: it may have ended meanwhile.
  if (!yes || !shown || !review_) co_return;
  // Copied first, since resetting the review destroys the path it holds.
  const QString path = review_->path;
  if (back) {
    hooks_.popWith(std::nullopt);
  } else {
    review_.reset();
    hooks_.rebuild();
  }
  forget(path);
}

// No edited file leaves the photo as it was. An edited one takes its place under review and is not
// saved here: the user still picks what happens to it.
QCoro::Task<void> PhotoTaking::editReview() {
  if (!review_ || !edit_ || savingReview_) co_return;
  auto shown = stillShown(hooks_.screen);
  const CapturedFile photo = *review_;
  auto editing = edit_(hooks_.screen, photo);
  const std::optional<CapturedFile> edited = co_await std::move(editing);
  if (!edited || !shown || !review_) co_return;
  review_ = *edited;
  hooks_.rebuild();
}

// Call only with a photo under review, as review_ is dereferenced untested. The callbacks hold
// `this` and must not outlive it.
PhotoReview::Params PhotoTaking::reviewParams() {
  return {.photo = *review_,
          .busy = savingReview_,
          .canEdit = static_cast<bool>(edit_),
          .dontAsk = dontAsk_,
          .onDontAsk = [this](bool on) { dontAsk_ = on; hooks_.rebuild(); },
          .onSaveAnother = [this] { startLogged(chose(AfterPhoto::saveAnother), kCaptureArea); },
          .onSaveBack = [this] { startLogged(chose(AfterPhoto::saveBack), kCaptureArea); },
          .onEdit = [this] { startLogged(chose(AfterPhoto::edit), kCaptureArea); },
          .onDiscardAnother = [this] { startLogged(chose(AfterPhoto::discardAnother), kCaptureArea); },
          .onDiscardBack = [this] { startLogged(chose(AfterPhoto::discardBack), kCaptureArea); }};
}

}  // namespace kelvo
