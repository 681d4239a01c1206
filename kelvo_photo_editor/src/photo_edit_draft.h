// What a stored "photo_edit" draft holds for the editor: the edit history
// to put back and the paint layers drawn since. Reads outside data (a
// stored draft) and runs on any thread.
#pragma once

#include "json_files.h"
#include "model/edit_history.h"
#include "model/editor_layer.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

// The draft's history; none when it holds no history object. Throws
// std::runtime_error when the history is damaged.
std::optional<EditHistory> draftHistory(const Json& draft);
// The draft's paint layers (objects of its "paint" list; none without the
// list). Throws std::runtime_error when the list or a layer is damaged.
std::vector<LayerPtr> draftPaint(const Json& draft);
// Why a stored draft is none the editor can use (the draft store keeps it
// aside): its history cannot be read, or it has neither a history nor a
// face look. Nothing when it can be put back.
std::optional<QString> unusablePhotoDraft(const Json& draft);

}  // namespace kelvo
