/*
 * Handles picking several items in the browse grid and moving them to the trash, with an undo. An
 * unset selection_ means nobody is selecting, while an empty list means selecting with nothing
 * ticked; tapping, holding and the tiles' looks depend on that difference. Changes go through
 * setSelection(), which derives the set of chosen ids, announces changed() and refreshes the bar.
 * The grid passes in what it shows with setShown() and gets its cells from tileOf(), or reuses
 * plain ones through repointTile(). Menus, questions and trashing are coroutines that check
 * whether this object still exists before they touch it again.
 */
#include "ui/browse_selection.h"

#include "ui/selection_frame.h"
#include "ui/taken_items.h"

#include "services/camera_roll.h"
#include "ui/camera_tile.h"

#include "background.h"
#include "controls/control.h"
#include "controls/select_tick.h"
#include "debug_log.h"
#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "icon_button.h"
#include "kit_style.h"
#include "messages/failure_text.h"
#include "messages/notification_bar.h"
#include "still_shown.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <variant>

namespace kelvo {
namespace {

// A tile with its selection marks over it.
class SelectableTile final : public QWidget {
 public:
  // `fadeIn`: the entry was chosen just now.
  SelectableTile(CameraTile* tile, bool chosen, bool fadeIn, QWidget* parent) : QWidget(parent), tile_(tile) {
    // The tile is made without a parent and becomes a child here, so it is deleted with this cell.
    tile_->setParent(this);
    if (chosen) frame_ = new SelectionFrame(fadeIn, this);
    tick_ = new SelectTick(chosen, 28, this);
    tick_->setObjectName(QStringLiteral("SelectTick"));
    // Lets a click on the tick through to the tile beneath, whose own tap callback does the
    // toggling.
    tick_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    tile_->setGeometry(rect());
    if (frame_) frame_->setGeometry(rect());
    const QSize tick = tick_->sizeHint();
    // Sits 6 pixels from the top and right edges: in a cell 200 wide, a tick 28 wide starts at 200
    // - 28 - 6 = 166.
    tick_->setGeometry(event->size().width() - tick.width() - 6, 6, tick.width(), tick.height());
    tick_->raise();
  }

 private:
  CameraTile* tile_;
  QWidget* frame_ = nullptr;
  SelectTick* tick_;
};

using HoldChoice = std::variant<QString, std::size_t>;  // "open", "select", or an action's index

}  // namespace

BrowseSelection::BrowseSelection(TakenItems& taken, QWidget* context, QObject* parent)
    : QObject(parent), taken_(taken), context_(context) {
  bar_ = makeBar();
}

BrowseSelection::~BrowseSelection() = default;

void BrowseSelection::setShown(std::vector<CameraEntry> shown) {
  // The selection isn't trimmed to the new list: entries chosen earlier stay chosen, are counted
  // and are deleted with the rest even while they are not shown.
  shown_ = std::move(shown);
  updateBar();
}

QWidget* BrowseSelection::tileOf(const CameraEntry& entry, QWidget* parent) {
  const auto [onTap, onHold] = tileCalls(entry);
  auto* tile = new CameraTile(entry, onTap, onHold, &taken_.roll());
  // Outside selecting the bare tile is the cell, which is what lets repointTile() recognise and
  // reuse it.
  if (!selecting()) {
    tile->setParent(parent);
    return tile;
  }
  const bool chosen = isSelected(entry.id());
  // Only the first frame made for a chosen entry fades in.
  const bool fadeIn = chosen && framed_.insert(entry.id()).second;
  return new SelectableTile(tile, chosen, fadeIn, parent);
}

std::pair<std::function<void()>, std::function<void()>> BrowseSelection::tileCalls(const CameraEntry& entry) {
  // Each callback owns a copy of the entry but holds this object by plain pointer, so it must
  // outlive the tiles. Whether a tap opens or toggles is decided when it comes, not when the tile
  // is made.
  return {[this, entry] { tapped(entry); }, [this, entry] { startLogged(held(entry), "media browsing"); }};
}

bool BrowseSelection::repointTile(QWidget* cell, const CameraEntry& entry) {
  // Selection marks are part of a cell: while selecting, cells are made afresh.
  auto* tile = qobject_cast<CameraTile*>(cell);
  // On false the caller has to make a new cell with tileOf(). The cast fails for a cell that still
  // has selection marks, so one left from selecting isn't reused after it ends.
  if (!tile || selecting()) return false;
  const auto [onTap, onHold] = tileCalls(entry);
  return tile->repoint(entry, onTap, onHold);
}

const std::vector<CameraEntry>& BrowseSelection::selected() const {
  // Lets the function return a reference even when nothing is being selected. The reference
  // follows later changes of the selection, so code that waits in between needs a copy.
  static const std::vector<CameraEntry> none;
  return selection_ ? *selection_ : none;
}

bool BrowseSelection::isSelected(const QString& id) const { return chosenIds_.count(id) > 0; }

void BrowseSelection::tapped(const CameraEntry& entry) {
  if (selecting()) {
    toggleSelected(entry);
    return;
  }
  startLogged(taken_.openEntry(entry), "media browsing");
}

void BrowseSelection::toggleSelected(const CameraEntry& entry) {
  if (!selection_) return;
  std::vector<CameraEntry> chosen = *selection_;
  const auto found = std::find_if(chosen.begin(), chosen.end(), [&](const CameraEntry& e) { return e.id() == entry.id(); });
  // Entries are matched by id. Unticking the last one leaves an empty list, so selecting goes on
  // until it is ended.
  if (found != chosen.end()) chosen.erase(found);
  else chosen.push_back(entry);
  setSelection(std::move(chosen));
}

void BrowseSelection::setSelection(std::optional<std::vector<CameraEntry>> entries) {
  selection_ = std::move(entries);
  // The ids are rebuilt before anything else, as the trimming of framed_, the listeners of
  // changed() and the bar all ask isSelected().
  chosenIds_.clear();
  if (selection_)
    for (const CameraEntry& entry : *selection_) chosenIds_.insert(entry.id());
  for (auto it = framed_.begin(); it != framed_.end();) it = isSelected(*it) ? std::next(it) : framed_.erase(it);
  emit changed();
  updateBar();
}

QCoro::Task<void> BrowseSelection::held(CameraEntry entry) {
  if (selecting()) {
    toggleSelected(entry);
    co_return;
  }
  QPointer<BrowseSelection> guard(this);
  // Fetched once and kept in the coroutine's frame, so that the index the menu answers with still
  // points into the same list.
  std::vector<ItemAction> actions = taken_.itemActions(entry);
  MenuSheetOptions<HoldChoice> options;
  options.title = entry.item().name();
  options.items.push_back({.value = HoldChoice(QStringLiteral("open")), .label = QStringLiteral("Open"),
                           .icon = QStringLiteral("open_in_full")});
  options.items.push_back({.value = HoldChoice(QStringLiteral("select")), .label = QStringLiteral("Select many"),
                           .icon = QStringLiteral("checklist"), .subtitle = QStringLiteral("Tick several, then delete them")});
  // Actions are told from the two fixed rows by type: those answer with a word, these with their
  // place in the list. With two actions the menu has four rows, and the third answers 0.
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const ItemAction& action = actions[i];
    options.items.push_back({.value = HoldChoice(i), .label = action.label, .icon = action.icon, .colour = action.colour,
                             .destructive = action.destructive, .enabled = bool(action.onTap)});
  }
  auto asking = showKelvoMenuSheet<HoldChoice>(context_, std::move(options));
  const std::optional<HoldChoice> choice = co_await std::move(asking);
  if (!guard || !choice) co_return;
  if (const QString* word = std::get_if<QString>(&*choice)) {
    if (*word == QStringLiteral("open")) startLogged(taken_.openEntry(entry), "media browsing");
    else setSelection(std::vector<CameraEntry>{entry});
    co_return;
  }
  const std::size_t index = std::get<std::size_t>(*choice);
  // Calling an empty std::function throws, so the callback is checked again here although its row
  // was disabled.
  if (index < actions.size() && actions[index].onTap) actions[index].onTap();
}

// ---- the selection bar ---------------------------------------------------------

QWidget* BrowseSelection::makeBar() {
  const ThemeData& theme = themeOf();
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("SelectionBar"));
  fillBackground(bar, &ColorScheme::primaryContainer);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 8, 4);
  selectedCount_ = plainLabel();
  selectedCount_->setObjectName(QStringLiteral("SelectedCount"));
  styleLabel(selectedCount_, theme.text.titleSmall, &ColorScheme::onPrimaryContainer);
  row->addWidget(selectedCount_, 1);
  auto* allNone = new QPushButton(QStringLiteral("All"));
  allNone->setObjectName(QStringLiteral("SelectAllOrNone"));
  setButtonCompact(allNone, true);
  allNone_ = allNone;
  connect(allNone, &QPushButton::clicked, this, [this] {
    if (!selection_) return;
    // The button's own text is its state: updateBar() sets it to None only when all shown entries
    // are chosen.
    if (allNone_->text() == QStringLiteral("None")) {
      setSelection(std::vector<CameraEntry>{});
      return;
    }
    // Adds to what is chosen instead of replacing it: with A and Z chosen and A, B, C shown, the
    // result is A, Z, B, C. None, in contrast, also drops the Z that isn't shown.
    std::vector<CameraEntry> chosen = *selection_;
    for (const CameraEntry& entry : shown_)
      if (!isSelected(entry.id())) chosen.push_back(entry);
    setSelection(std::move(chosen));
  });
  row->addWidget(allNone);
  auto* remove = new IconButton(QStringLiteral("delete"), QStringLiteral("Delete the selected"));
  remove->setObjectName(QStringLiteral("DeleteSelected"));
  deleteSelected_ = remove;
  connect(remove, &QAbstractButton::clicked, this, [this] { startLogged(deleteSelected(), "media browsing"); });
  row->addWidget(remove);
  auto* done = new QPushButton(QStringLiteral("Done"));
  done->setObjectName(QStringLiteral("SelectionDone"));
  setButtonCompact(done, true);
  // Unset, not empty: this ends selecting, while None above only unticks.
  connect(done, &QPushButton::clicked, this, [this] { setSelection(std::nullopt); });
  row->addWidget(done);
  bar->hide();
  return bar;
}

void BrowseSelection::updateBar() {
  if (!bar_) return;
  // With nothing shown the bar hides, but the selection is kept and the bar returns with the next
  // entries.
  bar_->setVisible(selecting() && !shown_.empty());
  // The lines below read selection_, which holds a list only while selecting.
  if (!selecting()) return;
  selectedCount_->setText(QStringLiteral("%1 selected").arg(selection_->size()));
  // all_of is true for an empty list, hence the separate check.
  const bool all = !shown_.empty() && std::all_of(shown_.begin(), shown_.end(),
                                                  [this](const CameraEntry& entry) { return isSelected(entry.id()); });
  allNone_->setText(all ? QStringLiteral("None") : QStringLiteral("All"));
  deleteSelected_->setEnabled(!selection_->empty());
}

// ---- delete ----------------------------------------------------------------------

namespace {

// Undo of a delete: each entry put back; one whose listing could not be
// stored went back into the bin, and the first such failure is said.
QCoro::Task<void> restoreAll(QPointer<TakenItems> taken, CameraRoll* roll, std::vector<TrashEntry> moved) {
  std::optional<QString> failure;
  for (TrashEntry& entry : moved) {
    try {
      // A failure doesn't stop the loop, so the remaining entries are still put back. The entries
      // are moved out, which is why this function takes its own list.
      auto restoring = roll->restore(std::move(entry));
      (void)co_await std::move(restoring);
    } catch (const std::exception& error) {
      if (!failure) failure = failureText(error);
    }
  }
  if (failure && taken) taken->say(TakenItems::kNotKept + *failure);
}

}  // namespace

QCoro::Task<void> BrowseSelection::deleteSelected() {
  QPointer<BrowseSelection> guard(this);
  // A copy, because the selection can change while the question is open or the items are being
  // moved.
  const std::vector<CameraEntry> entries = selected();
  if (entries.empty()) co_return;
  const std::size_t n = entries.size();
  const QString what = n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
  auto asking = kelvoConfirm(context_, QStringLiteral("Move ") + what + QStringLiteral(" to the trash?"),
                             QStringLiteral("Kept 30 days in Trash, where they can be put back."),
                             {.confirmLabel = QStringLiteral("Move to trash")});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !guard) co_return;
  // Taken before the loop, which uses no member: once confirmed, the remaining items are still
  // moved if this object goes away meanwhile.
  CameraRoll* roll = &taken_.roll();
  std::vector<TrashEntry> moved;
  std::size_t failed = 0;
  for (const CameraEntry& entry : entries) {
    try {
      auto trashing = roll->trash(entry.item());
      std::optional<TrashEntry> kept = co_await std::move(trashing);
      // An item that yields no trash entry counts neither as moved nor as failed, so it can't be
      // undone and isn't part of the counts told below.
      if (kept) moved.push_back(std::move(*kept));
    } catch (const std::exception& error) {
      debugLog("media browsing", error);
      ++failed;
    }
  }
  if (!guard) co_return;
  // Ends selecting whatever the outcome, so items that could not be moved have to be chosen again.
  setSelection(std::nullopt);
  if (!moved.empty()) {
    QString text = moved.size() == 1 ? QStringLiteral("Moved 1 to trash")
                                     : QStringLiteral("Moved %1 to trash").arg(moved.size());
    // With three chosen and one failing, this reads "Moved 2 to trash, 1 could not be moved".
    if (failed > 0) text += QStringLiteral(", %1 could not be moved").arg(failed);
    NotificationBar::show(context_, text,
                          {.action = NotificationBar::Action{QStringLiteral("Undo"), [taken = QPointer<TakenItems>(&taken_),
                                                                                      roll, moved] {
                                                               // Copies the list out of the callback, so
                                                               // restoreAll() can empty its own. It holds taken
                                                               // weakly, for the message alone, but roll by plain
                                                               // pointer, which must stay valid as long as Undo is
                                                               // offered.
                                                               startLogged(restoreAll(taken, roll, moved), "media browsing");
                                                             }}});
  } else if (failed > 0) {
    taken_.say(QStringLiteral("%1 could not be moved to the trash.").arg(failed));
  } else {
    // Reached when nothing failed and no item gave a trash entry, so there is nothing to undo and
    // no button is offered.
    taken_.say(n == 1 ? QStringLiteral("Deleted.") : QStringLiteral("Deleted %1.").arg(n));
  }
}

}  // namespace kelvo
