// The undo history: snapshots of the document and the position of the one
// shown. A new step drops the steps that were undone.
#pragma once

#include "model/editor_document.h"

#include <vector>

namespace kelvo {

class EditHistory {
 public:
  EditHistory() = default;
  explicit EditHistory(EditorDocument first);
  // Steps read from a stored history; throws when the position is outside.
  EditHistory(std::vector<EditorDocument> steps, int position);

  const EditorDocument& current() const { return steps_[size_t(position_)]; }
  int length() const { return int(steps_.size()); }
  int position() const { return position_; }
  bool canUndo() const { return position_ > 0; }
  bool canRedo() const { return position_ + 1 < length(); }
  const std::vector<EditorDocument>& steps() const { return steps_; }
  bool isEmpty() const { return steps_.empty(); }

  // Adds `next` after the current step (a step equal to the current one is
  // not added).
  void push(EditorDocument next);
  void undo();
  void redo();
  // Every step with another picture (the edits stay).
  void replacePicture(const QImage& picture);

 private:
  std::vector<EditorDocument> steps_;
  int position_ = 0;
};

}  // namespace kelvo
