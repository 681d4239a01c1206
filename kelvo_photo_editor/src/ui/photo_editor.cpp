/*
 * Runs the photo editor as a page that answers with the edited bytes. editPhoto() pushes the page,
 * which shows a busy mark until showEditor() builds the view and wires its callbacks. Done either
 * stores the bytes in result_, for the view's close to hand over through leave(), or, when the
 * caller gave a keep function, goes through keepResult(), which leaves only after keeping
 * succeeded. Text layers are asked for in a sheet and converted both ways by textChoiceOf() and
 * textLayerOf(). Where the Faces tool is shown, configs() swaps the main bottom bar for
 * toolsBar().
 */
#include "ui/photo_editor.h"

#include "look/always_scrollbar.h"

#include "dialogs/text_entry_sheet.h"
#include "image_editor_view.h"
#include "services/media_drafts.h"
#include "ui/draft_notice.h"

#include "messages/failure_text.h"
#include "messages/notification_bar.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "navigator.h"
#include "still_shown.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QWidget* blackPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  // A plain widget paints the palette's Window colour only with this set.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::black);
  page->setPalette(palette);
  return page;
}

ImageEditorConfig defaultConfig() {
  ImageEditorConfig config;
  config.mainTools = {EditorTool::text, EditorTool::cropRotate, EditorTool::paint};
  config.paintModes = {{PaintMode::pen, {}},
                       {PaintMode::highlighter, highlighterPath},
                       {PaintMode::eraser, {}},
                       {PaintMode::moveAndZoom, {}}};
  config.texts.pen = QStringLiteral("Pen");
  config.texts.highlighter = QStringLiteral("Highlighter");
  config.output = OutputSettings{OutputFormat::jpeg, 90, QSize(2000, 2000)};
  return config;
}

// One button of the Faces tools bar: a white icon of size 22 above its
// label at size 10.
class FacesBarButton final : public QAbstractButton {
 public:
  FacesBarButton(const QString& glyph, const QString& label, const QString& key, QWidget* parent)
      : QAbstractButton(parent), glyph_(glyph) {
    setText(label);
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
  }
  // At least 56 wide, more for a long label: a text 60 wide gives 72, one 30 wide stays at 56.
  QSize sizeHint() const override { return QSize(std::max(56, fontMetrics().horizontalAdvance(text()) + 12), 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::white);
    QFont icon(QStringLiteral("Material Icons"));
    icon.setPixelSize(22);
    p.setFont(icon);
    // The glyph is an icon's name, such as "edit"; the Material Icons font has ligatures that draw
    // the name as one icon.
    p.drawText(QRect(0, 4, width(), 26), Qt::AlignCenter, glyph_);
    QFont label(QStringLiteral("Roboto"));
    label.setPixelSize(10);
    p.setFont(label);
    p.drawText(QRect(0, 32, width(), 18), Qt::AlignCenter, text());
  }

 private:
  QString glyph_;
};

}  // namespace

PhotoEditorConfigs photoEditorConfigs() {
  // One const object shared by the pages that use it; a page that needs something else changes a
  // copy, as configs() does.
  static const PhotoEditorConfigs configs = std::make_shared<const ImageEditorConfig>(defaultConfig());
  return configs;
}

PhotoEditorConfigs cameraEditorConfigs() {
  static const PhotoEditorConfigs configs = [] {
    // Starts from a fresh default, so the set returned by photoEditorConfigs() keeps its three
    // tools.
    ImageEditorConfig config = defaultConfig();
    config.mainTools = {EditorTool::text, EditorTool::cropRotate, EditorTool::paint, EditorTool::tune, EditorTool::filter};
    return std::make_shared<const ImageEditorConfig>(std::move(config));
  }();
  return configs;
}

QPainterPath highlighterPath(const StrokeLayer& stroke, StrokeStyle& style, double scale) {
  QPainterPath path;
  bool open = false;
  for (const auto& point : stroke.points) {
    // An empty point is a gap in the stroke: A, B, none, C gives a line from A to B and a new
    // start at C, with no line from B to C.
    if (!point) {
      open = false;
      continue;
    }
    const QPointF at = *point * scale;
    if (!open) {
      path.moveTo(at);
      open = true;
    } else {
      path.lineTo(at);
    }
  }
  // Multiplied and not set, so a colour that was already see-through stays lighter: 1.0 becomes
  // 0.4 and 0.5 becomes 0.2. The style is the caller's own, changed through the reference.
  style.colour.setAlphaF(style.colour.alphaF() * 0.4);
  style.cap = Qt::FlatCap;
  style.join = Qt::RoundJoin;
  return path;
}

std::optional<TextChoice> textChoiceOf(const std::optional<TextLayer>& layer) {
  if (!layer) return std::nullopt;
  // A box needs both the mode and a background that can be seen. The choice holds a single colour,
  // which is the box's when there is one and the text's otherwise.
  const bool boxed =
      layer->backgroundMode == TextBackgroundMode::backgroundAndColour && layer->backgroundColour.alpha() > 0;
  return TextChoice(layer->text, (boxed ? layer->backgroundColour : layer->textColour).rgba(), boxed, layer->fontScale);
}

// The way back from textChoiceOf(). The text colour comes from ink(), so a boxed layer's earlier
// text colour is not carried through an edit.
TextLayer textLayerOf(const TextChoice& choice) {
  TextLayer layer;
  layer.text = choice.text();
  layer.alignment = Qt::AlignHCenter;
  layer.textColour = QColor::fromRgba(choice.ink());
  layer.backgroundColour = choice.boxed() ? QColor::fromRgba(choice.colour()) : QColor(Qt::transparent);
  layer.backgroundMode = choice.boxed() ? TextBackgroundMode::backgroundAndColour : TextBackgroundMode::colourOnly;
  layer.fontScale = choice.size();
  return layer;
}

QCoro::Task<std::optional<QByteArray>> editPhoto(QWidget* context, QByteArray photo, PhotoEditorConfigs configs,
                                                 std::optional<QString> draftKey, PhotoEditHooks::Keep keep) {
  Navigator* navigator = Navigator::of(context, true);
  // Without a navigator the answer is the same as when the user goes back: nothing.
  if (!navigator) co_return std::nullopt;
  auto route = std::make_unique<PageRoute>(
      [photo, configs, draftKey, keep] { return new PhotoEditorPage(photo, draftKey, configs, keep); },
      RouteSettings{QStringLiteral("photo editor"), {}});
  auto pushed = navigator->pushFor<QByteArray>(std::move(route));
  co_return co_await std::move(pushed);
}

PhotoEditorPage::PhotoEditorPage(QByteArray photo, std::optional<QString> draftKey, PhotoEditorConfigs configs,
                                 PhotoEditHooks::Keep keep, QWidget* parent)
    : QWidget(parent),
      photo_(std::move(photo)),
      draftKey_(std::move(draftKey)),
      given_(std::move(configs)),
      keep_(std::move(keep)) {
  setObjectName(QStringLiteral("photo-editor-page"));
  stack_ = new QStackedLayout(this);
  waiting_ = blackPage(this);
  auto* centre = new QVBoxLayout(waiting_);
  centre->addWidget(new KelvoBusyDot(32, Qt::white, waiting_), 0, Qt::AlignCenter);
  stack_->addWidget(waiting_);
  tellWhenDraftNotKept(this, QStringLiteral("photo_edit"));
  startLogged(loadDraft(), "photo draft");
  // The filter sits on the application object, so it sees events from outside this page too, until
  // the destructor takes it off.
  qApp->installEventFilter(this);
}

PhotoEditorPage::~PhotoEditorPage() { qApp->removeEventFilter(this); }

ImageEditorView* PhotoEditorPage::editor() const { return view_.data(); }

// Decided once, at the first call, and then kept: a later change of PhotoEditorFaces::shown() does
// not alter this page. The reference points into configs_ and lasts as long as the page holds it.
const ImageEditorConfig& PhotoEditorPage::configs() {
  if (!configs_) {
    const PhotoEditorConfigs base = given_ ? given_ : photoEditorConfigs();
    if (!PhotoEditorFaces::shown()) {
      configs_ = base;
    } else {
      // A copy, because the base may be shared with other pages. The bar function added to it
      // captures this page, so the result is for this page's view alone.
      ImageEditorConfig withFaces = *base;
      withFaces.mainBottomBar = [this](ImageEditorView& state, ImageEditorRebuild* rebuild, const QString& key) {
        return toolsBar(state, rebuild, key);
      };
      configs_ = std::make_shared<const ImageEditorConfig>(std::move(withFaces));
    }
  }
  return *configs_;
}

void PhotoEditorPage::showEditor() {
  ImageEditorCallbacks callbacks;
  callbacks.onDone = [this](QByteArray bytes) {
    *finished_ = true;
    if (keep_) {
      // Kept from the next turn: the view's own close after Done comes
      // first and is passed over while keeping.
      keeping_ = true;
      // With the page as the timer's context the call is dropped if the page is destroyed first.
      QTimer::singleShot(0, this, [this, bytes = std::move(bytes)] { startLogged(keepResult(bytes), "photo editor"); });
      return;
    }
    // Only stored here; the view's close that follows Done calls leave(), which hands it over.
    result_ = std::move(bytes);
    if (draftKey_) startLogged(clearDraft(), "photo draft");
  };
  // The part tells which editor closed: a closed paint or crop editor returns to the main one, and
  // the page stays.
  callbacks.onClose = [this](EditorPart part) {
    // While the result is being kept, the page leaves once it is.
    if (part == EditorPart::main && !keeping_) leave();
  };
  callbacks.createTextLayer = [this] { return askText(std::nullopt); };
  callbacks.editTextLayer = [this](TextLayer layer) { return askText(std::move(layer)); };
  // The view and its editors scroll without bars (their strips, sheets and
  // lists), as the rest of the application's look has them.
  AppScrollBehavior::addBarlessType<ImageEditorView>();
  view_ = new ImageEditorView(opened_.value_or(photo_), configs(), std::move(callbacks), &editorKey_, this);
  // Queued, so watch() runs from the event loop, after the view has finished the change it is
  // reporting.
  connect(view_, &ImageEditorView::changed, this, &PhotoEditorPage::watch, Qt::QueuedConnection);
  // The first look after the next frame: the view may have shown its
  // picture before it could be heard.
  QMetaObject::invokeMethod(this, &PhotoEditorPage::watch, Qt::QueuedConnection);
  stack_->addWidget(view_);
  stack_->setCurrentWidget(view_);
  putBackDraft();
}

void PhotoEditorPage::leave() {
  Route* route = Route::of(this);
  Navigator* navigator = route ? route->navigator() : nullptr;
  if (!navigator) return;
  // An empty answer stands for leaving without Done.
  const std::any answer = result_ ? std::any(*result_) : std::any();
  // pop() is kept for a page on top; with another route above it, this page's own route is taken
  // out instead.
  if (route->isCurrent()) navigator->pop(answer); else navigator->removeRoute(route);
}

// Reads draftKey_ without a test, so call it only when there is a key.
QCoro::Task<void> PhotoEditorPage::clearDraft() {
  auto clearing = MediaDrafts::instance().clear(QString::fromLatin1(MediaDrafts::kPhotoEdit), *draftKey_);
  co_await std::move(clearing);
}

// Runs the caller's keep function and leaves with the bytes once it has succeeded. A failure
// brings the editor back to where it was before Done, with the draft still stored.
QCoro::Task<void> PhotoEditorPage::keepResult(QByteArray bytes) {
  auto shown = stillShown(this);
  // Copied because the draft is cleared below even when the page, and draftKey_ with it, is gone.
  const std::optional<QString> key = draftKey_;
  // No edits while keeping: they would not be in the bytes already handed over.
  if (view_) view_->setEnabled(false);
  try {
    auto keeping = keep_(bytes);
    co_await std::move(keeping);
  } catch (const std::exception& error) {
    if (!shown) co_return;
    // The draft stays and Done can be pressed again.
    *finished_ = false;
    keeping_ = false;
    if (view_) view_->setEnabled(true);
    // The caller's reason (the roll's own message, the file system's) in
    // its words, unless it reads as raw technical output. It stays until
    // read: a later message (the draft's own failure on the same full
    // disk) shows at once and this one comes back after it.
    NotificationBar::show(this, QStringLiteral("Could not keep the edited photo: ") + failureText(error),
                          {.sticky = true});
    // The edit as it stands now goes into the draft again.
    lastSignature_.clear();
    watch();
    co_return;
  }
  // Kept: only now may the draft go, also when the page closed meanwhile.
  if (key) {
    auto clearing = MediaDrafts::instance().clear(QString::fromLatin1(MediaDrafts::kPhotoEdit), *key);
    co_await std::move(clearing);
  }
  if (!shown) co_return;
  // Reset only now; until here onClose was passed over, so leave() has to be called from this
  // coroutine.
  keeping_ = false;
  result_ = std::move(bytes);
  leave();
}

// Serves both a new layer, with nothing to start from, and an existing one. The answer is built
// afresh by textLayerOf(), so it carries over just the text, colours, box and size. Nothing means
// the sheet was closed without a choice.
QCoro::Task<std::optional<TextLayer>> PhotoEditorPage::askText(std::optional<TextLayer> layer) {
  auto asking = askForText(this, textChoiceOf(layer));
  const std::optional<TextChoice> choice = co_await std::move(asking);
  if (!choice) co_return std::nullopt;
  co_return textLayerOf(*choice);
}

QWidget* PhotoEditorPage::toolsBar(ImageEditorView& state, ImageEditorRebuild* rebuild, const QString& key) {
  struct Tool {
    QString glyph, label, key;
    std::function<void()> tap;
  };
  // The taps below hold this guarded pointer, so a button pressed after the view is gone does
  // nothing.
  QPointer<ImageEditorView> view(&state);
  std::vector<Tool> tools;
  // The buttons follow the order of the configuration, and a tool without a case here gets none. A
  // new tool therefore needs its case in this switch as well as its place in mainTools.
  for (EditorTool tool : state.config().mainTools) {
    switch (tool) {
      case EditorTool::paint:
        tools.push_back({QStringLiteral("edit"), QStringLiteral("Paint"), QStringLiteral("open-paint-editor-btn"), [view] { if (view) view->openPaintEditor(); }});
        break;
      case EditorTool::text:
        tools.push_back({QStringLiteral("title"), QStringLiteral("Text"), QStringLiteral("open-text-editor-btn"), [view] { if (view) view->openTextEditor(); }});
        break;
      case EditorTool::cropRotate:
        tools.push_back({QStringLiteral("crop_rotate"), QStringLiteral("Crop/ Rotate"), QStringLiteral("open-crop-rotate-editor-btn"), [view] { if (view) view->openCropRotateEditor(); }});
        break;
      case EditorTool::tune:
        tools.push_back({QStringLiteral("tune"), QStringLiteral("Tune"), QStringLiteral("open-tune-editor-btn"), [view] { if (view) view->openTuneEditor(); }});
        break;
      case EditorTool::filter:
        tools.push_back({QStringLiteral("filter"), QStringLiteral("Filter"), QStringLiteral("open-filter-editor-btn"), [view] { if (view) view->openFilterEditor(); }});
        break;
    }
  }
  // Faces comes after the configured tools. Its tap opens a page of this editor page, not of the
  // view, so it holds the page itself.
  tools.push_back({QStringLiteral("face_retouching_natural"), QStringLiteral("Faces"), QStringLiteral("open-faces-btn"),
                   [this] { startLogged(openFaces(), "photo editor"); }});
  QWidget* bar = blackPage(nullptr);
  bar->setObjectName(key);
  bar->setFixedHeight(56);
  auto* outer = new QHBoxLayout(bar);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(bar);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* row = blackPage(scroll);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Equal stretches before, between and after the buttons spread them over a wide bar; when they
  // do not fit, the row scrolls sideways.
  layout->addStretch();
  for (const Tool& tool : tools) {
    auto* button = new FacesBarButton(tool.glyph, tool.label, tool.key, row);
    // connect() copies the tap, so the button works after the local list is gone.
    connect(button, &QAbstractButton::clicked, bar, tool.tap);
    layout->addWidget(button);
    layout->addStretch();
  }
  scroll->setWidget(row);
  outer->addWidget(scroll);
  connect(rebuild, &ImageEditorRebuild::rebuild, bar, [bar] { bar->update(); });
  return bar;
}

QCoro::Task<void> PhotoEditorPage::openFaces() {
  // The entrance is a slot that may be unfilled; calling it then would throw or crash.
  if (!PhotoEditorFaces::open) co_return;
  auto shown = stillShown(this);
  // Given photo_ and the last look, not the picture now in the editor, so a new look is not laid
  // over an earlier one.
  auto opening = PhotoEditorFaces::open(this, photo_, faces_);
  const auto answer = co_await std::move(opening);
  // The order matters: the guard is tested before editorKey_, a member of a page that may have
  // closed meanwhile.
  if (!answer || !shown || !editorKey_.state()) co_return;
  faces_ = answer->second;
  auto replacing = editorKey_.state()->replaceBackground(answer->first);
  co_await std::move(replacing);
  if (!shown) co_return;
  // Comes after the background was replaced, so the draft is kept with the new look already in the
  // editor.
  auto keeping = keepDraft();
  co_await std::move(keeping);
}

}  // namespace kelvo
