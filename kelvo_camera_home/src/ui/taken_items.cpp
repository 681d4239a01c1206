/*
 * Turns the tiles of an item into coroutines that ask the user, call the roll and tell a failure
 * in the notification bar. rename goes through run, which raises the busy flag and emits changed
 * around the job, while remove and showFolder tell their own failures and leave the flag alone. A
 * coroutine can still be waiting when this object goes, so those that need members after a wait
 * take stillShown first and test it before they touch one. The store write and the undo are free
 * functions that carry the pointers they need.
 */
#include "ui/taken_items.h"

#include "ui/show_in_folder.h"

#include "services/camera_browse.h"
#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "background.h"
#include "debug_log.h"
#include "dialogs/dialogs.h"
#include "messages/notification_bar.h"
#include "preferences.h"
#include "messages/failure_text.h"
#include "still_shown.h"


namespace kelvo {
namespace {

QString nounOf(CameraKind kind) {
  switch (kind) {
    case CameraKind::audio: return QStringLiteral("recording");
    case CameraKind::video: return QStringLiteral("video");
    // A photo leaves the switch for the return below, so a value outside the three kinds would
    // read as "photo" too.
    case CameraKind::photo: break;
  }
  return QStringLiteral("photo");
}

// The text is taken by value and so lives in the coroutine's frame after keepScreens has returned.
// A failed write is only logged: the list in memory is unchanged, and the next keepScreens writes
// all of it again.
QCoro::Task<void> writeScreens(Preferences* store, QString text) {
  try {
    auto writing = store->setString(TakenItems::kScreensKey, text);
    co_await std::move(writing);
  } catch (const std::exception& error) {
    debugLog("camera", error);
  }
}

// Undo can be pressed after the screen has gone, so the restore itself needs only the roll. The
// QPointer is null by then, and a failure goes untold.
QCoro::Task<void> restoreLater(QPointer<TakenItems> taken, CameraRoll* roll, TrashEntry entry) {
  try {
    auto restoring = roll->restore(std::move(entry));
    (void)co_await std::move(restoring);
  } catch (const std::exception& error) {
    // The file went back into the bin.
    if (taken) taken->say(TakenItems::kNotKept + failureText(error));
  }
}

}  // namespace

QString renameBase(const QString& name) {
  // "trip.day1.jpg" gives "trip.day1"; ".jpg" has its dot at 0 and "scan" gives -1, so both stay
  // whole.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 1 ? name.left(dot) : name;
}

TakenItems::TakenItems(QWidget* screen, CameraRoll& roll, CameraSettings& settings, Preferences& store)
    : QObject(screen), screen_(screen), store_(store), liveStore_(&store), roll_(roll), settings_(settings), wordsTimer_(new QTimer(this)) {
  wordsTimer_->setSingleShot(true);
  wordsTimer_->setInterval(600);
  connect(wordsTimer_, &QTimer::timeout, this, &TakenItems::saveWordsNow);
}

// Edits still waiting for their save are saved as the screen goes, and
// the application was in use until then.
TakenItems::~TakenItems() {
  saveWordsNow();
  if (watching_) startLogged(used(), "app launch");
}

void TakenItems::change() {
  // Counted before the signal, so a slot that reads changes() sees the new step.
  ++changes_;
  emit changed();
}

void TakenItems::say(const QString& text) const {
  if (screen_) NotificationBar::show(screen_, text);
}

// The job's exception ends here as text: a caller waiting on run resumes normally either way and
// cannot tell a failed job from a finished one.
QCoro::Task<void> TakenItems::run(std::function<QCoro::Task<void>()> job) {
  auto shown = stillShown(this);
  busy_ = true;
  change();
  std::optional<QString> failure;
  try {
    auto running = job();
    co_await std::move(running);
  } catch (const std::exception& error) {
    failure = failureText(error);
  }
  // Tested before any member is written, since the object or its widget may have gone during the
  // job; the failure is then dropped.
  if (!shown || !screen_) co_return;
  if (failure) say(*failure);
  busy_ = false;
  change();
}

std::vector<ItemAction> TakenItems::itemActions(const CameraEntry& entry) {
  const CameraItem item = entry.item();
  std::vector<ItemAction> actions;
  // Transcription and the editors come with their own hooks; while those
  // are empty their actions are not offered.
  addEditorActions(actions, item);
  // The lambdas hold their own copy of the item, so a tile still works after `entry` has gone.
  actions.push_back({QStringLiteral("folder_open"), QColor(0xFF43A047), QStringLiteral("Show in folder"),
                     [this, item] { startLogged(showFolder(item), "camera"); }, false});
  actions.push_back({QStringLiteral("drive_file_rename_outline"), QColor(0xFF5C6BC0), QStringLiteral("Rename"),
                     [this, item] { startLogged(rename(item), "camera"); }, false});
  actions.push_back({QStringLiteral("share"), QColor(0xFF1565C0), QStringLiteral("Share"),
                     [this, item] { startLogged(share(item), "camera"); }, false});
  actions.push_back({QStringLiteral("delete_outline"), QColor(0xFFD32F2F), QStringLiteral("Delete"),
                     [this, item] { startLogged(remove(item), "camera"); }, true});
  return actions;
}

QCoro::Task<void> TakenItems::rename(CameraItem item) {
  auto shown = stillShown(this);
  const QString base = renameBase(item.name());
  // A name the roll would refuse for its characters or length keeps the
  // dialog open with the reason and the typed text.
  auto refusal = [item](const QString& name) { return CameraRoll::renameRefusal(item, name).value_or(QString()); };
  auto asking = askText(screen_, KelvoTextKind::Plain, QStringLiteral("Rename"), QStringLiteral("Rename"),
                        {.initial = base, .label = QStringLiteral("Name"), .check = refusal});
  std::optional<QString> answer = co_await std::move(asking);
  // `shown` comes first because screen_ is itself a member. No answer, an empty one or the
  // unchanged base name ends the action without a message and without going busy.
  if (!shown || !screen_ || !answer || answer->isEmpty() || *answer == base) co_return;
  CameraRoll* roll = &roll_;
  const QString name = *answer;
  // The lambda only hands back renameJob's task, whose frame has its own copies of the arguments,
  // so the running job does not read the captures.
  auto running = run([roll, item, name]() -> QCoro::Task<void> { return renameJob(roll, item, name); });
  co_await std::move(running);
}

// Only CameraRollNotKept is reworded; other exceptions pass through to run, which says them as
// they are.
QCoro::Task<void> TakenItems::renameJob(CameraRoll* roll, CameraItem item, QString name) {
  try {
    auto renaming = roll->rename(std::move(item), std::move(name));
    (void)co_await std::move(renaming);
  } catch (const CameraRollNotKept& error) {
    // Renamed back: said as a change not kept.
    throw CameraRollError(kNotKept + error.message());
  }
}

QCoro::Task<void> TakenItems::remove(CameraItem item) {
  auto shown = stillShown(this);
  const QString noun = nounOf(item.kind());
  auto asking = kelvoConfirm(screen_, QStringLiteral("Move this ") + noun + QStringLiteral(" to the trash?"),
                             QStringLiteral("Kept 30 days in Trash, where it can be put back, then deleted for good. "
                                            "A copy saved or sent somewhere stays there."),
                             {.cancelLabel = QStringLiteral("Keep it"), .confirmLabel = QStringLiteral("Move to trash"),
                              .destructive = true});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shown || !screen_) co_return;
  // Order matters: the save needs the texts that dropEditors forgets. Both wait for the
  // confirmation, so "Keep it" leaves unsaved typing alone.
  saveWordsNow();
  dropEditors(item.path());
  std::optional<TrashEntry> entry;
  try {
    auto trashing = roll_.trash(item);
    entry = co_await std::move(trashing);
  } catch (const std::exception& error) {
    if (shown) say(QStringLiteral("Could not move it to the trash: ") + failureText(error));
    co_return;
  }
  // Without an entry there is nothing to restore, so no Undo is offered.
  if (!entry || !shown || !screen_) co_return;
  CameraRoll* roll = &roll_;
  const TrashEntry kept = *entry;
  // The bar keeps the Undo action after this coroutine has ended, hence the copied entry and the
  // guarded pointer. The roll is a plain pointer and must outlive the action.
  const QPointer<TakenItems> taken(this);
  NotificationBar::show(screen_, QStringLiteral("Moved to trash"),
                        {.action = NotificationBar::Action{QStringLiteral("Undo"), [taken, roll, kept] {
                                                             startLogged(restoreLater(taken, roll, kept), "camera undo");
                                                           }}});
}

QCoro::Task<void> TakenItems::showFolder(CameraItem item) {
  auto shown = stillShown(this);
  try {
    auto showing = showInFolder(item.path());
    co_await std::move(showing);
  } catch (const std::exception& error) {
    if (shown) say(QStringLiteral("Could not open the folder: ") + failureText(error));
  }
}

QCoro::Task<void> TakenItems::autoSave(CameraItem) { co_return; }

QCoro::Task<void> TakenItems::remembered(Json screen, std::function<QCoro::Task<void>()> open) {
  auto shown = stillShown(this);
  // Shared so that the erase below compares pointers, not contents: with two equal screens open,
  // closing one removes just its own entry.
  auto entry = std::make_shared<Json>(std::move(screen));
  openScreens_.push_back(entry);
  keepScreens();
  std::exception_ptr failure;
  try {
    auto opening = open();
    co_await std::move(opening);
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs after success and failure alike, before the rethrow. If this object went while the screen
  // was open, the list is left alone.
  if (shown) {
    std::erase(openScreens_, entry);
    keepScreens();
  }
  if (failure) std::rethrow_exception(failure);
}

// Writes the whole array each time, "[]" once the last screen has closed, and does not wait for
// the write.
void TakenItems::keepScreens() {
  Json list = Json::array();
  for (const auto& screen : openScreens_) list.push_back(*screen);
  startLogged(writeScreens(&store_, QString::fromStdString(list.dump())), "camera");
}

}  // namespace kelvo
