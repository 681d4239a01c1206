/*
 * Shows a fold card with a button to the system's settings page, or takes no room where the
 * platform has no such page. The constructor asks KelvoPermissions once and builds the contents
 * only if there is one. A click goes through open to runOpening, which waits for the answer and
 * shows a notice if the page did not open.
 */
#include "permissions_card.h"

#include "background.h"
#include "cards/fold_card.h"
#include "controls/control.h"
#include "kit_style.h"
#include "messages/notification_bar.h"
#include "still_shown.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// The card and the action are taken by value, so the coroutine keeps its own copies while it is
// suspended. The card may be deleted during the wait, which empties the QPointer, so it is tested
// after the wait and before the notice is shown on it.
QCoro::Task<void> runOpening(QPointer<KelvoPermissionsCard> card, std::function<QCoro::Task<bool>()> action) {
  auto opening = action();
  const bool opened = co_await std::move(opening);
  if (opened || !card) co_return;
  NotificationBar::show(card, QStringLiteral("Android's settings did not open."));
}

}  // namespace

KelvoPermissionsCard::KelvoPermissionsCard(QString id, std::vector<KelvoPermission> permissions, QMargins margin,
                                           QWidget* parent)
    : QWidget(parent), id_(std::move(id)), permissions_(std::move(permissions)) {
  shown_ = KelvoPermissions::hasAppSettingsPage();
  // The margin is applied only in build, so a hidden card adds no blank border to the page around
  // it.
  if (shown_) build(margin);
  setSizePolicy(shown_ ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                shown_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  if (!shown_) setFixedSize(0, 0);
}

// The hint agrees with the fixed size of 0 by 0 set on a hidden card.
QSize KelvoPermissionsCard::sizeHint() const { return shown_ ? QWidget::sizeHint() : QSize(0, 0); }

void KelvoPermissionsCard::build(QMargins margin) {
  const ThemeData& theme = themeOf(this);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* text = plainLabel(QStringLiteral(
      "What this app may use (camera, microphone, contacts, photos, notifications) is turned on and off in the "
      "Settings app, under this app."));
  text->setWordWrap(true);
  text->setContentsMargins(4, 4, 4, 8);
  styleLabel(text, theme.text.bodyMedium, &ColorScheme::onSurface);
  column->addWidget(text);
  column->addSpacing(4);
  auto* button = new QPushButton(QStringLiteral("Open Settings"));
  setButtonKind(button, ButtonKind::Outlined);
  setButtonCompact(button, true);
  column->addWidget(button, 0, Qt::AlignLeft);
  // With the card as the connection's context, Qt drops the connection when the card is destroyed,
  // so the lambda never runs with a dead this.
  connect(button, &QPushButton::clicked, this, [this] { open(&KelvoPermissions::openAppSettings); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(margin);
  layout->addWidget(new KelvoFoldCard({.id = id_,
                                       .icon = QStringLiteral("admin_panel_settings"),
                                       .title = QStringLiteral("Permissions"),
                                       .summary = QStringLiteral("In the Settings app"),
                                       .child = body,
                                       .attention = KelvoPermissions::needsAttention()}));
}

void KelvoPermissionsCard::open(std::function<QCoro::Task<bool>()> action) {
  // Started without being awaited, so the click handler does not wait for the settings page;
  // stillShown supplies the guarded pointer that runOpening tests later.
  startLogged(runOpening(stillShown(this), std::move(action)), "permissions");
}

}  // namespace kelvo
