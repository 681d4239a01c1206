// The media editor's draft: the project read back when the editor opens,
// and written after each change of its JSON form (cleared when the project
// is empty), in the draft store under "media_editor" / "project".
#pragma once

#include "services/media_edit_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

class MediaEditDraft {
 public:
  using Exists = std::function<bool(const QString&)>;

  // Reads the stored draft once. Answers a project when one is stored and
  // `current` is still empty and the stored one keeps any track; from then
  // on changes are kept (ready).
  QCoro::Task<std::optional<EditProject>> read(const EditProject& current, Exists exists = usableMediaFile);

  // After each change: nothing before the draft was read, while dragging or
  // when the JSON text is unchanged; else saved, or cleared for an empty
  // project.
  void keep(const EditProject& project, bool dragging = false);

  // Remembers `project` as the stored one without writing it: what opening
  // changed of the stored project (a track left out, a length bounded)
  // stays out of the store until the user changes the project.
  void takeAsStored(const EditProject& project);

  // Stops keeping and clears the stored draft (leaving with "Discard").
  QCoro::Task<void> discard();
  // Clears the stored draft and remembers the project as kept (a finished
  // export).
  QCoro::Task<void> clear(const EditProject& project);

  bool ready() const { return ready_; }
  const QString& lastText() const { return lastText_; }

 private:
  bool ready_ = false;
  QString lastText_;
};

}  // namespace kelvo
