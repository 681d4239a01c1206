/*
 * Keeps document snapshots and the index of the current one; undo and redo only move the index.
 */
#include "model/edit_history.h"

#include "model/editor_error.h"

namespace kelvo {

EditHistory::EditHistory(EditorDocument first) { steps_.push_back(std::move(first)); }

EditHistory::EditHistory(std::vector<EditorDocument> steps, int position) : steps_(std::move(steps)), position_(position) {
  if (steps_.empty() || position_ < 0 || position_ >= int(steps_.size()))
    throw ImageEditorError("The edit history's position is outside it.");
}

void EditHistory::push(EditorDocument next) {
  // sameEdits ignores the picture, so the pixel buffers are compared as well, by address.
  if (!steps_.empty() && current().sameEdits(next) && current().picture.constBits() == next.picture.constBits()) return;
  // With five steps and position 2, steps 3 and 4 go and the new one becomes step 3.
  if (!steps_.empty()) steps_.erase(steps_.begin() + position_ + 1, steps_.end());
  steps_.push_back(std::move(next));
  position_ = int(steps_.size()) - 1;
}

void EditHistory::undo() {
  if (canUndo()) --position_;
}

void EditHistory::redo() {
  if (canRedo()) ++position_;
}

void EditHistory::replacePicture(const QImage& picture) {
  for (EditorDocument& step : steps_) step = step.withPicture(picture);
}

}  // namespace kelvo
