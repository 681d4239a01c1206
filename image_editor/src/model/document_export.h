// The export of an edit: rendered at the picture's own resolution, then
// fitted to the output size and encoded, with the source's EXIF block
// carried over. Runs on any thread.
#pragma once

#include "model/editor_document.h"
#include "model/picture_codec.h"
#include "model/stroke_path.h"

namespace kelvo {

// The edited picture at full resolution (the framed size).
QImage renderFullSize(const EditorDocument& document, const StrokePathBuilders& builders);

// The encoded output; throws ImageEditorError.
QByteArray exportDocument(const EditorDocument& document, const StrokePathBuilders& builders,
                          const OutputSettings& settings, const QByteArray& sourceBytes);

}  // namespace kelvo
