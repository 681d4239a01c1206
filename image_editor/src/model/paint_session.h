// The paint editor's own history: it starts from the layers the main
// editor had when it opened, and every stroke or erasure is a step. Applied,
// its current layers become one step of the main history.
#pragma once

#include "model/editor_layer.h"

#include <QStringList>

#include <vector>

namespace kelvo {

class PaintSession {
 public:
  explicit PaintSession(std::vector<LayerPtr> opened);

  int historyLength() const { return int(steps_.size()); }
  int historyPosition() const { return position_; }
  bool canUndo() const { return position_ > 0; }
  bool canRedo() const { return position_ + 1 < historyLength(); }
  // The ids of the layers the editor was opened with.
  const QStringList& openedWithIds() const { return openedWith_; }
  // The layers of the current step, bottom first.
  const std::vector<LayerPtr>& layers() const { return steps_[size_t(position_)]; }
  // The layers of the current step that were not there when it opened.
  std::vector<LayerPtr> newLayers() const;

  void push(std::vector<LayerPtr> layers);
  void undo();
  void redo();

 private:
  std::vector<std::vector<LayerPtr>> steps_;
  int position_ = 0;
  QStringList openedWith_;
};

}  // namespace kelvo
