#include "trash_confirm.h"

#include "navigator.h"
#include "route.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// A small confirmation dialog (a stand-in for the kit's confirmation).
class ConfirmDialog final : public QWidget {
 public:
  ConfirmDialog(const QString& title, const QString& message, const QString& confirm) {
    setObjectName(QStringLiteral("confirmDialog"));
    setAutoFillBackground(true);
    setMinimumWidth(280);
    setMaximumWidth(420);
    const ColorScheme& scheme = themeOf(this).scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setPixelSize(22);
    heading->setFont(font);
    column->addWidget(heading);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* yes = new QPushButton(confirm, this);
    QPalette palette = yes->palette();
    palette.setColor(QPalette::ButtonText, scheme.error);
    yes->setPalette(palette);
    row->addWidget(cancel);
    row->addWidget(yes);
    column->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] {
      if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    });
    connect(yes, &QPushButton::clicked, this, [this] {
      if (Navigator* navigator = Navigator::of(this)) navigator->pop(true);
    });
  }
};

}  // namespace

QCoro::Task<bool> confirmTrashErase(QWidget* context, QString what) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return false;
  const QString title = QStringLiteral("Delete ") + what + QStringLiteral(" forever?");
  PopupRoute::Options options;
  options.kind = Route::Kind::Dialog;
  options.barrierColor = QColor(0, 0, 0, 128);
  options.barrierLabel = QStringLiteral("Dismiss");
  auto route = std::make_unique<PopupRoute>(
      [title] { return new ConfirmDialog(title, QStringLiteral("This cannot be undone."), QStringLiteral("Delete forever")); },
      options);
  auto asking = navigator->pushFor<bool>(std::move(route));
  const std::optional<bool> answer = co_await std::move(asking);
  co_return answer.value_or(false);
}

}  // namespace kelvo
