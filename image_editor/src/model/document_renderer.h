// The one renderer of an edit: it draws a document onto any painter at any
// scale; the view and the export both use it, so the export writes what
// the view showed.
#pragma once

#include "model/editor_document.h"
#include "model/stroke_path.h"

class QPainter;

namespace kelvo {

struct RenderOptions {
  // The picture to draw in place of the document's own (any resolution; it
  // is stretched over the picture's pixels), already with the document's
  // look; a null image draws the document's picture with its look.
  QImage lookedPicture;
  // Draw the whole turned picture, ignoring the crop (the crop editor).
  bool ignoreCrop = false;
  // Leave out these layers (one being edited is drawn by its editor).
  QString hiddenLayer;
  bool drawLayers = true;
};

// The transform from picture coordinates to `target` for a document (its
// framed size stretched over the target).
QTransform pictureToTarget(const EditorDocument& document, const QRectF& target, bool ignoreCrop = false);

void renderDocument(QPainter& painter, const EditorDocument& document, const QRectF& target,
                    const StrokePathBuilders& builders, const RenderOptions& options = {});

// One layer, with the painter already in picture coordinates.
void renderLayer(QPainter& painter, const EditorLayer& layer, QSize pictureSize, const StrokePathBuilders& builders);

}  // namespace kelvo
