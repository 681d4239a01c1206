// What the caller chooses of an image-editor view: its look, the main
// tools and paint modes in order, the labels, the crop ratios, the output,
// and the callbacks through which it hears of Done and close and makes the
// text layers (the view has no text editor of its own).
#pragma once

#include "model/editor_layer.h"
#include "model/picture_codec.h"
#include "model/stroke_path.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kelvo {

class ImageEditorView;

enum class EditorTool { text, cropRotate, paint, tune, filter };
// Which editor closes: the main one or one of its sub-editors.
enum class EditorPart { main, text, cropRotate, paint, tune, filter };

struct PaintModeSetting {
  PaintMode mode = PaintMode::pen;
  // Draws this mode's strokes in place of the smooth line; may change the paint.
  StrokePathBuilder pathBuilder;
};

// The view's own US English texts; the caller may change any.
struct ImageEditorTexts {
  QString close = QStringLiteral("Close");
  QString done = QStringLiteral("Done");
  QString undo = QStringLiteral("Undo");
  QString redo = QStringLiteral("Redo");
  QString apply = QStringLiteral("Apply");
  QString cancel = QStringLiteral("Cancel");
  QString remove = QStringLiteral("Remove");
  QString editText = QStringLiteral("Edit text");
  QString text = QStringLiteral("Text");
  QString cropRotate = QStringLiteral("Crop/ Rotate");
  QString paint = QStringLiteral("Paint");
  QString tune = QStringLiteral("Tune");
  QString filter = QStringLiteral("Filter");
  QString pen = QStringLiteral("Pen");
  QString highlighter = QStringLiteral("Highlighter");
  QString eraser = QStringLiteral("Eraser");
  QString moveAndZoom = QStringLiteral("Move and zoom");
  QString rotate = QStringLiteral("Rotate");
  QString flip = QStringLiteral("Flip");
  QString reset = QStringLiteral("Reset");
  QString noFilter = QStringLiteral("None");
  QString width = QStringLiteral("Width");
  QString saving = QStringLiteral("Saving…");
};

// Asks the view to rebuild a replaced bottom bar.
class ImageEditorRebuild : public QObject {
  Q_OBJECT
 signals:
  void rebuild();
};

// Makes the main editor's bottom bar in place of the view's own: given the
// view's state, the rebuild signal and the key (object name) for the bar.
using BottomBarBuilder = std::function<QWidget*(ImageEditorView& state, ImageEditorRebuild* rebuild, const QString& key)>;

// The view always has the dark look: black and near-black, white on them.
struct ImageEditorConfig {
  std::vector<EditorTool> mainTools = {EditorTool::text, EditorTool::cropRotate, EditorTool::paint, EditorTool::tune,
                                       EditorTool::filter};
  // In order; the first pen mode is selected when the paint editor opens.
  std::vector<PaintModeSetting> paintModes = {
      {PaintMode::pen, {}}, {PaintMode::highlighter, {}}, {PaintMode::eraser, {}}, {PaintMode::moveAndZoom, {}}};
  QStringList cropRatios = {QStringLiteral("Free"), QStringLiteral("Original"), QStringLiteral("1*1"),
                            QStringLiteral("4*3"),  QStringLiteral("3*4"),      QStringLiteral("16*9"),
                            QStringLiteral("9*16")};
  OutputSettings output;
  ImageEditorTexts texts;
  BottomBarBuilder mainBottomBar;
  std::vector<QColor> paintColours = {Qt::white, Qt::black, QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0x98, 0x00),
                                      QColor(0xFF, 0xEB, 0x3B), QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3),
                                      QColor(0x9C, 0x27, 0xB0)};
  double strokeWidth = 6;  // screen pixels when a stroke starts
  double eraserRadius = 14;

  StrokePathBuilders pathBuilders() const;
};

struct ImageEditorCallbacks {
  std::function<void(QByteArray)> onDone;
  std::function<void(EditorPart)> onClose;
  std::function<QCoro::Task<std::optional<TextLayer>>()> createTextLayer;
  std::function<QCoro::Task<std::optional<TextLayer>>(TextLayer)> editTextLayer;
};

// How a page reaches the view's state (empty until the view is made and
// again once it is gone).
class ImageEditorKey {
 public:
  ImageEditorView* state() const;

 private:
  friend class ImageEditorView;
  QPointer<ImageEditorView> view_;
};

}  // namespace kelvo
