/*
 * Shows the media editor's picture and, in a second widget, the transport row. Both widgets borrow
 * the project, the timeline view and the playback, and read them afresh in refresh(), which has to
 * run after a change there for the display to follow. In the preview, refresh() picks the player
 * view, the still photo or a fallback text and records the choice in showing_. Geometry, painting
 * and the overlay layer then go by that string and by cropping_, so both are set before place()
 * lays out the children.
 */
#include "ui/media_edit_preview.h"

#include "services/media_edit_playback.h"
#include "services/media_edit_time.h"
#include "ui/media_edit_playback_driver.h"
#include "ui/preview_pictures.h"

#include "controls/control.h"
#include "icon_button.h"
#include "kit_style.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace kelvo {

namespace {

constexpr int kHeight = 190;
constexpr int kCropHeight = 260;
constexpr int kCropBarHeight = 44;
constexpr int kFallbackIcon = 48;

// The null test comes first because the aspect divides by the picture's height. Opacity goes back
// to 1 at the end, since a caller goes on drawing with the same painter.
void drawFitted(QPainter& painter, const QImage& picture, const QRectF& area, double opacity) {
  if (picture.isNull() || area.isEmpty()) return;
  const QRectF box = pictureBox(area.size(), double(picture.width()) / picture.height()).translated(area.topLeft());
  painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
  painter.drawImage(box, picture);
  painter.setOpacity(1);
}

// Paints the visible overlays over the picture area of the preview.
class OverlayLayer final : public QWidget {
 public:
  // Holds a pointer to the preview's own list, not a copy: refresh() replaces the contents and an
  // update() is enough to show them. The area is a function for the same reason, asked at each
  // paint, so it follows resizing and crop mode.
  OverlayLayer(std::function<QRectF()> area, const std::vector<TrackRef>* shown, QWidget* parent)
      : QWidget(parent), area_(std::move(area)), shown_(shown) {
    // The layer covers the whole preview, so without this it would take the clicks meant for the
    // widgets below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = area_();
    // List order is paint order, so a later overlay covers an earlier one. An overlay for which
    // the picture store gives nothing is skipped in this paint.
    for (const TrackRef& overlay : *shown_)
      if (const std::optional<QImage> picture = PreviewPictures::instance().get(overlay->path, this))
        drawFitted(painter, *picture, area, overlay->opacity);
  }

 private:
  std::function<QRectF()> area_;
  const std::vector<TrackRef>* shown_;
};

}  // namespace

MediaEditPreview::MediaEditPreview(EditProject* project, TimelineView* view, MediaEditPlayback* playback, Hooks hooks,
                                   QWidget* parent)
    : QWidget(parent), project_(project), view_(view), playback_(playback), hooks_(std::move(hooks)) {
  setFixedHeight(kHeight);
  fallback_ = new QLabel(this);
  fallback_->setAlignment(Qt::AlignCenter);
  fallback_->setWordWrap(true);
  fallback_->setTextFormat(Qt::PlainText);
  QPalette palette = fallback_->palette();
  palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 138));
  fallback_->setPalette(palette);
  layers_ = new OverlayLayer([this] { return pictureArea(); }, &overlays_, this);
  // The empty crop and the aspect of 1 are placeholders: refresh() sets both in the same pass that
  // makes the overlay visible.
  cropOverlay_ = new CropOverlay({}, 1, [this](CropRect crop) {
    if (hooks_.onCrop) hooks_.onCrop(crop);
  }, this);
  cropBar_ = new QWidget(this);
  cropBar_->setAutoFillBackground(true);
  QPalette bar = cropBar_->palette();
  bar.setColor(QPalette::Window, QColor(0, 0, 0, 138));
  cropBar_->setPalette(bar);
  auto* row = new QHBoxLayout(cropBar_);
  row->setContentsMargins(12, 0, 8, 0);
  auto* icon = new QLabel(QStringLiteral("aspect_ratio"));
  icon->setFont(iconFont(18));
  icon->setPalette(palette);
  row->addWidget(icon);
  // Ticked and never changed: it takes no clicks and no focus, and so
  // keeps the look of a box that is on.
  auto* lock = new QCheckBox(QStringLiteral("Lock aspect ratio"));
  lock->setObjectName(QStringLiteral("LockAspectRatio"));
  lock->setChecked(true);
  lock->setAttribute(Qt::WA_TransparentForMouseEvents);
  lock->setFocusPolicy(Qt::NoFocus);
  styleLabel(lock, themeOf(this).text.bodySmall, QColor(255, 255, 255, 179));
  setButtonForeground(lock, Qt::white);
  row->addWidget(lock);
  row->addStretch(1);
  reset_ = new QPushButton(QStringLiteral("Reset"));
  setButtonKind(reset_, ButtonKind::Text);
  setButtonCompact(reset_, true);
  setButtonForeground(reset_, QColor(255, 255, 255, 179));
  done_ = new QPushButton(QStringLiteral("Done"));
  setButtonKind(done_, ButtonKind::Filled);
  setButtonCompact(done_, true);
  row->addWidget(reset_);
  row->addWidget(done_);
  // Both buttons test their hook at the click, because calling an empty std::function throws.
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (hooks_.reset) hooks_.reset();
  });
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (hooks_.done) hooks_.done();
  });
  // Has to stay last: it reaches place(), which uses the layer, the crop overlay and the bar
  // without null tests.
  refresh(false, {});
}

// Gives the rectangle the main picture fills, in widget coordinates, for both the video view and
// the overlays, so that the two stay aligned. The crop bar's height comes off only while the
// player is shown in crop mode: 260 - 44 leaves 216 pixels. With no picture to measure, the whole
// space is the answer.
QRectF MediaEditPreview::pictureArea() const {
  const QSizeF space(width(), height() - (cropping_ && showing_ == QStringLiteral("player") ? kCropBarHeight : 0));
  if (showing_ == QStringLiteral("player") && playback_->videoPlayer() != nullptr) {
    const double aspect = playback_->videoPlayer()->value().aspectRatio;
    // In crop mode the picture lies where the crop overlay's box does.
    return cropping_ ? croppingBox(space, aspect) : pictureBox(space, aspect);
  }
  if (showing_ == QStringLiteral("still") && project_->video) {
    const std::optional<QImage> still = PreviewPictures::instance().get(project_->video->path, const_cast<MediaEditPreview*>(this));
    if (still && !still->isNull()) return pictureBox(space, double(still->width()) / still->height());
  }
  return QRectF(QPointF(0, 0), space);
}

// Works in a fixed order: choose what shows, bring the video view in line with it, collect the
// overlays, set what is visible, then lay out and repaint. It can be called as often as wanted,
// since the view is rebuilt only for another player.
void MediaEditPreview::refresh(bool cropping, const CropRect& crop) {
  cropping_ = cropping;
  setFixedHeight(cropping ? kCropHeight : kHeight);
  VideoPlayer* player = playback_->videoPlayer();
  const TrackRef& main = project_->video;
  if (main && player != nullptr) {
    showing_ = QStringLiteral("player");
    // A view belongs to the player that made it. Comparing generations tells a new player from the
    // old one even if both had the same address. On the first pass there is no view yet, and
    // deleting null does nothing.
    if (viewOf_ != playback_->videoGeneration()) {
      delete videoView_;
      videoView_ = player->createView(this);
      viewOf_ = playback_->videoGeneration();
      videoView_->show();
    }
    // The opacity effect exists only below full opacity, so an opaque video is drawn without the
    // detour through an effect. The widget owns its effect, and setting null deletes it.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(videoView_->graphicsEffect());
    if (main->opacity < 1) {
      if (fade == nullptr) videoView_->setGraphicsEffect(fade = new QGraphicsOpacityEffect(videoView_));
      fade->setOpacity(std::clamp(main->opacity, 0.0, 1.0));
    } else if (fade != nullptr) {
      videoView_->setGraphicsEffect(nullptr);
    }
  } else {
    // Without a player the view goes too. The pointer is cleared because place() tests it, and the
    // generation returns to 0 so that the next player gets a view of its own.
    delete videoView_;
    videoView_ = nullptr;
    viewOf_ = 0;
    if (main && main->isStill)
      showing_ = QStringLiteral("still");
    else if (!main)
      showing_ = project_->audio.empty() ? QStringLiteral("Nothing loaded") : QStringLiteral("Sound only");
    else
      showing_ = QStringLiteral("No preview picture on this device; saving still works.");
  }
  const bool picture = showing_ == QStringLiteral("player") || showing_ == QStringLiteral("still");
  // With no picture the list is emptied, so the layer paints nothing over the fallback text.
  overlays_ = picture ? overlaysAt(*project_, view_->playhead) : std::vector<TrackRef>{};
  fallback_->setVisible(!picture);
  // The film icon stands for a main track that has no picture to show, the sound icon for a
  // project without a main track, loaded or empty.
  fallbackGlyph_ = picture ? QString() : main ? QStringLiteral("movie") : QStringLiteral("graphic_eq");
  if (!picture) fallback_->setText(showing_);
  // The player pointer is used below without a test: "player" is chosen only in the branch that
  // found it non-null.
  const bool cropShown = cropping && showing_ == QStringLiteral("player");
  cropOverlay_->setVisible(cropShown);
  cropBar_->setVisible(cropShown);
  if (cropShown) {
    cropOverlay_->setAspect(player->value().aspectRatio);
    cropOverlay_->setCrop(crop);
  }
  place();
  update();
}

// Lays out the children and fixes their stacking. A video view made by refresh() starts on top of
// its siblings, so the others are raised each time: the overlays first, then the crop overlay, and
// the bar last so that its buttons stay reachable.
void MediaEditPreview::place() {
  const QRectF area = pictureArea();
  // Rounds outwards to whole pixels, so the view covers all of the fractional area.
  if (videoView_ != nullptr) videoView_->setGeometry(area.toAlignedRect());
  layers_->setGeometry(rect());
  layers_->raise();
  // The text sits under the fallback icon, which is drawn centred above it.
  fallback_->setGeometry(rect().adjusted(16, kFallbackIcon / 2 + 8, -16, 0));
  cropOverlay_->setGeometry(0, 0, width(), height() - kCropBarHeight);
  cropOverlay_->raise();
  cropBar_->setGeometry(0, height() - kCropBarHeight, width(), kCropBarHeight);
  cropBar_->raise();
  // The overlay list can change while the geometry stays the same, in which case Qt would not
  // repaint the layer by itself.
  layers_->update();
}

// Paints the black ground, the fallback icon and the still photo. The video is not drawn here, as
// it has a child widget of its own.
void MediaEditPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!fallbackGlyph_.isEmpty()) {
    painter.setFont(iconFont(kFallbackIcon));
    painter.setPen(QColor(255, 255, 255, 138));
    // At a height of 190 this box runs from 43 to 99. The text's box starts at 32, which centres
    // its line at 111, just under the icon.
    const QRect icon(0, height() / 2 - kFallbackIcon - 4, width(), kFallbackIcon + 8);
    painter.drawText(icon, Qt::AlignCenter, fallbackGlyph_);
  }
  if (showing_ == QStringLiteral("still") && project_->video) {
    // Nothing from the store leaves the black ground for now, while a null image counts as
    // unreadable and gets the broken-picture icon.
    if (const std::optional<QImage> still = PreviewPictures::instance().get(project_->video->path, this)) {
      if (still->isNull()) {
        painter.setFont(iconFont(48));
        painter.setPen(QColor(255, 255, 255, 138));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("broken_image"));
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // In still mode pictureArea() fits the photo into this same full rectangle, so the
        // overlays land on the photo.
        drawFitted(painter, *still, QRectF(rect()), project_->video->opacity);
      }
    }
  }
}

void MediaEditPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

MediaEditTransport::MediaEditTransport(EditProject* project, TimelineView* view, MediaEditPlayback* playback,
                                       QWidget* parent)
    : QWidget(parent), project_(project), view_(view), playback_(playback) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 12, 0);
  back_ = new IconButton(QStringLiteral("replay_5"), QStringLiteral("\u22125 s"));
  play_ = new IconButton(QStringLiteral("play_arrow"), QStringLiteral("Play"));
  forward_ = new IconButton(QStringLiteral("forward_5"), QStringLiteral("+5 s"));
  back_->setButtonSize(36);
  forward_->setButtonSize(36);
  time_ = new QLabel;
  QFont figures = themeOf(this).text.bodyMedium.font();
  // Roboto's figures are tabular already (Qt 6.4 sets no font features).
  time_->setFont(figures);
  row->addWidget(back_);
  row->addWidget(play_);
  row->addWidget(forward_);
  row->addStretch(1);
  row->addWidget(time_);
  // The click handlers drive the playback alone. The button's glyph and the time text change with
  // the next refresh().
  connect(back_, &QAbstractButton::clicked, this, [this] { playback_->skip(-5); });
  connect(forward_, &QAbstractButton::clicked, this, [this] { playback_->skip(5); });
  connect(play_, &QAbstractButton::clicked, this, [this] {
    if (playback_->playing())
      playback_->stop();
    else
      playback_->play();
  });
  refresh();
}

// Times are counted from the project's origin, not from zero: with the origin at 2 s, the playhead
// at 5 s and the end at 12 s, the text shows 3 s of 10 s.
void MediaEditTransport::refresh() {
  const bool any = !project_->isEmpty();
  for (IconButton* button : {back_, play_, forward_}) button->setEnabled(any);
  const bool playing = playback_->playing();
  play_->setGlyph(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
  play_->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  const double origin = project_->origin();
  time_->setText(mediaTime(view_->playhead - origin) + QStringLiteral(" / ") + mediaTime(project_->endTime() - origin));
}

}  // namespace kelvo
