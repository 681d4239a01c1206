/*
 * Runs the editor window: picture bytes are decoded on a worker pool into a full picture and a
 * smaller proxy, and the picture becomes the first step of the history. Edits then go through push
 * as whole document snapshots. The methods that change what is shown call showScene and then
 * refresh, which sets the buttons from the open part, the history and the saving flag. Work that
 * needs the picture waits in decodeImage until decodeOpened emits decodeSettled. Coroutines that
 * use the view after a wait must allow for its having been closed in between, mostly through a
 * stillShown guard taken before the wait.
 */
#include "image_editor_view.h"

#include "model/document_export.h"
#include "model/editor_error.h"
#include "model/history_map.h"
#include "model/picture_codec.h"
#include "ui/crop_bar.h"
#include "ui/crop_tool.h"
#include "ui/editor_buttons.h"
#include "ui/editor_canvas.h"
#include "ui/filter_bar.h"
#include "ui/layer_tool.h"
#include "ui/paint_bar.h"
#include "ui/paint_tool.h"
#include "ui/tune_bar.h"

#include "background.h"
#include "still_shown.h"
#include "worker.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace kelvo {
namespace {

constexpr int kProxySide = 2048;
const QColor kBarColour(0x12, 0x12, 0x12);

struct Decoded {
  QImage picture;
  QImage proxy;
};

// Runs on a worker, so it touches no view state. When the fitted size equals the picture's own,
// the proxy is the same QImage, whose pixels Qt shares instead of copying.
Decoded decodeWithProxy(const QByteArray& bytes) {
  Decoded decoded;
  decoded.picture = decodePicture(bytes);
  const QSize fitted = fitWithin(decoded.picture.size(), QSize(kProxySide, kProxySide));
  decoded.proxy = fitted == decoded.picture.size()
                      ? decoded.picture
                      : decoded.picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return decoded;
}

QString glyphOf(EditorTool tool) {
  // There is no default case, so a compiler with switch warnings on can point out a tool that is
  // added to the enum but not here.
  switch (tool) {
    case EditorTool::text: return QStringLiteral("title");
    case EditorTool::cropRotate: return QStringLiteral("crop_rotate");
    case EditorTool::paint: return QStringLiteral("brush");
    case EditorTool::tune: return QStringLiteral("tune");
    case EditorTool::filter: return QStringLiteral("filter");
  }
  return {};
}

QString keyOf(EditorTool tool) {
  switch (tool) {
    case EditorTool::text: return QStringLiteral("open-text-editor-btn");
    case EditorTool::cropRotate: return QStringLiteral("open-crop-rotate-editor-btn");
    case EditorTool::paint: return QStringLiteral("open-paint-editor-btn");
    case EditorTool::tune: return QStringLiteral("open-tune-editor-btn");
    case EditorTool::filter: return QStringLiteral("open-filter-editor-btn");
  }
  return {};
}

QString labelOf(EditorTool tool, const ImageEditorTexts& texts) {
  switch (tool) {
    case EditorTool::text: return texts.text;
    case EditorTool::cropRotate: return texts.cropRotate;
    case EditorTool::paint: return texts.paint;
    case EditorTool::tune: return texts.tune;
    case EditorTool::filter: return texts.filter;
  }
  return {};
}

// A plain child widget does not paint its palette's background by itself, hence the auto fill. A
// height of 0 leaves the height to the layout.
QWidget* darkBar(QWidget* parent, int height) {
  auto* bar = new QWidget(parent);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, kBarColour);
  palette.setColor(QPalette::WindowText, Qt::white);
  bar->setPalette(palette);
  if (height > 0) bar->setFixedHeight(height);
  return bar;
}

}  // namespace

ImageEditorView* ImageEditorKey::state() const { return view_.data(); }

QThreadPool& ImageEditorView::workers() {
  // Made once, on the first call, and never deleted, so no static destructor waits for its threads
  // at exit. With 8 ideal threads the limit is 4; with 1 or 2 the floor of 2 applies.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool;  // lives for the whole run
    made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    return made;
  }();
  return *pool;
}

// The order below matters. The stack must exist before its bars, which take it as parent;
// hostTools needs the canvas and the bars; refresh reads the selection from the layer tool, so it
// comes after hostTools; and the decode starts last, when everything it updates is in place.
ImageEditorView::ImageEditorView(QByteArray bytes, ImageEditorConfig config, ImageEditorCallbacks callbacks,
                                 ImageEditorKey* key, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      callbacks_(std::move(callbacks)),
      key_(key),
      source_(std::move(bytes)),
      rebuild_(new ImageEditorRebuild) {
  rebuild_->setParent(this);
  if (key_) key_->view_ = this;
  setObjectName(QStringLiteral("image-editor-view"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QWidget* top = darkBar(this, 56);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(4, 4, 8, 4);
  closeButton_ = new EditorBarButton(QStringLiteral("close"), config_.texts.close, QStringLiteral("image-editor-close"), top);
  undoButton_ = new EditorBarButton(QStringLiteral("undo"), config_.texts.undo, QStringLiteral("image-editor-undo"), top);
  redoButton_ = new EditorBarButton(QStringLiteral("redo"), config_.texts.redo, QStringLiteral("image-editor-redo"), top);
  removeButton_ = new EditorBarButton(QStringLiteral("delete"), config_.texts.remove, QStringLiteral("image-editor-remove-layer"), top);
  editTextButton_ = new EditorBarButton(QStringLiteral("edit"), config_.texts.editText, QStringLiteral("image-editor-edit-text"), top);
  doneButton_ = new EditorBarButton({}, config_.texts.done, QStringLiteral("image-editor-done"), top);
  applyButton_ = new EditorBarButton(QStringLiteral("check"), config_.texts.apply, QStringLiteral("image-editor-apply"), top);
  topRow->addWidget(closeButton_);
  topRow->addStretch();
  // The list gives the order on screen, left to right after the stretch. Done and Apply can stand
  // side by side because refresh shows just one of them at a time.
  for (EditorBarButton* button : {removeButton_, editTextButton_, undoButton_, redoButton_, doneButton_, applyButton_})
    topRow->addWidget(button);
  column->addWidget(top);

  canvas_ = new EditorCanvas(this);
  canvas_->setBuilders(config_.pathBuilders());
  column->addWidget(canvas_, 1);
  // A child of the canvas, centred by the canvas's own layout, so that it lies over the picture
  // and takes no room from it.
  message_ = new QLabel(canvas_);
  message_->setObjectName(QStringLiteral("image-editor-message"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,160); padding: 12px; border-radius: 8px;"));
  message_->hide();
  auto* centred = new QVBoxLayout(canvas_);
  centred->addWidget(message_, 0, Qt::AlignCenter);

  bottom_ = new QStackedWidget(this);
  bottom_->setAutoFillBackground(true);
  QPalette barPalette = bottom_->palette();
  barPalette.setColor(QPalette::Window, kBarColour);
  bottom_->setPalette(barPalette);
  mainBar_ = makeMainBar();
  paintBar_ = new PaintBar(config_, bottom_);
  cropBar_ = new CropBar(config_, bottom_);
  tuneBar_ = new TuneBar(bottom_);
  filterBar_ = new FilterBar(config_, bottom_);
  // The casts give the braced list one element type, which the loop needs to deduce it. The main
  // bar goes first because QStackedWidget shows the first widget added.
  for (QWidget* bar : {mainBar_, static_cast<QWidget*>(paintBar_), static_cast<QWidget*>(cropBar_),
                       static_cast<QWidget*>(tuneBar_), static_cast<QWidget*>(filterBar_)})
    bottom_->addWidget(bar);
  // One height for every bar keeps the canvas from changing size when the bars are switched.
  bottom_->setFixedHeight(128);
  column->addWidget(bottom_);

  hostTools();

  connect(closeButton_, &QAbstractButton::clicked, this, [this] {
    if (part_ == EditorPart::main) requestClose(); else cancelEditor();
  });
  connect(undoButton_, &QAbstractButton::clicked, this, &ImageEditorView::undo);
  connect(redoButton_, &QAbstractButton::clicked, this, &ImageEditorView::redo);
  connect(doneButton_, &QAbstractButton::clicked, this, &ImageEditorView::requestDone);
  connect(applyButton_, &QAbstractButton::clicked, this, &ImageEditorView::applyEditor);
  connect(removeButton_, &QAbstractButton::clicked, this, &ImageEditorView::removeSelected);
  connect(editTextButton_, &QAbstractButton::clicked, this, [this] {
    const int index = document().indexOf(selectedLayerId());
    // The layer goes in as a shared pointer by value, so it stays alive during the edit even if
    // its history step is dropped.
    if (index >= 0) startLogged(editText(document().layers[size_t(index)]), "image editor");
  });

  const auto shortcut = [this](QKeySequence keys, auto action) {
    auto* s = new QShortcut(keys, this);
    // The keys work while the focus is in the view or one of its children, and leave the rest of
    // the page alone.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, action);
  };
  shortcut(QKeySequence::Undo, [this] { undo(); });
  shortcut(QKeySequence::Redo, [this] { redo(); });
  shortcut(QKeySequence(Qt::Key_Delete), [this] { removeSelected(); });
  // Escape drops an open sub-editor; in the main part it does nothing, so it cannot close the
  // whole editor by accident.
  shortcut(QKeySequence(Qt::Key_Escape), [this] {
    if (part_ != EditorPart::main) cancelEditor();
  });

  canvas_->setTool(layerTool_.get());
  // Nothing is decoded yet, so the empty text brings up the "…" placeholder instead of hiding the
  // label.
  showMessage(QString());
  refresh();
  startLogged(decodeOpened(), "image editor");
}

ImageEditorView::~ImageEditorView() {
  // The canvas goes with the children after the tools; it must not call them.
  canvas_->setTool(nullptr);
}

// A builder from the config goes first; if it returns null, the built-in bar is made instead. An
// object name set by the builder is kept.
QWidget* ImageEditorView::makeMainBar() {
  if (config_.mainBottomBar) {
    const QString key = QStringLiteral("image-editor-bottom-bar");
    // This runs inside the constructor, before hostTools and the decode: the history is empty and
    // there is no layer tool yet. The builder may keep the view and rebuild_ for later, but must
    // not ask for the document or the selection now. refresh emits rebuild_'s signal, which tells
    // the bar when to read the state again.
    QWidget* bar = config_.mainBottomBar(*this, rebuild_, key);
    if (bar) {
      if (bar->objectName().isEmpty()) bar->setObjectName(key);
      return bar;
    }
  }
  QWidget* bar = darkBar(bottom_, 0);
  bar->setObjectName(QStringLiteral("image-editor-tools"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 8, 8, 8);
  row->addStretch();
  for (EditorTool tool : config_.mainTools) {
    auto* button = new EditorToolButton(glyphOf(tool), labelOf(tool, config_.texts), keyOf(tool), bar);
    connect(button, &QAbstractButton::clicked, this, [this, tool] { openEditor(tool); });
    row->addWidget(button);
  }
  row->addStretch();
  return bar;
}

// Ends with either a history of one step or a text in decodeError_; decodeImage relies on these
// two outcomes to stop waiting.
QCoro::Task<void> ImageEditorView::decodeOpened() {
  auto self = stillShown(this);
  try {
    // The lambda holds its own QByteArray, which shares the bytes with source_ and keeps them
    // alive if the view is closed while the worker reads.
    auto decoding = onWorker([bytes = source_] { return decodeWithProxy(bytes); }, &workers());
    Decoded decoded = co_await std::move(decoding);
    if (!self) co_return;
    EditorDocument first;
    first.picture = decoded.picture;
    // From here on isDecoded is true. This must come before showMessage, which hides the label for
    // an empty text only once there is a picture.
    history_ = EditHistory(std::move(first));
    proxy_ = decoded.proxy;
    filterBar_->setSample(proxy_);
    showMessage(QString());
  } catch (const std::exception& error) {
    if (!self) co_return;
    // An ImageEditorError brings a message fit to show; other exceptions get a general text.
    const auto* editorError = dynamic_cast<const ImageEditorError*>(&error);
    decodeError_ = editorError ? editorError->message() : QStringLiteral("Could not read this picture.");
    showMessage(decodeError_);
  }
  showScene();
  refresh();
  // Emitted last, so that whoever waits for it finds the history, proxy and buttons already up to
  // date.
  emit decodeSettled();
}

// Returns at once if the picture is there, and throws at once if an earlier decode failed, since
// decodeError_ is kept. The state is tested again after each signal rather than taken from the
// signal itself.
QCoro::Task<void> ImageEditorView::decodeImage() {
  auto self = stillShown(this);
  while (!isDecoded() && decodeError_.isEmpty()) {
    co_await qCoro(this, &ImageEditorView::decodeSettled);
    if (!self) throw ImageEditorError("The editor was closed.");
  }
  if (!isDecoded()) throw ImageEditorError(decodeError_);
}

// Needs no guard of its own: if the view is closed during the wait, decodeImage throws and
// history_ is not read.
QCoro::Task<EditHistory> ImageEditorView::exportHistory() {
  auto decoding = decodeImage();
  co_await std::move(decoding);
  // co_return moves from an lvalue: hand over a copy, never the member.
  EditHistory copy = history_;
  co_return copy;
}

QCoro::Task<nlohmann::ordered_json> ImageEditorView::historyToMap(EditHistory history) {
  // The kelvo:: prefix is needed: inside the class the plain name finds this member, not the free
  // function that writes the map.
  auto writing = onWorker([history = std::move(history)] { return kelvo::historyToMap(history); }, &workers());
  co_return co_await std::move(writing);
}

EditHistory ImageEditorView::readHistory(const nlohmann::ordered_json& map) { return historyFromMap(map); }

QCoro::Task<void> ImageEditorView::importHistory(EditHistory history) {
  auto self = stillShown(this);
  auto decoding = decodeImage();
  co_await std::move(decoding);
  if (!self) co_return;
  // Done before anything is changed, because it throws for a history that does not fit the
  // picture; the open sub-editor and the old history then stay as they were.
  EditHistory attached = attachPicture(history, document().picture);
  if (part_ != EditorPart::main) cancelEditor();
  history_ = std::move(attached);
  // The selected id belongs to the replaced history.
  layerTool_->select(QString());
  showScene();
  refresh();
}

void ImageEditorView::addLayer(LayerPtr layer) {
  // Without a decoded picture the history has no steps, and document() would index an empty
  // vector.
  if (!isDecoded() || !layer) return;
  // A layer whose id is already in the document takes that layer's place; only a new id goes on
  // top.
  push(document().withLayers(withLayer(document().layers, std::move(layer))));
}

LayerPtr ImageEditorView::readLayer(const nlohmann::ordered_json& map) {
  return std::make_shared<const EditorLayer>(layerFromMap(map));
}

nlohmann::ordered_json ImageEditorView::layerMap(const EditorLayer& layer) { return layerToMap(layer); }

QCoro::Task<void> ImageEditorView::replaceBackground(QByteArray bytes) {
  auto self = stillShown(this);
  auto decoding = decodeImage();
  co_await std::move(decoding);
  if (!self) co_return;
  // If these bytes cannot be decoded, the exception leaves here, before the history or the proxy
  // has been touched.
  auto reading = onWorker([bytes = std::move(bytes)] { return decodeWithProxy(bytes); }, &workers());
  Decoded decoded = co_await std::move(reading);
  if (!self) co_return;
  // Goes through all steps, so undo does not bring the old picture back.
  history_.replacePicture(decoded.picture);
  proxy_ = decoded.proxy;
  // The key holds only tune and filter, not the picture, so it would still match after the change
  // and must be cleared.
  lookedFor_.reset();
  filterBar_->setSample(proxy_);
  showScene();
  refresh();
}


void ImageEditorView::push(EditorDocument next) {
  history_.push(std::move(next));
  // The layer tool keeps the selection as an id, apart from the history, so it is cleared when the
  // new document has no such layer.
  if (document().indexOf(layerTool_->selectedId()) < 0) layerTool_->select(QString());
  showScene();
  refresh();
}

QString ImageEditorView::selectedLayerId() const { return layerTool_->selectedId(); }

// The paint editor has a history of its own, and undo stays within it until the strokes are
// applied or dropped. The other sub-editors have none, so there it does nothing.
void ImageEditorView::undo() {
  // The shortcuts get here even while the buttons are disabled, so saving is checked again.
  if (saving_) return;
  if (part_ == EditorPart::paint) {
    paint_->undo();
  } else if (part_ == EditorPart::main) {
    history_.undo();
    if (document().indexOf(layerTool_->selectedId()) < 0) layerTool_->select(QString());
  } else {
    return;
  }
  showScene();
  refresh();
}

void ImageEditorView::redo() {
  if (saving_) return;
  if (part_ == EditorPart::paint) {
    paint_->redo();
  } else if (part_ == EditorPart::main) {
    history_.redo();
  } else {
    return;
  }
  showScene();
  refresh();
}

void ImageEditorView::removeSelected() {
  if (part_ != EditorPart::main) return;
  const QString id = layerTool_->selectedId();
  if (id.isEmpty() || document().indexOf(id) < 0) return;
  // Cleared before the push, so that the refresh inside it already sees no selection; id is a copy
  // and still names the layer.
  layerTool_->select(QString());
  push(document().withLayers(withoutLayer(document().layers, id)));
}

void ImageEditorView::requestDone() {
  if (part_ == EditorPart::main) startLogged(finish(), "image editor");
}

void ImageEditorView::requestClose() {
  if (saving_) return;
  // Only reports the wish to close; the view does not hide or delete itself.
  if (callbacks_.onClose) callbacks_.onClose(EditorPart::main);
}

// Exports a copy of the current document on a worker. On success the bytes go to onDone and then
// the close is reported; on failure the message is shown and the editor stays open.
QCoro::Task<void> ImageEditorView::finish() {
  if (!isDecoded() || saving_) co_return;
  auto self = stillShown(this);
  // Set before the first wait, so a second Done returns at the top instead of starting another
  // export.
  saving_ = true;
  showMessage(config_.texts.saving);
  refresh();
  std::optional<QByteArray> bytes;
  QString failure;
  try {
    auto exporting = onWorker([document = document(), builders = config_.pathBuilders(), output = config_.output,
                               source = source_] { return exportDocument(document, builders, output, source); },
                              &workers());
    bytes = co_await std::move(exporting);
  } catch (const ImageEditorError& error) {
    failure = error.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("Could not save the edited picture.");
  }
  if (!self) co_return;
  // Cleared before refresh, which would otherwise keep the buttons disabled. An empty failure text
  // hides the saving message.
  saving_ = false;
  showMessage(failure);
  refresh();
  if (bytes) {
    if (callbacks_.onDone) callbacks_.onDone(*bytes);
    // onDone is the host's code and may delete the view, so self is tested again before a member
    // is read; the same holds for onClose below.
    if (self && callbacks_.onClose) callbacks_.onClose(EditorPart::main);
  }
  if (self) emit doneSettled();
}


void ImageEditorView::refresh() {
  // The text part counts as main here, so Done, undo and redo stay in view while a text is edited;
  // selectedChanged is stricter.
  const bool main = part_ == EditorPart::main || part_ == EditorPart::text;
  const bool ready = isDecoded() && !saving_;
  closeButton_->setEnabled(!saving_);
  doneButton_->setVisible(main);
  doneButton_->setEnabled(ready);
  applyButton_->setVisible(!main);
  const bool hasHistory = main || part_ == EditorPart::paint;
  undoButton_->setVisible(hasHistory);
  redoButton_->setVisible(hasHistory);
  if (part_ == EditorPart::paint) {
    undoButton_->setEnabled(paint_->canUndo());
    redoButton_->setEnabled(paint_->canRedo());
  } else {
    undoButton_->setEnabled(ready && history_.canUndo());
    redoButton_->setEnabled(ready && history_.canRedo());
  }
  for (QWidget* bar : {mainBar_}) bar->setEnabled(ready);
  // Comes before the two signals, so that listeners see the buttons in their final state.
  selectedChanged();
  emit rebuild_->rebuild();
  emit changed();
}

void ImageEditorView::selectedChanged() {
  const bool main = part_ == EditorPart::main;
  // The index stays -1 before the decode, when there is no document to search. The edit button
  // also needs a text layer and a host that supplied editTextLayer.
  const int index = isDecoded() ? document().indexOf(layerTool_->selectedId()) : -1;
  removeButton_->setVisible(main && index >= 0);
  editTextButton_->setVisible(main && index >= 0 && document().layers[size_t(index)]->isText() &&
                              bool(callbacks_.editTextLayer));
}

void ImageEditorView::showMessage(const QString& text) {
  if (text.isEmpty() && isDecoded()) {
    message_->hide();
    return;
  }
  message_->setText(text.isEmpty() ? QStringLiteral("…") : text);
  message_->show();
  message_->raise();
}

}  // namespace kelvo
