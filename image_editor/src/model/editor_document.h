// One state of an edit: the opened picture, its frame (crop, turns,
// mirror), its look (tune and filter) and the ordered layers, bottom first.
// A value: every change makes a new document; the picture and the layers
// are shared between copies.
#pragma once

#include "model/editor_layer.h"
#include "model/picture_geometry.h"
#include "model/picture_look.h"

#include <QImage>

#include <vector>

namespace kelvo {

struct EditorDocument {
  QImage picture;  // decoded, its orientation applied
  PictureFrame frame;
  TuneSettings tune;
  QString filter;  // a filter preset's id, "" for none
  std::vector<LayerPtr> layers;

  QSize pictureSize() const { return picture.size(); }
  // The size of the edited picture.
  QSize framedSize() const { return kelvo::framedSize(frame, picture.size()); }
  QTransform pictureToFramed() const { return kelvo::pictureToFramed(frame, picture.size()); }

  EditorDocument withLayers(std::vector<LayerPtr> list) const;
  EditorDocument withFrame(PictureFrame value) const;
  EditorDocument withLook(TuneSettings tuneValue, QString filterId) const;
  EditorDocument withPicture(QImage value) const;

  // The layer with `id` and its place in the list, or -1.
  int indexOf(const QString& id) const;
  // The same edits: frame, look and the very same layer objects in order.
  bool sameEdits(const EditorDocument& other) const;
};

// The layers with `layer` put in place of the one with its id, or added on
// top when none has it.
std::vector<LayerPtr> withLayer(std::vector<LayerPtr> layers, LayerPtr layer);
std::vector<LayerPtr> withoutLayer(std::vector<LayerPtr> layers, const QString& id);

}  // namespace kelvo
