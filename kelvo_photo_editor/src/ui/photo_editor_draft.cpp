// The photo editor's draft: written after a change once no pointer is
// held, read back when the same photo opens again.
#include "ui/photo_editor.h"

#include "image_editor_view.h"
#include "model/history_map.h"
#include "photo_edit_draft.h"
#include "services/media_drafts.h"

#include "background.h"
#include "debug_log.h"
#include "still_shown.h"

#include <QEvent>
#include <QTimer>

namespace kelvo {
namespace {
const QString kDraftKind = QString::fromLatin1(MediaDrafts::kPhotoEdit);
constexpr std::string_view kArea = "photo draft";
}  // namespace

// A history of length 3 at position 2 gives "3:2|-" without a paint editor, and "3:2|1:1" with one
// open at length 1, position 1. The position counts too, so an undo that leaves the length alone
// still changes the signature.
QString PhotoEditorPage::editSignature(const ImageEditorView& view) {
  QString signature = QStringLiteral("%1:%2|").arg(view.historyLength()).arg(view.historyPosition());
  if (const PaintSession* paint = view.paintEditor()) {
    signature += QStringLiteral("%1:%2").arg(paint->historyLength()).arg(paint->historyPosition());
  } else {
    signature += QLatin1Char('-');
  }
  return signature;
}

// The editor is shown only after loading has ended. A draft that cannot be read is logged, and the
// editor opens without it.
QCoro::Task<void> PhotoEditorPage::loadDraft() {
  auto shown = stillShown(this);
  std::optional<Json> draft;
  if (draftKey_) {
    auto loading = MediaDrafts::instance().load(kDraftKind, *draftKey_, unusablePhotoDraft);
    draft = co_await std::move(loading);
    if (!shown) co_return;
  }
  if (draft && draft->is_object()) {
    try {
      if (std::optional<EditHistory> history = draftHistory(*draft)) {
        historyToPutBack_ = std::move(*history);
        // Until restore() clears this, keepDraft() writes nothing, so the editor's state before
        // the restore cannot replace the stored draft. It is set before the strokes are read: if
        // they throw, the history still comes back.
        restoring_ = true;
        draftPaintLayers_ = draftPaint(*draft);
      }
    } catch (const std::exception& error) {
      debugLog(kArea, error);
    }
    const auto faces = draft->find("faces");
    if (faces != draft->end() && faces->is_object()) {
      // Kept even when faces cannot be applied now, so that the next draft written still carries
      // them.
      faces_ = *faces;
      if (PhotoEditorFaces::apply && PhotoEditorFaces::shown()) {
        try {
          auto applying = PhotoEditorFaces::apply(photo_, *faces_);
          QByteArray applied = co_await std::move(applying);
          if (!shown) co_return;
          if (applied != photo_) opened_ = std::move(applied);
        } catch (const std::exception& error) {
          debugLog(kArea, error);
        }
        // Needed again here, because the page may also have gone before the wait ended in an
        // exception.
        if (!shown) co_return;
      }
    }
  }
  ready_ = true;
  showEditor();
  emit readyChanged();
}

void PhotoEditorPage::watch() {
  if (!view_) return;
  const QString signature = editSignature(*view_);
  if (signature != lastSignature_) {
    lastSignature_ = signature;
    dirty_ = true;
  }
  // A change noticed while a pointer is down stays marked in dirty_ and is picked up on release.
  if (dirty_ && pointersDown_ == 0) settled();
}

bool PhotoEditorPage::eventFilter(QObject* watched, QEvent* event) {
  // Each pointer event reaches its window first; counting there counts it once.
  if (watched->isWindowType()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin: ++pointersDown_; break;
      case QEvent::MouseButtonRelease:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
        // Held at zero for a release whose press was not counted.
        pointersDown_ = std::max(0, pointersDown_ - 1);
        // Deferred because this filter runs before the window handles the release, which may
        // itself change the edit.
        if (pointersDown_ == 0) QTimer::singleShot(0, this, &PhotoEditorPage::settled);
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PhotoEditorPage::settled() {
  if (!dirty_) return;
  dirty_ = false;
  QTimer::singleShot(0, this, [this] {
    if (!view_) return;
    readPainting(*view_);
    startLogged(keepDraft(), std::string(kArea));
  });
}

void PhotoEditorPage::readPainting(ImageEditorView& view) {
  // Cleared first, so strokes of a paint editor that has since closed do not linger in the next
  // draft.
  paintLayers_.clear();
  if (const PaintSession* paint = view.paintEditor()) {
    for (const LayerPtr& layer : paint->newLayers()) paintLayers_.push_back(ImageEditorView::layerMap(*layer));
  }
}

QCoro::Task<void> PhotoEditorPage::keepDraft() {
  if (!draftKey_ || restoring_ || *finished_) co_return;
  // One pass runs at a time. Three requests during an export set the same mark and lead to one
  // further round, which exports the newest state.
  if (saving_) {
    saveAgain_ = true;
    co_return;
  }
  auto shown = stillShown(this);
  // A pass once started is finished even when the page closes during it:
  // it holds what it writes and Done's mark, and only a further pass needs
  // the page.
  const QString key = *draftKey_;
  const std::shared_ptr<const bool> finished = finished_;
  saving_ = true;
  try {
    do {
      saveAgain_ = false;
      if (!view_) break;
      // Copied before the first wait, since the page and its fields may be gone afterwards.
      std::vector<Json> paint = paintLayers_;
      std::optional<Json> faces = faces_;
      auto exporting = view_->exportHistory();
      EditHistory history = co_await std::move(exporting);
      auto mapping = ImageEditorView::historyToMap(std::move(history));
      Json map = co_await std::move(mapping);
      // Done may have come during the export: its clearing stays final.
      if (*finished) break;
      Json draft = Json::object();
      draft["history"] = std::move(map);
      if (!paint.empty()) draft["paint"] = std::move(paint);
      if (faces) draft["faces"] = std::move(*faces);
      MediaDrafts::instance().save(kDraftKind, key, std::move(draft));
      if (shown) emit draftKept();
    } while (shown && saveAgain_);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
  if (shown) saving_ = false;
}

void PhotoEditorPage::putBackDraft() {
  if (!historyToPutBack_) return;
  EditHistory history = std::move(*historyToPutBack_);
  // Emptied so that a second call does not put the draft back twice.
  historyToPutBack_.reset();
  std::vector<LayerPtr> paint = draftPaintLayers_;
  QTimer::singleShot(0, this, [this, history = std::move(history), paint = std::move(paint)] {
    // restore() takes both by value, so the coroutine owns its copies once this lambda is gone.
    startLogged(restore(history, paint), std::string(kArea));
  });
}

QCoro::Task<void> PhotoEditorPage::restore(EditHistory history, std::vector<LayerPtr> paint) {
  auto shown = stillShown(this);
  if (ImageEditorView* view = editorKey_.state()) {
    try {
      auto decoding = view->decodeImage();
      co_await std::move(decoding);
      if (!shown) co_return;
      // Looked up again after the wait, as the view may have changed or gone meanwhile.
      if (ImageEditorView* still = editorKey_.state()) {
        auto importing = still->importHistory(std::move(history));
        co_await std::move(importing);
      }
    } catch (const std::exception& error) {
      debugLog(kArea, error);
    }
  }
  if (!shown) co_return;
  // Cleared after a failed import too, so drafts are written again, and before watch(), whose pass
  // keepDraft() would otherwise drop.
  restoring_ = false;
  if (ImageEditorView* view = editorKey_.state()) {
    for (const LayerPtr& layer : paint) {
      if (layerFitsPicture(*layer, view->document().pictureSize())) view->addLayer(layer);
      else debugLog(kArea, QStringLiteral("a stored stroke lies far outside the picture"));
    }
  }
  draftPaintLayers_.clear();
  // The restored edit's own signature is written as the next draft.
  watch();
}

}  // namespace kelvo
