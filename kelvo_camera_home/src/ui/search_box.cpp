/*
 * Builds the photo search row with its running line, index progress, status and result line, and
 * passes what the user does to the handlers it was given. The constructor makes the widgets once
 * and ends with setShown on a default Shown, so the box starts with search off. From then on
 * setShown derives visibility and texts from one snapshot, while typing only touches the clear
 * button through updateClear. The field's text is never written here, not even when the clear
 * button is tapped.
 */
#include "ui/search_box.h"

#include "ui/search_forms.h"

#include "controls/chips.h"
#include "controls/control.h"
#include "icon_button.h"
#include "navigation/app_bar.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

SearchBox::SearchBox(QWidget* viewToggle, Handlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
  setObjectName(QStringLiteral("BrowseSearch"));
  const ThemeColour small(&ColorScheme::onSurfaceVariant);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("SearchField"));
  auto* clear = new IconButton(QStringLiteral("close"), QStringLiteral("Clear search"));
  clear->setObjectName(QStringLiteral("ClearSearch"));
  clear_ = clear;
  decorated_ = kelvoSearchDecoration(field_, clear_);
  top->addWidget(decorated_, 1);
  top->addStretch(0);
  top->addWidget(viewToggle, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(top);
  // textEdited fires for the user's edits but not for setText, so text set in code calls no
  // handler, and the clear button follows it only at the next setShown.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    updateClear();
    if (handlers_.typed) handlers_.typed(text);
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    if (handlers_.submitted) handlers_.submitted();
  });
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (handlers_.cleared) handlers_.cleared();
  });

  running_ = new QProgressBar;
  running_->setObjectName(QStringLiteral("SearchRunning"));
  // A range of 0 to 0 makes Qt draw a busy bar, as a search has no known share done.
  running_->setRange(0, 0);
  running_->setTextVisible(false);
  running_->setFixedHeight(4);
  column->addWidget(running_);
  progress_ = new KelvoProgressBar(0, 4);
  column->addWidget(progress_);

  statusRow_ = new QWidget;
  auto* status = new QHBoxLayout(statusRow_);
  status->setContentsMargins(0, 0, 0, 0);
  status_ = plainLabel();
  status_->setObjectName(QStringLiteral("IndexStatus"));
  status_->setWordWrap(true);
  styleLabel(status_, themeOf().text.bodySmall, small);
  status->addWidget(status_, 1);
  auto* pause = new QPushButton;
  pause->setObjectName(QStringLiteral("PauseIndexing"));
  pause->setFlat(true);
  pause_ = pause;
  connect(pause_, &QAbstractButton::clicked, this, [this] {
    if (handlers_.pauseTapped) handlers_.pauseTapped();
  });
  status->addWidget(pause_);
  column->addWidget(statusRow_);

  result_ = plainLabel();
  result_->setObjectName(QStringLiteral("SearchResult"));
  result_->setWordWrap(true);
  styleLabel(result_, themeOf().text.bodySmall, small);
  column->addWidget(result_);
  setShown(Shown{});
}

void SearchBox::setShown(const Shown& shown) {
  decorated_->setVisible(shown.searchOn);
  const int done = shown.counts.done;
  const int total = shown.counts.total;
  const bool stopped = shown.stopped.has_value();
  const bool counting = shown.searchOn && !shown.searching && total > 0;
  running_->setVisible(shown.searchOn && shown.searching);
  progress_->setVisible(counting && done < total && !stopped);
  // The check avoids a division by zero. With a total of 0 the bar keeps its old value, unseen
  // because counting is false; 30 of 120 sets 0.25.
  if (total > 0) progress_->setValue(double(done) / double(total));
  // A stop reason shows even when the total is 0 and counting is therefore false.
  statusRow_->setVisible(counting || (shown.searchOn && !shown.searching && stopped));
  status_->setText(stopped ? *shown.stopped : indexStatus(shown.counts, shown.paused));
  pause_->setVisible(done < total && !stopped);
  pause_->setText(shown.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  result_->setVisible(shown.searchOn && shown.result.has_value());
  result_->setText(shown.result.value_or(QString()));
  // Kept for updateClear, which also runs on typing, when no Shown is at hand.
  hasResult_ = shown.result.has_value();
  updateClear();
}

// An emptied field keeps the button while a result exists, so the result can still be cleared.
void SearchBox::updateClear() { clear_->setVisible(!field_->text().isEmpty() || hasResult_); }

}  // namespace kelvo
