/*
 * Keeps one process-wide map of fold states, filled from the preferences by a single coroutine,
 * and ties each card's panel to it. A card is built from what the map holds at that moment; if the
 * read has not ended, it waits for loadEnded and then takes the stored state, unless its owner
 * imposes one. A tap on the header goes through toggle(), which moves the panel first and writes
 * the preference afterwards.
 */
#include "cards/fold_card.h"

#include "background.h"
#include "preferences.h"

#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace kelvo {

// --- KelvoFolds ------------------------------------------------------------

KelvoFolds& KelvoFolds::state() {
  // Never deleted, so coroutines and signal connections can use it until the process ends.
  static auto* folds = new KelvoFolds;
  return *folds;
}

Preferences& KelvoFolds::store() {
  KelvoFolds& s = state();
  return s.store_ != nullptr ? *s.store_ : Preferences::instance();
}

void KelvoFolds::resetForTesting(Preferences* store) {
  KelvoFolds& s = state();
  s.open_.clear();
  s.started_ = false;
  s.loaded_ = false;
  s.store_ = store;
  s.reading_.reset();
}

bool KelvoFolds::loaded() { return state().loaded_; }

QCoro::Task<void> KelvoFolds::readStore() {
  KelvoFolds& s = state();
  try {
    // Reach the store on the next turn of the event loop, as a caller that
    // starts the load must see the states it had before.
    QTimer turn;
    // A zero timer fires on the next pass of the event loop, and the store is looked up after it,
    // so it is the one in force then.
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    Preferences& prefs = store();
    const QString prefix = QString::fromLatin1(kPrefix);
    for (const QString& key : prefs.keys()) {
      if (!key.startsWith(prefix)) continue;
      if (!prefs.containsKey(key) || prefs.holdsNull(key)) continue;  // no value
      const std::optional<bool> value = prefs.getBool(key);
      // Unlike the skips above, this stops the loop: the keys after this one stay unread and their
      // cards use the default.
      if (!value.has_value()) break;  // not a boolean: the reading ends here
      // The key "kelvo.fold.camera" gives the id "camera".
      s.open_[key.mid(prefix.size())] = *value;
    }
  } catch (...) {
    // Whatever was read stays; nothing is reported.
  }
  // Set before the signal, so that whoever it resumes already finds loaded() true.
  s.loaded_ = true;
  emit s.loadEnded();
}

QCoro::Task<void> KelvoFolds::load() {
  KelvoFolds& s = state();
  if (!s.started_) {
    s.started_ = true;
    s.reading_.emplace(readStore());
  }
  // Without this check a call made after the read would wait for a signal that has already been
  // sent.
  if (s.loaded_) co_return;
  auto ended = qCoro(&s, &KelvoFolds::loadEnded);
  co_await std::move(ended);
}

bool KelvoFolds::isOpen(const QString& id, bool initially) {
  const auto& open = state().open_;
  const auto found = open.find(id);
  return found != open.end() ? found->second : initially;
}

// The map changes before the write, so isOpen() answers with the new state at once. The id is a
// reference and is used only before the co_await, as the caller's string may be gone after it.
QCoro::Task<void> KelvoFolds::set(const QString& id, bool open) {
  state().open_[id] = open;
  try {
    const QString key = QString::fromLatin1(kPrefix) + id;
    auto writing = store().setBool(key, open);
    co_await std::move(writing);
  } catch (...) {
    // A failed write keeps the state for this run only.
  }
}

// --- KelvoFoldCard ---------------------------------------------------------

KelvoFoldCard::KelvoFoldCard(Params params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      open_(params_.open.has_value() ? *params_.open : KelvoFolds::isOpen(params_.id, false)) {
  panel_ = new KelvoPanel({params_.icon, params_.title, params_.child, open_, params_.summary, params_.attention,
                           [this] { toggle(); }},
                          this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel_);
  // The card may be deleted while the read runs, hence the QPointer, tested again after the wait.
  if (!KelvoFolds::loaded()) startLogged(adoptLoaded(QPointer<KelvoFoldCard>(this)), "fold card");
}

QCoro::Task<void> KelvoFoldCard::adoptLoaded(QPointer<KelvoFoldCard> card) {
  auto loading = KelvoFolds::load();
  co_await std::move(loading);
  if (!card || card->params_.open.has_value()) co_return;
  const bool stored = KelvoFolds::isOpen(card->params_.id, false);
  if (stored != card->open_) card->take(stored);
}

void KelvoFoldCard::take(bool open) {
  open_ = open;
  panel_->setOpen(open);
}

// Works from the shown state, also when the owner imposes one, and stores the result.
void KelvoFoldCard::toggle() {
  take(!open_);
  startLogged(KelvoFolds::set(params_.id, open_), "fold card");
}

void KelvoFoldCard::setImposedOpen(std::optional<bool> open) {
  const std::optional<bool> before = params_.open;
  params_.open = open;
  // Only a changed imposition moves the card. If true is imposed, the user closes the card and the
  // owner passes true again, it stays closed.
  if (open.has_value() && open != before && *open != open_) take(*open);
}

void KelvoFoldCard::setSummary(std::optional<QString> summary) {
  params_.summary = summary;
  panel_->setSummary(std::move(summary));
}

void KelvoFoldCard::setAttention(bool attention) {
  params_.attention = attention;
  panel_->setAttention(attention);
}

}  // namespace kelvo
