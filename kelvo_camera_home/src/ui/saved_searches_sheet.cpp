/*
 * Shows the saved searches as a menu with a delete button on each row, and a line of text once
 * none is left. The rows come from saved_, and build() makes the whole menu anew from it. A
 * deletion works on a copy: with a keep callback the shorter list is stored first and shown only
 * when the callback answers true, without one it is shown at once.
 */
#include "ui/saved_searches_sheet.h"

#include "ui/search_forms.h"

#include "background.h"
#include "controls/control.h"
#include "debug_log.h"
#include "dialogs/menu_sheet.h"
#include "icon_button.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

SavedSearchesSheet::SavedSearchesSheet(std::vector<Json> saved, Keep keep, QWidget* parent)
    : QWidget(parent), saved_(std::move(saved)), keep_(std::move(keep)) {
  setObjectName(QStringLiteral("SavedSearches"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  noneLeft_ = plainLabel(QStringLiteral("No saved searches left."));
  noneLeft_->setAlignment(Qt::AlignCenter);
  noneLeft_->setContentsMargins(16, 8, 16, 24);
  styleLabel(noneLeft_, themeOf().text.bodyMedium, &ColorScheme::onSurfaceVariant);
  column_->addWidget(noneLeft_);
  // Comes last because build() shows or hides the text line and puts the menu above it.
  build();
}

void SavedSearchesSheet::remove(std::size_t index) {
  // With A, B and C shown, deleting A stores B and C. A deletion of B begun before that ended
  // would start from the old rows, store A and C, and bring A back.
  if (index >= saved_.size() || storing_) return;
  std::vector<Json> left = saved_;
  left.erase(left.begin() + std::ptrdiff_t(index));
  if (!keep_) {
    saved_ = std::move(left);
    build();
    return;
  }
  // One deletion at a time: each list stored holds every row shown.
  storing_ = true;
  startLogged(keepLeft(std::move(left)), "saved searches");
}

QCoro::Task<void> SavedSearchesSheet::keepLeft(std::vector<Json> left) {
  QPointer<SavedSearchesSheet> self(this);
  bool stored = false;
  try {
    auto keeping = keep_(left);
    stored = co_await std::move(keeping);
  } catch (const std::exception& error) {
    debugLog("saved searches", error);
  }
  // The sheet may be closed while the list is being stored; after that no member may be touched.
  if (!self) co_return;
  // Cleared before the result is looked at, so that a deletion that failed leaves its row in place
  // and can be tried again.
  storing_ = false;
  if (!stored) co_return;
  saved_ = std::move(left);
  build();
}

void SavedSearchesSheet::build() {
  std::vector<MenuRow> rows;
  for (std::size_t i = 0; i < saved_.size(); ++i) {
    const Json& search = saved_[i];
    const auto name = search.find("name");
    // The button's callbacks hold the sheet weakly, and the index they carry belongs to the list
    // this menu was built from.
    QPointer<SavedSearchesSheet> self(this);
    rows.push_back(MenuRow{
        .value = std::any(search),
        .label = name != search.end() ? textForm(*name) : QString(),
        .icon = QStringLiteral("bookmark"),
        .subtitle = describeSearch(search),
        .trailing =
            [self, i] {
              auto* remove = new IconButton(QStringLiteral("delete"), QStringLiteral("Delete saved search"));
              remove->setObjectName(QStringLiteral("DeleteSavedSearch"));
              // The row goes with the list made again: after the click.
              QObject::connect(remove, &QAbstractButton::clicked, remove, [self, i] {
                QTimer::singleShot(0, self, [self, i] {
                  if (self) self->remove(i);
                });
              });
              return remove;
            },
    });
  }
  KelvoMenuSheet* old = menu_;
  menu_ = new KelvoMenuSheet(std::move(rows), QStringLiteral("Saved searches"));
  if (old != nullptr) {
    column_->replaceWidget(old, menu_);
    // The old menu lives on until the event loop deletes it, and would stay visible beside the new
    // one until then.
    old->hide();
    old->deleteLater();
  } else {
    column_->insertWidget(0, menu_);
  }
  noneLeft_->setVisible(saved_.empty());
  // The height depends on the rows and the text line, so the layout around the sheet has to ask
  // for it again.
  updateGeometry();
}

int SavedSearchesSheet::heightForWidth(int width) const {
  // The text line counts only while saved_ is empty, the same condition by which build() shows it.
  return menu_->heightForWidth(width) + (saved_.empty() ? noneLeft_->sizeHint().height() : 0);
}

QSize SavedSearchesSheet::sizeHint() const {
  const QSize menu = menu_->sizeHint();
  return {menu.width(), heightForWidth(menu.width())};
}

}  // namespace kelvo
