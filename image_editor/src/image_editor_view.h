// The image-editor view: a picture in the middle, the main tools below,
// each tool a sub-editor that applies as one step or cancels, undo and
// redo, Done. It opens on encoded image bytes, answers the edited picture
// through the done callback and reports every close. A page reaches its
// state through an ImageEditorKey: the history's export and import, layers
// in their map form, the paint editor's own history, each sub-editor.
// The sub-editors and their tools are hosted in ui/image_editor_tools.cpp.
//
//   ImageEditorKey key;
//   auto* view = new ImageEditorView(bytes, config, callbacks, &key, page);
//   ... key.state()->historyLength();
#pragma once

#include "image_editor_config.h"
#include "model/edit_history.h"
#include "model/paint_session.h"

#include <nlohmann/json.hpp>

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QThreadPool;
class QStackedWidget;

namespace kelvo {

class CropBar;
class CropTool;
class EditorBarButton;
class EditorCanvas;
class FilterBar;
class LayerTool;
class PaintBar;
class PaintTool;
class TuneBar;

class ImageEditorView : public QWidget {
  Q_OBJECT
 public:
  ImageEditorView(QByteArray bytes, ImageEditorConfig config, ImageEditorCallbacks callbacks,
                  ImageEditorKey* key = nullptr, QWidget* parent = nullptr);
  ~ImageEditorView() override;

  const ImageEditorConfig& config() const { return config_; }

  // The threads the views decode, export and write history maps on (apart
  // from Qt's own pool, which Qt's smooth scaling waits on).
  static QThreadPool& workers();

  // Waits until the opened bytes are decoded; throws ImageEditorError when
  // they cannot be.
  QCoro::Task<void> decodeImage();
  bool isDecoded() const { return !history_.isEmpty(); }

  // The main history, and its stored map form (made on a worker).
  QCoro::Task<EditHistory> exportHistory();
  static QCoro::Task<nlohmann::ordered_json> historyToMap(EditHistory history);
  // Reads a stored map (throws ImageEditorError) and puts it in place of
  // the history once the picture is decoded; a history that does not fit
  // the picture throws and changes nothing. An open sub-editor is cancelled.
  static EditHistory readHistory(const nlohmann::ordered_json& map);
  QCoro::Task<void> importHistory(EditHistory history);

  // Adds a layer on top as a step of the main history, not selected.
  void addLayer(LayerPtr layer);
  static LayerPtr readLayer(const nlohmann::ordered_json& map);
  static nlohmann::ordered_json layerMap(const EditorLayer& layer);

  // The picture under the edits replaced by other encoded bytes (throws
  // ImageEditorError when they cannot be read).
  QCoro::Task<void> replaceBackground(QByteArray bytes);

  // Each sub-editor by itself (nothing while another is open or before the
  // picture is decoded).
  void openEditor(EditorTool tool);
  void openTextEditor() { openEditor(EditorTool::text); }
  void openCropRotateEditor() { openEditor(EditorTool::cropRotate); }
  void openPaintEditor() { openEditor(EditorTool::paint); }
  void openTuneEditor() { openEditor(EditorTool::tune); }
  void openFilterEditor() { openEditor(EditorTool::filter); }
  // The open sub-editor applied as one step, or dropped.
  void applyEditor();
  void cancelEditor();
  EditorPart openPart() const { return part_; }

  int historyLength() const { return history_.length(); }
  int historyPosition() const { return history_.position(); }
  // The open paint editor, or none.
  const PaintSession* paintEditor() const { return paint_ ? &*paint_ : nullptr; }

  // The main editor's current document.
  const EditorDocument& document() const { return history_.current(); }
  QString selectedLayerId() const;
  void undo();
  void redo();
  // Done: exports the edit, hands it to the done callback and closes.
  void requestDone();
  void requestClose();
  bool isSaving() const { return saving_; }
  EditorCanvas* canvas() const { return canvas_; }

 signals:
  // After every step and while a pointer draws.
  void changed();
  // The decode ended (with the picture or an error).
  void decodeSettled();
  // Done's export ended (with the bytes handed over or an error shown).
  void doneSettled();

 private:
  QCoro::Task<void> decodeOpened();
  QCoro::Task<void> addText();
  QCoro::Task<void> editText(LayerPtr layer);
  QCoro::Task<void> finish();
  void push(EditorDocument next);
  void closePart();
  void showBottomBar(QWidget* bar);
  void showScene();
  void refresh();
  void selectedChanged();
  void removeSelected();
  QImage lookedProxy(const TuneSettings& tune, const QString& filter);
  // Makes the layer, paint and crop tools and wires the bars that drive them.
  void hostTools();
  QWidget* makeMainBar();
  void showMessage(const QString& text);

  ImageEditorConfig config_;
  ImageEditorCallbacks callbacks_;
  ImageEditorKey* key_;
  QByteArray source_;
  QString decodeError_;
  EditHistory history_;
  QImage proxy_;
  QImage looked_;
  std::optional<std::pair<TuneSettings, QString>> lookedFor_;
  EditorPart part_ = EditorPart::main;
  std::optional<PaintSession> paint_;
  std::vector<LayerPtr> erasePreview_;
  bool previewing_ = false;
  TuneSettings workingTune_;
  QString workingFilter_;
  bool textBusy_ = false;
  bool saving_ = false;

  ImageEditorRebuild* rebuild_;
  EditorCanvas* canvas_;
  QLabel* message_;
  QStackedWidget* bottom_;
  QWidget* mainBar_;
  PaintBar* paintBar_;
  CropBar* cropBar_;
  TuneBar* tuneBar_;
  FilterBar* filterBar_;
  EditorBarButton* closeButton_;
  EditorBarButton* undoButton_;
  EditorBarButton* redoButton_;
  EditorBarButton* removeButton_;
  EditorBarButton* editTextButton_;
  EditorBarButton* doneButton_;
  EditorBarButton* applyButton_;
  std::unique_ptr<LayerTool> layerTool_;
  std::unique_ptr<PaintTool> paintTool_;
  std::unique_ptr<CropTool> cropTool_;
};

}  // namespace kelvo
