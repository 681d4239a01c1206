/*
 * Reads the parts of a stored draft out of its JSON. A missing part comes back empty, a damaged
 * one throws, and unusablePhotoDraft turns a throw from the history into a reason in words.
 */
#include "photo_edit_draft.h"

#include "image_editor_view.h"

#include <stdexcept>

namespace kelvo {

std::optional<EditHistory> draftHistory(const Json& draft) {
  if (!draft.is_object()) return std::nullopt;
  const auto history = draft.find("history");
  if (history == draft.end() || !history->is_object()) return std::nullopt;
  return ImageEditorView::readHistory(*history);
}

std::optional<QString> unusablePhotoDraft(const Json& draft) {
  try {
    if (draftHistory(draft)) return std::nullopt;
  } catch (const std::exception& error) {
    return QStringLiteral("its edit history cannot be read: %1").arg(QString::fromUtf8(error.what()));
  }
  // A look alone is still put back.
  const auto faces = draft.find("faces");
  // Reached only when the history was absent, since a damaged one has already returned its reason
  // above, face look or not.
  if (faces != draft.end() && faces->is_object()) return std::nullopt;
  return QStringLiteral("it holds no edit history");
}

std::vector<LayerPtr> draftPaint(const Json& draft) {
  std::vector<LayerPtr> paint;
  if (!draft.is_object()) return paint;
  const auto list = draft.find("paint");
  if (list == draft.end()) return paint;
  if (!list->is_array()) throw std::runtime_error("the paint list is not a list");
  // Elements that are not objects are passed over: [1, {...}] gives one layer.
  for (const Json& element : *list)
    if (element.is_object()) paint.push_back(ImageEditorView::readLayer(element));
  return paint;
}

}  // namespace kelvo
