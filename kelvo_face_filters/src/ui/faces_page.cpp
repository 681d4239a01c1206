/*
 * Finds the faces in a photo, previews a look on them and closes the route with the result. The
 * constructor builds the widgets and launches start, which opens the picture and, when there is
 * none, shows the plain photo. Tray taps pass through setLook to the tray and the view. Done
 * either closes at once or runs render for the finished JPEG. loading_, busy_ and picture_ govern
 * the controls, so sync has to run after a change to them.
 */
#include "ui/faces_page.h"

#include "background.h"
#include "controls/busy_dot.h"
#include "kit_style.h"
#include "look/tokens.h"
#include "messages/notification_bar.h"
#include "navigation/app_bar.h"
#include "navigation/routes.h"
#include "navigator.h"
#include "theme_controller.h"
#include "ui/face_filter_tray.h"
#include "worker.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {
namespace {

// `size` scaled to fit `area` whole, centred.
QRectF fitted(QSizeF size, const QRectF& area) {
  if (size.isEmpty() || area.isEmpty()) return {};
  // The smaller ratio keeps the whole picture visible: 4000 x 3000 in 400 x 400 gives min(0.1,
  // 0.133) and so 400 x 300.
  const double scale = std::min(area.width() / size.width(), area.height() / size.height());
  const QSizeF shown = size * scale;
  return QRectF(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

}  // namespace

FacesPictureView::FacesPictureView(QWidget* parent) : QWidget(parent) {
  spinner_ = new KelvoBusyDot(36, &ColorScheme::primary, this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FacesPictureView::setPicture(std::shared_ptr<FacePicture> picture) {
  picture_ = std::move(picture);
  update();
}

void FacesPictureView::setPhoto(QImage photo) {
  photo_ = std::move(photo);
  update();
}

void FacesPictureView::setLook(const FaceLook& look) {
  if (look == look_) return;
  look_ = look;
  update();
}

void FacesPictureView::setLoading(bool loading) {
  loading_ = loading;
  update();
}

void FacesPictureView::paintEvent(QPaintEvent*) {
  const QRectF area = QRectF(rect()).adjusted(12, 12, -12, -12);
  spinner_->setVisible(!picture_ && loading_);
  if (spinner_->isVisible()) {
    const QSize hint = spinner_->sizeHint();
    spinner_->setGeometry(QRect(rect().center() - QPoint(hint.width() / 2, hint.height() / 2), hint));
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture_) {
    // Draws the photo only after opening gave no picture; until then the spinner stands alone.
    if (!loading_ && !photo_.isNull()) painter.drawImage(fitted(photo_.size(), area), photo_);
    return;
  }
  const QSize size = picture_->size();
  const QRectF target = fitted(size, area);
  if (target.isEmpty()) return;
  const double scale = target.width() / size.width();
  painter.translate(target.topLeft());
  painter.scale(scale, scale);
  // In picture pixels, so the corners scale with the picture: 1080 x 1920 gives 1080 * 16 / 360 =
  // 48.
  const double radius = std::min(size.width(), size.height()) * 16.0 / 360;
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
  painter.setClipPath(rounded);
  picture_->paint(painter, look_);
}

FacesPage::FacesPage(QByteArray photo, FaceLook look, QWidget* parent)
    : QWidget(parent), photo_(std::move(photo)), look_(std::move(look)) {
  done_ = new QPushButton(QStringLiteral("Done"));
  setButtonKind(done_, ButtonKind::Filled);
  doneSpinner_ = new KelvoBusyDot(18, &ColorScheme::onPrimary, done_);
  doneSpinner_->hide();
  connect(done_, &QPushButton::clicked, this, [this] { done(); });
  auto* doneBox = new QWidget;
  auto* doneRow = new QHBoxLayout(doneBox);
  doneRow->setContentsMargins(0, 0, 8, 0);
  doneRow->addWidget(done_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new KelvoAppBar({.title = QStringLiteral("Faces"), .actions = {doneBox}}));
  view_ = new FacesPictureView;
  view_->setLook(look_);
  column->addWidget(view_, 1);
  status_ = new QLabel;
  status_->setAlignment(Qt::AlignCenter);
  status_->setFont(KelvoText::body(this).font());
  status_->setContentsMargins(16, 0, 16, 0);
  column->addWidget(status_);
  column->addSpacing(8);
  tray_ = new FaceFilterTray(look_, [this](FaceLook next) { setLook(std::move(next)); });
  column->addWidget(tray_);
  column->addSpacing(8);
  sync();
  // Comes last because start runs at once up to its first suspension and then uses view_ and,
  // through sync, the other widgets.
  startLogged(start(), "faces page");
}

FacesPage::~FacesPage() {
  if (picture_) picture_->dispose();
}

// A picture that could not be opened counts as 0 faces, as faceCount returns 0 for it.
QString FacesPage::statusFor(bool loading, int faces) {
  if (loading) return QStringLiteral("Looking for faces…");
  if (faces == 0) return QStringLiteral("No face found in this photo");
  const QString count = faces == 1 ? QStringLiteral("1 face") : QString::number(faces) + QStringLiteral(" faces");
  return count + QStringLiteral(" found · the same filters as the camera");
}

int FacesPage::faceCount() const { return picture_ ? int(picture_->faces().size()) : 0; }

QCoro::Task<void> FacesPage::start() {
  // The page can be closed during either co_await, so self is checked after each one before a
  // member is touched.
  QPointer<FacesPage> self(this);
  auto opening = FacePicture::open(photo_);
  std::shared_ptr<FacePicture> picture = co_await std::move(opening);
  if (!self) {
    // The destructor could not dispose of a picture that arrived after it ran, so it happens here.
    if (picture) picture->dispose();
    co_return;
  }
  picture_ = std::move(picture);
  loading_ = false;
  view_->setPicture(picture_);
  sync();
  if (!picture_) {
    // The photo itself, decoded off the application thread.
    auto decoding = onWorker([photo = photo_] { return FacePicture::decode(photo); });
    QImage image = co_await std::move(decoding);
    if (self) view_->setPhoto(std::move(image));
  }
}

void FacesPage::setLook(FaceLook look) {
  look_ = std::move(look);
  // The tray only reports the change, so it needs the new look back to show it.
  tray_->setLook(look_);
  view_->setLook(look_);
}

void FacesPage::sync() {
  view_->setLoading(loading_);
  status_->setText(statusFor(loading_, faceCount()));
  done_->setEnabled(!loading_ && !busy_);
  done_->setText(busy_ ? QString() : QStringLiteral("Done"));
  doneSpinner_->setVisible(busy_);
  if (busy_) {
    const QSize hint(18, 18);
    doneSpinner_->setGeometry(QRect(done_->rect().center() - QPoint(9, 9), hint));
  }
  const bool active = faceCount() > 0;
  tray_->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
  tray_->setEnabled(active);
  if (!active) {
    auto* dim = new QGraphicsOpacityEffect(tray_);
    dim->setOpacity(0.4);
    // The widget owns its effect and deletes the old one when another is set, so making a new one
    // per call does not pile them up.
    tray_->setGraphicsEffect(dim);
  } else {
    tray_->setGraphicsEffect(nullptr);
  }
}

void FacesPage::done() {
  if (busy_) return;
  // With no face or no filter there is nothing to draw, so the photo's own bytes go back and are
  // not encoded again.
  if (picture_ && faceCount() > 0 && !look_.isNone()) {
    startLogged(render(), "faces page");
    return;
  }
  closeRouteOf(this, FacesResult{photo_, look_.cleared()});
}

QCoro::Task<void> FacesPage::render() {
  QPointer<FacesPage> self(this);
  busy_ = true;
  sync();
  // A copy, because the tray can change look_ during the wait; the result must name the look that
  // was drawn.
  const FaceLook look = look_;
  std::shared_ptr<FacePicture> picture = picture_;
  try {
    auto rendering = picture->jpeg(look);
    QByteArray bytes = co_await std::move(rendering);
    // busy_ stays true on success, so Done cannot start a second render while the route closes.
    if (self) closeRouteOf(this, FacesResult{std::move(bytes), look});
    co_return;
  } catch (const std::exception& error) {
    if (!self) co_return;
    busy_ = false;
    sync();
    NotificationBar::show(this, QStringLiteral("The filters could not be saved: ") + QString::fromUtf8(error.what()));
  }
}

QCoro::Task<std::optional<FacesResult>> editFaces(const QWidget* context, QByteArray photo, FaceLook look) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::nullopt;
  // The route's factory owns photo and look and copies them into the page it builds.
  auto route = std::make_unique<PageRoute>(
      [photo = std::move(photo), look = std::move(look)]() -> QWidget* { return new FacesPage(photo, look); },
      RouteSettings{}, true);
  auto pushing = navigator->pushFor<FacesResult>(std::move(route));
  co_return co_await std::move(pushing);
}

}  // namespace kelvo
