// Where a text layer's letters and box lie around the layer's origin, and
// how they are painted; the renderer and the hit tests share it.
#pragma once

#include "model/editor_layer.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace kelvo {

QFont textLayerFont(const TextLayer& text, QSize pictureSize);
// The box around the letters (with its padding), centred on the origin.
QRectF textBox(const TextLayer& text, QSize pictureSize);
void paintTextLayer(QPainter& painter, const TextLayer& text, QSize pictureSize);

}  // namespace kelvo
