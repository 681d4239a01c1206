// The capture screen's photos: taking one, then the review the after-photo
// choice settles (save it, edit it or discard it, and take another or go
// back), asked on the review panel when the choice is to ask.
#pragma once

#include "services/captured_file.h"
#include "ui/capture_screen_hooks.h"
#include "ui/photo_review.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

enum class AfterPhoto;

class PhotoTaking {
 public:
  // Without `save` a photo taken is the screen's answer; without `edit`
  // the review offers no edit.
  PhotoTaking(CaptureScreenHooks hooks, SavePhoto save, EditPhoto edit);

  std::optional<CapturedFile> review() const { return review_; }
  bool takingPhoto() const { return takingPhoto_; }
  // What the review panel shows of the photo under review.
  PhotoReview::Params reviewParams();

  QCoro::Task<void> takePhoto();

 private:
  QCoro::Task<void> arrived(CapturedFile photo);
  QCoro::Task<void> chose(AfterPhoto member);
  QCoro::Task<void> act(AfterPhoto member);
  QCoro::Task<void> saveReview(bool back);
  QCoro::Task<void> discardReview(bool back);
  QCoro::Task<void> editReview();
  QCoro::Task<bool> confirmDiscard();

  CaptureScreenHooks hooks_;
  SavePhoto save_;
  EditPhoto edit_;
  bool takingPhoto_ = false;
  std::optional<CapturedFile> review_;
  bool savingReview_ = false;
  bool dontAsk_ = false;
};

}  // namespace kelvo
