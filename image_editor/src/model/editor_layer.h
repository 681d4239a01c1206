// The layers of an edit: free-hand strokes and text layers, each with its
// own place, scale and rotation over the picture. Layers are immutable and
// shared between the snapshots of the history (LayerPtr).
//
// Coordinates are those of the opened picture (its pixels, orientation
// applied). A layer's content is drawn around its own origin; its matrix
// puts that origin at `position`, then scales and rotates it.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kelvo {

// The paint modes of the paint editor; strokes remember the one they were
// drawn with so the same path builder draws them again.
enum class PaintMode { pen, highlighter, eraser, moveAndZoom };

struct StrokePaint {
  QColor colour = Qt::white;
  double width = 8;  // in picture pixels
};

// A free-hand stroke: its points around the layer's origin, where a
// missing point marks a break between two sub-paths.
struct StrokeLayer {
  std::vector<std::optional<QPointF>> points;
  StrokePaint paint;
  PaintMode mode = PaintMode::pen;
};

enum class TextBackgroundMode { backgroundAndColour, colourOnly };

struct TextLayer {
  QString text;
  Qt::Alignment alignment = Qt::AlignHCenter;
  QColor textColour = Qt::white;
  QColor backgroundColour = Qt::transparent;
  TextBackgroundMode backgroundMode = TextBackgroundMode::colourOnly;
  double fontScale = 1.0;
};

struct EditorLayer {
  QString id;
  QPointF position;
  double scale = 1.0;
  double rotation = 0.0;  // degrees, clockwise
  // Drawn mirrored left to right about its origin: a text added on a
  // mirrored picture carries it so that the two mirrors cancel.
  bool mirror = false;
  std::variant<StrokeLayer, TextLayer> content;

  bool isStroke() const { return std::holds_alternative<StrokeLayer>(content); }
  bool isText() const { return std::holds_alternative<TextLayer>(content); }
  const StrokeLayer* stroke() const { return std::get_if<StrokeLayer>(&content); }
  const TextLayer* text() const { return std::get_if<TextLayer>(&content); }
};

using LayerPtr = std::shared_ptr<const EditorLayer>;

// A fresh layer id, unique within the run.
QString newLayerId();

// From the layer's own coordinates to picture coordinates (its mirror
// first, then its scale, rotation and place).
QTransform layerMatrix(const EditorLayer& layer);

// A stroke made of points in picture coordinates: the layer's origin is put
// at the centre of their bounds, so it scales and turns about its middle.
EditorLayer strokeFromPicturePoints(std::vector<std::optional<QPointF>> points, StrokePaint paint, PaintMode mode,
                                    QString id = {});

// A text layer centred at `centre` of the picture.
EditorLayer textLayerAt(const TextLayer& text, QPointF centre, QString id = {});

// The pixel size of a text layer's letters at font scale 1 on a picture of
// `pictureSize`.
double textBaseSize(QSize pictureSize);

// The outline a layer takes in its own coordinates: the box of a text, the
// painted shape of a stroke. Hit tests and the selection frame use it.
QPainterPath layerShape(const EditorLayer& layer, QSize pictureSize);

// The same copied with another place, scale or rotation.
EditorLayer movedLayer(const EditorLayer& layer, QPointF position, double scale, double rotation);

}  // namespace kelvo
