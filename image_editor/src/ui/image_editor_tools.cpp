// The image-editor view's sub-editors: the layer, paint and crop tools on
// the canvas and the bars that drive them, opening, applying and cancelling
// each sub-editor, the text layers the callbacks make, and the scene shown.
#include "image_editor_view.h"

#include "model/picture_look.h"
#include "ui/crop_bar.h"
#include "ui/crop_tool.h"
#include "ui/editor_canvas.h"
#include "ui/filter_bar.h"
#include "ui/layer_tool.h"
#include "ui/paint_bar.h"
#include "ui/paint_tool.h"
#include "ui/tune_bar.h"

#include "background.h"
#include "still_shown.h"

#include <QApplication>
#include <QStackedWidget>

namespace kelvo {

// The callbacks are handed over by position, so their order has to match the fields of
// LayerToolHost and PaintToolHost. They hold this view's pointer and must not be called after it
// is gone.
void ImageEditorView::hostTools() {
  layerTool_ = std::make_unique<LayerTool>(
      canvas_, LayerToolHost{[this](LayerPtr layer) {
                               push(document().withLayers(withLayer(document().layers, std::move(layer))));
                             },
                             [this](const QString&) { selectedChanged(); },
                             [this](LayerPtr layer) { startLogged(editText(std::move(layer)), "image editor"); },
                             [this] { emit changed(); }});
  // The first callback looks up paint_ at the moment of the call, because each opening of the
  // paint editor makes a new one and closePart() destroys it. It may be called just while that
  // editor is open.
  paintTool_ = std::make_unique<PaintTool>(
      canvas_, PaintToolHost{[this] { return &*paint_; },
                             [this](std::vector<LayerPtr> layers) {
                               // Cleared before showScene(), which would otherwise go on showing
                               // the preview instead of the layers just pushed.
                               previewing_ = false;
                               paint_->push(std::move(layers));
                               showScene();
                               refresh();
                             },
                             [this](std::vector<LayerPtr> layers) {
                               // The preview is kept beside paint_, so what is shown here has not
                               // yet become part of the painting.
                               erasePreview_ = std::move(layers);
                               previewing_ = true;
                               showScene();
                             },
                             [this] { emit changed(); }});
  paintTool_->setColour(config_.paintColours.empty() ? QColor(Qt::white) : config_.paintColours.front());
  paintTool_->setWidth(config_.strokeWidth);
  paintTool_->setEraserRadius(config_.eraserRadius);
  // The frame passed in is not needed: showScene() reads it from the tool itself.
  cropTool_ = std::make_unique<CropTool>(canvas_, [this](PictureFrame) { showScene(); });
  connect(paintBar_, &PaintBar::modeChosen, this, [this](PaintMode mode) { paintTool_->setMode(mode); });
  connect(paintBar_, &PaintBar::colourChosen, this, [this](QColor colour) { paintTool_->setColour(colour); });
  connect(paintBar_, &PaintBar::widthChosen, this, [this](double width) { paintTool_->setWidth(width); });
  connect(cropBar_, &CropBar::ratioChosen, this, [this](int index) {
    const CropRatio ratio = CropRatio::parse(config_.cropRatios.value(index));
    const std::optional<double> value = ratioValue(ratio, cropTool_->shownSize());
    cropTool_->setRatio(value);
    // Without a fixed ratio the crop stays as it is. Otherwise a new crop is fitted at once,
    // within the whole shown picture and from the old crop's centre.
    if (value) {
      const QRect bounds(QPoint(0, 0), cropTool_->shownSize());
      cropTool_->setShownCrop(fitRatio(bounds, *value, QRectF(cropTool_->shownCrop()).center()));
    }
  });
  connect(cropBar_, &CropBar::rotate, this, [this] {
    cropTool_->setFrame(turnedClockwise(cropTool_->frame()));
    // A quarter turn swaps width and height, so the ratio is inverted too: 16:9, about 1.78,
    // becomes 0.5625. The flip below swaps nothing and leaves the ratio alone.
    if (cropTool_->ratio()) cropTool_->setRatio(1 / *cropTool_->ratio());
    showScene();
  });
  connect(cropBar_, &CropBar::flip, this, [this] {
    cropTool_->setFrame(mirrored(cropTool_->frame()));
    showScene();
  });
  connect(cropBar_, &CropBar::reset, this, [this] {
    cropTool_->setFrame({});
    cropTool_->setRatio(std::nullopt);
    cropBar_->setRatioIndex(0);
    showScene();
  });
  connect(tuneBar_, &TuneBar::tuneChanged, this, [this](TuneSettings tune) {
    // The working value stays outside the document until applyEditor(), so cancelling needs no
    // undoing.
    workingTune_ = tune;
    showScene();
    emit changed();
  });
  connect(filterBar_, &FilterBar::filterChosen, this, [this](QString id) {
    workingFilter_ = std::move(id);
    showScene();
    emit changed();
  });
}

void ImageEditorView::openEditor(EditorTool tool) {
  // Sub-editors open from the main part alone, so an open one has to be applied or cancelled
  // before the next.
  if (!isDecoded() || part_ != EditorPart::main || saving_) return;
  layerTool_->select(QString());
  switch (tool) {
    // Text has no bar here: part_ stays main and the bar and the canvas's tool are left as they
    // are while addText() runs on.
    case EditorTool::text: startLogged(addText(), "image editor"); return;
    case EditorTool::paint: {
      part_ = EditorPart::paint;
      // Painting works on its own copy of the layers. It must exist before showScene() runs below,
      // which reads it as soon as part_ is paint.
      paint_.emplace(document().layers);
      // Starts with the first configured mode, but pen wins wherever it stands in the list, and it
      // is also the choice for an empty list.
      PaintMode first = config_.paintModes.empty() ? PaintMode::pen : config_.paintModes.front().mode;
      for (const PaintModeSetting& setting : config_.paintModes)
        if (setting.mode == PaintMode::pen) first = PaintMode::pen;
      paintTool_->setMode(first);
      paintBar_->setMode(first);
      paintBar_->setColour(paintTool_->colour());
      paintBar_->setWidthValue(paintTool_->width());
      canvas_->setTool(paintTool_.get());
      showBottomBar(paintBar_);
      break;
    }
    case EditorTool::cropRotate: {
      part_ = EditorPart::cropRotate;
      cropTool_->setFrame(document().frame);
      const int free = config_.cropRatios.indexOf(QStringLiteral("Free"));
      // The crop tool lives on between openings, so the ratio of the last one has to be dropped.
      cropTool_->setRatio(std::nullopt);
      cropBar_->setRatioIndex(free < 0 ? 0 : free);
      canvas_->setTool(cropTool_.get());
      showBottomBar(cropBar_);
      break;
    }
    case EditorTool::tune:
      part_ = EditorPart::tune;
      workingTune_ = document().tune;
      tuneBar_->setTune(workingTune_);
      // With no tool the canvas ignores the pointer and the wheel, so the picture stays put while
      // the bar's values change.
      canvas_->setTool(nullptr);
      showBottomBar(tuneBar_);
      break;
    case EditorTool::filter:
      part_ = EditorPart::filter;
      workingFilter_ = document().filter;
      filterBar_->setFilter(workingFilter_);
      canvas_->setTool(nullptr);
      showBottomBar(filterBar_);
      break;
  }
  showScene();
  refresh();
}

// Each case copies its result before closePart(), which destroys paint_ and returns to the main
// part, and pushes afterwards, so the new document arrives when the main part is back in charge.
void ImageEditorView::applyEditor() {
  switch (part_) {
    case EditorPart::main:
    case EditorPart::text: return;
    case EditorPart::paint: {
      const std::vector<LayerPtr> layers = paint_->layers();
      closePart();
      push(document().withLayers(layers));
      return;
    }
    case EditorPart::cropRotate: {
      const PictureFrame frame = cropTool_->frame();
      closePart();
      push(document().withFrame(frame));
      return;
    }
    case EditorPart::tune: {
      const TuneSettings tune = workingTune_;
      closePart();
      // Tune and filter form one look; the half this editor did not touch is taken from the
      // document.
      push(document().withLook(tune, document().filter));
      return;
    }
    case EditorPart::filter: {
      const QString filter = workingFilter_;
      closePart();
      push(document().withLook(document().tune, filter));
      return;
    }
  }
}

void ImageEditorView::cancelEditor() {
  if (part_ == EditorPart::main || part_ == EditorPart::text) return;
  // The edits live in paint_, the crop tool or the working values, so closing is enough to show
  // the unchanged document again.
  closePart();
  refresh();
}

void ImageEditorView::showBottomBar(QWidget* bar) {
  // The button that opens a bar goes with the bar it sat in: the keyboard
  // goes to the picture, never on to the first control of the new bar (a
  // slider there would take the arrow keys and the wheel unasked).
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && bottom_->isAncestorOf(focused)) canvas_->setFocus(Qt::OtherFocusReason);
  bottom_->setCurrentWidget(bar);
}

// The order matters. part_ becomes main first, so showScene() no longer reads paint_; setTool()
// may cancel an unfinished stroke, which can call back into the painting, so paint_ is reset after
// it. onClose comes last and finds the main part restored.
void ImageEditorView::closePart() {
  const EditorPart closing = part_;
  part_ = EditorPart::main;
  canvas_->setTool(layerTool_.get());
  paint_.reset();
  previewing_ = false;
  canvas_->resetZoom();
  showBottomBar(mainBar_);
  showScene();
  if (callbacks_.onClose) callbacks_.onClose(closing);
}

QCoro::Task<void> ImageEditorView::addText() {
  if (!callbacks_.createTextLayer || textBusy_) co_return;
  // The view can go away while the callback is awaited, so this guard is checked after the wait
  // before a member is touched.
  auto self = stillShown(this);
  textBusy_ = true;
  std::optional<TextLayer> made;
  try {
    auto asking = callbacks_.createTextLayer();
    made = co_await std::move(asking);
  } catch (...) {
    // A failed request must clear the flag too, or no text could be added or edited again.
    if (self) textBusy_ = false;
    throw;
  }
  if (!self) co_return;
  textBusy_ = false;
  // An empty answer adds nothing, yet onClose is still called below. The picture is checked again
  // because the state may have changed during the wait.
  if (made && isDecoded()) {
    const EditorDocument& current = document();
    // The text goes to the middle of the kept crop, not of the whole picture, so that it lands
    // where the user can see it.
    EditorLayer layer = textLayerAt(*made, QRectF(keptRect(current.frame, current.pictureSize())).center());
    // Upright and reading left to right for the user whatever the picture's
    // turns and mirror: the layer's own mirror undoes the picture's.
    layer.rotation = -90.0 * current.frame.turns;
    layer.mirror = current.frame.flip;
    // Copied now because the layer is moved away in the next statement. Selecting waits until the
    // layer is pushed, since the tool finds its selection by id among the scene's layers.
    const QString id = layer.id;
    push(current.withLayers(withLayer(current.layers, std::make_shared<const EditorLayer>(std::move(layer)))));
    layerTool_->select(id);
  }
  if (callbacks_.onClose) callbacks_.onClose(EditorPart::text);
}

// Shares textBusy_ with addText(), so one text request runs at a time. The pointer is taken by
// value and keeps the old layer alive during the wait.
QCoro::Task<void> ImageEditorView::editText(LayerPtr layer) {
  if (!callbacks_.editTextLayer || textBusy_ || !layer || !layer->isText()) co_return;
  auto self = stillShown(this);
  textBusy_ = true;
  std::optional<TextLayer> replacement;
  try {
    auto asking = callbacks_.editTextLayer(*layer->text());
    replacement = co_await std::move(asking);
  } catch (...) {
    if (self) textBusy_ = false;
    throw;
  }
  if (!self) co_return;
  textBusy_ = false;
  // Meanwhile another sub-editor may have opened or the layer may have been removed; the answer is
  // then dropped.
  if (replacement && part_ == EditorPart::main && document().indexOf(layer->id) >= 0) {
    // Layers are shared as const, so the change is made in a copy that goes in under the same id.
    EditorLayer changedLayer = *layer;
    changedLayer.content = *replacement;
    push(document().withLayers(withLayer(document().layers, std::make_shared<const EditorLayer>(std::move(changedLayer)))));
  }
  if (callbacks_.onClose) callbacks_.onClose(EditorPart::text);
}

// Remembers the last result, so scenes that change just the layers or the frame do not compute the
// look again. The key does not cover proxy_: whoever replaces that must also clear lookedFor_.
QImage ImageEditorView::lookedProxy(const TuneSettings& tune, const QString& filter) {
  if (!lookedFor_ || lookedFor_->first != tune || lookedFor_->second != filter) {
    looked_ = applyLook(proxy_, tune, filter);
    lookedFor_ = std::make_pair(tune, filter);
  }
  return looked_;
}

// Puts the open editor's unsaved work on top of the document for display; the document itself is
// not changed. Call it after any change to that work.
void ImageEditorView::showScene() {
  if (!isDecoded()) return;
  CanvasScene scene;
  const EditorDocument& current = document();
  switch (part_) {
    case EditorPart::main:
    case EditorPart::text: scene.document = current; break;
    case EditorPart::paint: scene.document = current.withLayers(previewing_ ? erasePreview_ : paint_->layers()); break;
    case EditorPart::cropRotate:
      scene.document = current.withFrame(cropTool_->frame());
      // The whole picture stays visible, so the crop can be drawn larger again.
      scene.ignoreCrop = true;
      break;
    case EditorPart::tune: scene.document = current.withLook(workingTune_, current.filter); break;
    case EditorPart::filter: scene.document = current.withLook(current.tune, workingFilter_); break;
  }
  // Taken from the scene's document, not the current one, so that the working tune or filter
  // counts; this has to follow the switch.
  scene.lookedPicture = lookedProxy(scene.document.tune, scene.document.filter);
  canvas_->setScene(std::move(scene));
}

}  // namespace kelvo
