/*
 * Makes a small widget that paints the row's icon or a fallback symbol, reading the theme afresh
 * at each paint.
 */
#include "trash_row_icon.h"

#include "text_style.h"
#include "theme_controller.h"

#include <QPainter>

#include <optional>

namespace kelvo {
namespace {

class RowIcon final : public QWidget {
 public:
  explicit RowIcon(std::optional<QIcon> icon) : icon_(std::move(icon)) { setObjectName(QStringLiteral("trashRowIcon")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ColorScheme& scheme = themeOf(this).scheme;
    painter.fillRect(rect(), scheme.surfaceContainerHighest);
    // A third of the shorter side, but at least 16: 120 by 90 gives 30, 30 by 30 gives 16.
    const int side = std::max(16, std::min(width(), height()) / 3);
    const QRect centre(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    if (icon_ && !icon_->isNull()) {
      icon_->paint(&painter, centre);
      return;
    }
    painter.setFont(iconFont(side));
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("insert_drive_file"));
  }

 private:
  std::optional<QIcon> icon_;
};

}  // namespace

QWidget* trashRowPicture(QWidget* context, const TrashRow& row) {
  (void)context;
  // The widget has no parent, so the caller has to take ownership.
  return new RowIcon(row.icon);
}

}  // namespace kelvo
