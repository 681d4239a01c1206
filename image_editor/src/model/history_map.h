// The map forms of layers and of the edit history, in our own versioned
// form. Reading checks every field and fails whole with ImageEditorError;
// these readers take outside data (stored drafts) and are plain functions.
//
//   {"format": "kelvo.image-edit", "version": 1, "position": 2,
//    "layers": [layer map, ...],              every layer once
//    "steps": [{"crop": [x, y, w, h] | null, "turns": 0, "flip": false,
//               "tune": {"brightness": 0, ...}, "filter": "",
//               "layers": [index into "layers", ...]}, ...]}
//
// A layer map: {"id", "kind": "stroke" | "text", "x", "y", "scale",
// "rotation", and "mirror": true when the layer is mirrored} and for a stroke "mode", "colour" ("#aarrggbb"), "width",
// "points" ([x, y] or null for a break); for a text "text", "align",
// "colour", "background", "backgroundMode", "fontScale".
#pragma once

#include "model/edit_history.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace kelvo {

inline constexpr int kEditHistoryVersion = 1;

nlohmann::ordered_json layerToMap(const EditorLayer& layer);
EditorLayer layerFromMap(const nlohmann::ordered_json& map);

// The steps' pictures are not stored: a history read back has null
// pictures until it is attached to one (attachPicture). What is written
// stays within what the reader takes: a longer history keeps its newest
// steps around its position, and one whose current step alone is too
// large throws ImageEditorError.
nlohmann::ordered_json historyToMap(const EditHistory& history);
EditHistory historyFromMap(const nlohmann::ordered_json& map);
// The same from JSON text (for readers of stored files and fuzzing).
EditHistory historyFromText(std::string_view text);

// Whether a layer stays near a picture of `pictureSize`: its place and its
// drawn extent within a hundred picture sizes of it.
bool layerFitsPicture(const EditorLayer& layer, QSize pictureSize);

// A read history on the picture it was made on; throws when a step's crop
// does not lie inside the picture or a layer lies far outside it.
EditHistory attachPicture(const EditHistory& stored, const QImage& picture);

}  // namespace kelvo
