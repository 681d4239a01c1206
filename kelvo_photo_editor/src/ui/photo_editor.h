// The photo editor page: one photo in the image-editor view, answered as
// new JPEG bytes after Done, or nothing. With a draft key the unfinished
// edit is kept in the draft store ("photo_edit") and comes back the next
// time the same photo opens.
//
//   auto editing = editPhoto(this, bytes, cameraPhotoEditorConfigs(), path);
//   std::optional<QByteArray> edited = co_await std::move(editing);
#pragma once

#include "image_editor_config.h"
#include "json_files.h"
#include "model/edit_history.h"
#include "services/photo_editor_hooks.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace kelvo {

class ImageEditorView;
class TextChoice;

// The default configuration (text, crop/rotate, paint) and the camera's
// (tune and filter added); each made once.
PhotoEditorConfigs photoEditorConfigs();
PhotoEditorConfigs cameraEditorConfigs();

// The highlighter's path: straight lines through the points scaled, a
// missing point ending the sub-path; the paint made 40 % as opaque, with
// flat ends and round joins.
QPainterPath highlighterPath(const StrokeLayer& stroke, StrokeStyle& style, double scale);

// The text entry sheet's start value for a text layer, and the layer made
// from the sheet's answer.
std::optional<TextChoice> textChoiceOf(const std::optional<TextLayer>& layer);
TextLayer textLayerOf(const TextChoice& choice);

// Pushes the page; the edited JPEG bytes after Done, nothing otherwise.
// Given `keep`, Done stores the bytes through it before the draft is
// cleared, and stays in the editor saying why when it throws.
QCoro::Task<std::optional<QByteArray>> editPhoto(QWidget* context, QByteArray photo, PhotoEditorConfigs configs = {},
                                                 std::optional<QString> draftKey = {}, PhotoEditHooks::Keep keep = {});

class PhotoEditorPage final : public QWidget {
  Q_OBJECT
 public:
  PhotoEditorPage(QByteArray photo, std::optional<QString> draftKey, PhotoEditorConfigs configs,
                  PhotoEditHooks::Keep keep = {}, QWidget* parent = nullptr);
  ~PhotoEditorPage() override;

  // The view, once ready; null before.
  ImageEditorView* editor() const;
  bool isReady() const { return ready_; }
  const std::optional<Json>& faces() const { return faces_; }
  // A draft pass (export and hand-over to the store) is under way.
  bool isSavingDraft() const { return saving_; }
  // Done's result is being stored through the caller's keep.
  bool isKeeping() const { return keeping_; }
  // The edit signature: history length and position, and the open paint
  // editor's ("-" when none).
  static QString editSignature(const ImageEditorView& view);

 signals:
  // A draft pass ended (written to the store or failed).
  void draftKept();
  void readyChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> loadDraft();
  void watch();
  void settled();
  void readPainting(ImageEditorView& view);
  QCoro::Task<void> keepDraft();
  void putBackDraft();
  QCoro::Task<void> restore(EditHistory history, std::vector<LayerPtr> paint);
  QCoro::Task<void> openFaces();
  QCoro::Task<void> clearDraft();
  QCoro::Task<void> keepResult(QByteArray bytes);
  QCoro::Task<std::optional<TextLayer>> askText(std::optional<TextLayer> layer);
  void showEditor();
  void leave();
  QWidget* toolsBar(ImageEditorView& state, ImageEditorRebuild* rebuild, const QString& key);
  const ImageEditorConfig& configs();

  QByteArray photo_;
  std::optional<QString> draftKey_;
  PhotoEditorConfigs given_;
  PhotoEditHooks::Keep keep_;
  bool keeping_ = false;

  std::optional<QByteArray> result_;
  std::optional<EditHistory> historyToPutBack_;
  bool ready_ = false;
  bool saving_ = false;
  bool saveAgain_ = false;
  bool restoring_ = false;
  // Done was pressed; shared with a draft pass that may outlive the page.
  std::shared_ptr<bool> finished_ = std::make_shared<bool>(false);
  ImageEditorKey editorKey_;
  std::vector<Json> paintLayers_;
  std::vector<LayerPtr> draftPaintLayers_;
  std::optional<Json> faces_;
  std::optional<QByteArray> opened_;
  PhotoEditorConfigs configs_;
  int pointersDown_ = 0;
  QString lastSignature_;
  bool dirty_ = false;

  QStackedLayout* stack_;
  QWidget* waiting_;
  QPointer<ImageEditorView> view_;
};

}  // namespace kelvo
