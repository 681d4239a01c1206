/*
 * Draws the bin's count over an icon button and opens the trash screen on a click. The button
 * keeps no count of its own: the bin's changed signal runs refresh(), which renews the texts and
 * schedules a repaint, and painting asks the bin again. If the count is unknown at construction, a
 * listing is started without waiting for it.
 */
#include "ui/camera_trash_button.h"

#include "services/camera_roll.h"
#include "ui/camera_trash.h"

#include "background.h"
#include "debug_log.h"
#include "kelvo_trash.h"
#include "kelvo_trash_page.h"
#include "theme_controller.h"

#include <QPainter>
#include <QPointer>

namespace kelvo {
namespace {

QCoro::Task<void> listBin(QPointer<KelvoTrash> bin) {
  try {
    // Held in a named local while awaited, since g++ 12 may destroy a co_await temporary twice.
    auto listing = bin->all();
    (void)co_await std::move(listing);
  } catch (const std::exception& error) {
    debugLog("camera trash", error);
  }
}

}  // namespace

CameraTrashButton::CameraTrashButton(KelvoTrash* bin, QWidget* parent)
    : IconButton(QStringLiteral("delete_outline"), QStringLiteral("Trash"), parent),
      bin_(bin ? bin : &CameraRoll::instance().bin()) {
  setObjectName(QStringLiteral("CameraTrashButton"));
  connect(bin_, &TrashSource::changed, this, &CameraTrashButton::refresh);
  connect(this, &QAbstractButton::clicked, this, [this] { startLogged(openCameraTrash(this, bin_), "camera trash"); });
  // Only an unknown count starts a listing; a known count of 0 does not.
  if (!bin_->count()) startLogged(listBin(QPointer<KelvoTrash>(bin_)), "camera trash");
  refresh();
}

int CameraTrashButton::count() const { return bin_->count().value_or(0); }

void CameraTrashButton::refresh() {
  const int shown = count();
  setToolTip(shown > 0 ? QStringLiteral("Trash, ") + QString::number(shown) : QStringLiteral("Trash"));
  setAccessibleName(toolTip());
  update();
}

void CameraTrashButton::paintEvent(QPaintEvent* event) {
  IconButton::paintEvent(event);
  const int shown = count();
  if (shown <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = themeOf(this).scheme;
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  const QString text = QString::number(shown);
  // At least as wide as its height of 16, so a short number sits in a circle: a text 6 wide gives
  // max(16, 14) = 16, one 14 wide gives 22.
  const int width = std::max(16, painter.fontMetrics().horizontalAdvance(text) + 8);
  const QRectF badge(this->width() - width - 2, 2, width, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(scheme.error);
  painter.drawRoundedRect(badge, 8, 8);
  painter.setPen(scheme.onError);
  painter.drawText(badge, Qt::AlignCenter, text);
}

QCoro::Task<void> openCameraTrash(QWidget* context, KelvoTrash* bin) {
  KelvoTrash* source = bin ? bin : &CameraRoll::instance().bin();
  auto opening = KelvoTrashPage::open(context, QString::fromLatin1(kCameraTrashCaption), {source}, cameraTrashPicture,
                                      previewCameraTrash);
  co_await std::move(opening);
}

}  // namespace kelvo
