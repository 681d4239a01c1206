/*
 * Pictures a trash row as a small tile and opens its camera item in the media viewer. Both ways in
 * first ask cameraTrashItem what the row holds: without an item the tile shows the row's icon or a
 * file symbol, and the preview ends at once. A photo's tile starts a decode on a worker and shows
 * a symbol until the picture arrives. The viewer's buttons are built before its route exists, so
 * they share a pointer that is filled once the viewer is open.
 */
#include "camera_trash_preview.h"

#include "ui/media_viewer.h"

#include "background.h"
#include "json_files.h"
#include "navigator.h"
#include "still_shown.h"
#include "text_style.h"
#include "theme_controller.h"
#include "worker.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <memory>

namespace kelvo {
namespace {

// The side in pixels of the square a decoded photo must cover. A photo of 4000 by 3000 is read as
// 346 by 260.
constexpr int kThumbSide = 260;

// A kind's symbol, or a row's icon, centred on the highest container colour.
class SymbolTile final : public QWidget {
 public:
  SymbolTile(QString glyph, std::optional<QIcon> icon, QWidget* parent = nullptr)
      : QWidget(parent), glyph_(std::move(glyph)), icon_(std::move(icon)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ColorScheme& scheme = themeOf(this).scheme;
    painter.fillRect(rect(), scheme.surfaceContainerHighest);
    // The symbol takes a third of the shorter side but at least 16 pixels: 86 in a tile of 260, 16
    // in a tile of 30.
    const int side = std::max(16, std::min(width(), height()) / 3);
    const QRect centre(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    // An icon that is given but null counts as none, so the tile is not left blank.
    if (icon_ && !icon_->isNull()) {
      icon_->paint(&painter, centre);
      return;
    }
    painter.setFont(iconFont(side));
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignCenter, glyph_);
  }

 private:
  QString glyph_;
  std::optional<QIcon> icon_;
};

// A photo's picture, decoded small off the application thread; the
// photo symbol until then, and for good when it does not decode.
class PhotoTile final : public QWidget {
 public:
  PhotoTile(const QString& path, QWidget* parent = nullptr) : QWidget(parent) {
    fallback_ = new SymbolTile(QStringLiteral("image"), std::nullopt, this);
    // The task gets a QPointer because the tile may be destroyed while the worker still reads the
    // file.
    startLogged(decode(QPointer<PhotoTile>(this), path), "trash");
  }

 protected:
  // The symbol is a child laid over the whole tile, so it has to follow each change of size.
  void resizeEvent(QResizeEvent*) override { fallback_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    if (picture_.isNull()) return;
    QPainter painter(this);
    // Cover the square, cropping the longer side.
    QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The longer side starts at a negative offset and is cut equally at both ends: in a tile of
    // 200 by 200, a picture of 346 by 260 is drawn 266 by 200 from x = -33.
    painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture_);
  }

 private:
  static QCoro::Task<void> decode(QPointer<PhotoTile> tile, QString path) {
    auto reading = onWorker([path] {
      QImageReader reader(path);
      // Turns the picture as its stored orientation says. The scaled size is set for the unturned
      // picture, which still covers the square after a quarter turn.
      reader.setAutoTransform(true);
      const QSize size = reader.size();
      // A format that does not tell its size beforehand is read at full size, and painting scales
      // it.
      if (size.isValid()) reader.setScaledSize(size.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatioByExpanding));
      return reader.read();
    });
    const QImage picture = co_await std::move(reading);
    // Nothing of the tile may be touched before this check, as it can be gone by now. A null
    // picture leaves the symbol showing.
    if (!tile || picture.isNull()) co_return;
    tile->picture_ = picture;
    tile->fallback_->hide();
    tile->update();
  }

  QWidget* fallback_;
  QImage picture_;
};

QString kindGlyph(CameraKind kind) {
  switch (kind) {
    case CameraKind::video: return QStringLiteral("videocam");
    case CameraKind::audio: return QStringLiteral("mic");
    case CameraKind::photo: break;
  }
  return QStringLiteral("image");
}

// Does nothing when the route is gone or no longer active, so a button's late answer does not
// close some other page.
void closeViewer(const QPointer<Route>& viewer) {
  if (!viewer || !viewer->isActive()) return;
  if (Navigator* navigator = viewer->navigator()) navigator->removeRoute(viewer);
}

// Takes its arguments by value, so they live in the coroutine while the deletion runs, even after
// the button that started it is gone. When the answer is false, the viewer stays open on the item.
QCoro::Task<void> deleteThenClose(TrashPreviewActions actions, std::shared_ptr<QPointer<Route>> viewer) {
  auto deleting = actions.deleteForever();
  const bool deleted = co_await std::move(deleting);
  if (deleted) closeViewer(*viewer);
}

}  // namespace

std::optional<TrashedCameraItem> cameraTrashItem(const TrashRow& row) {
  const auto& extra = row.entry.extra();
  if (!extra || !extra->is_object()) return std::nullopt;
  const auto found = extra->find("cameraItem");
  if (found == extra->end() || !found->is_object()) return std::nullopt;
  Json item = *found;  // a copy, with the path where the file lies now
  item["path"] = toJson(row.entry.bin());
  const auto kindName = jsonString(item, "kind");
  // A kind is required and must be a known one; a missing name becomes the path in the bin, and a
  // missing mime an empty string.
  if (!kindName) return std::nullopt;
  const auto kind = kCameraKindNames.find(kindName->toStdString());
  if (!kind) return std::nullopt;
  TrashedCameraItem answer;
  answer.path = row.entry.bin();
  answer.name = jsonString(item, "name").value_or(answer.path);
  answer.mime = jsonString(item, "mime").value_or(QString());
  answer.kind = *kind;
  return answer;
}

// The tile is made without a parent, so the caller has to take it over.
QWidget* cameraTrashPicture(QWidget* context, const TrashRow& row) {
  (void)context;
  if (const auto item = cameraTrashItem(row)) {
    if (item->kind == CameraKind::photo) return new PhotoTile(item->path);
    return new SymbolTile(kindGlyph(item->kind), std::nullopt);
  }
  return new SymbolTile(QStringLiteral("insert_drive_file"), row.icon);
}

QCoro::Task<void> previewCameraTrash(QWidget* context, TrashRow row, TrashPreviewActions actions) {
  const auto item = cameraTrashItem(row);
  if (!item || !context) co_return;
  // Shared with both buttons below and still empty when they are built; it is filled after open
  // has pushed the route.
  auto viewer = std::make_shared<QPointer<Route>>();
  MediaViewerOptions options;
  options.controls = false;
  options.actions = {
      {QStringLiteral("restore_from_trash"), QStringLiteral("Put back"),
       [viewer, actions] {
         // Putting back closes the viewer first, while deleting waits until the item is really
         // gone.
         closeViewer(*viewer);
         startLogged(actions.putBack(), "trash");
       }},
      {QStringLiteral("delete_forever"), QStringLiteral("Delete forever"),
       [viewer, actions] { startLogged(deleteThenClose(actions, viewer), "trash"); }},
  };
  ViewableMedia media;
  media.path = item->path;
  // Sound is opened as video too; only a photo is shown as a still picture.
  media.isVideo = item->kind != CameraKind::photo;
  media.name = item->name;
  media.mime = item->mime;
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return;
  // Started but not yet awaited: awaiting here would last until the viewer closes, and its route
  // could not be handed to the buttons in time.
  auto opening = MediaViewerPage::open(context, {media}, options);
  *viewer = navigator->current();  // the viewer's route, pushed by open
  co_await std::move(opening);
}

}  // namespace kelvo
