// The taken items' word editors and their debounced saves.
#include "ui/taken_items.h"

#include "services/camera_roll.h"

#include "background.h"
#include "messages/failure_text.h"

namespace kelvo {

// Gives the texts as edited so far, filled from the item's spans on the first call for its path.
// Later calls ignore the words of the item passed in, so unsaved edits survive a newer item. The
// reference holds until dropEditors erases the entry.
std::vector<QString>& TakenItems::editorsOf(const CameraItem& item) {
  auto found = editors_.find(item.path());
  if (found != editors_.end()) return found->second;
  std::vector<QString> texts;
  for (const TimedWords& span : item.words()) texts.push_back(span.text());
  return editors_.emplace(item.path(), std::move(texts)).first->second;
}

// Built from the editors, so unsaved edits count. Blank texts are skipped: "Hello ", "" and
// "there" give "Hello there".
QString TakenItems::transcriptOf(const CameraItem& item) {
  QStringList parts;
  for (const QString& text : editorsOf(item)) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) parts << trimmed;
  }
  return parts.join(QLatin1Char(' '));
}

void TakenItems::edited(const CameraItem& item, int index, const QString& text) {
  std::vector<QString>& texts = editorsOf(item);
  if (index < 0 || std::size_t(index) >= texts.size()) return;
  texts[std::size_t(index)] = text;
  unsavedWords_.insert(item.path());
  wordsTimer_->start();
}

// The set is emptied before the saves start, so a save that fails can put its path back without
// being wiped. Each save gets its own copy of the texts, which later typing does not change.
void TakenItems::saveWordsNow() {
  wordsTimer_->stop();
  const std::set<QString> paths = std::exchange(unsavedWords_, {});
  for (const QString& path : paths) {
    auto found = editors_.find(path);
    if (found == editors_.end()) continue;
    startLogged(saveWords(QPointer<TakenItems>(this), &roll_, path, found->second), "camera words");
  }
}

// Both go together, so the next editorsOf starts again from the item's own words.
void TakenItems::dropEditors(const QString& path) {
  editors_.erase(path);
  unsavedWords_.erase(path);
}

QCoro::Task<void> TakenItems::saveWords(QPointer<TakenItems> taken, CameraRoll* roll, QString path,
                                        std::vector<QString> texts) {
  // The roll's current item at that path, with each span's text replaced
  // (an emptied span stays, with empty text).
  std::optional<CameraItem> current;
  for (const CameraItem& item : *roll->items())
    if (item.path() == path) current = item;
  // An item that has left the roll has nothing to save to, so its edit ends quietly.
  if (!current) co_return;
  std::vector<TimedWords> words;
  for (std::size_t i = 0; i < current->words().size() && i < texts.size(); ++i) {
    const TimedWords& span = current->words()[i];
    words.emplace_back(span.start(), span.end(), texts[i].trimmed());
  }
  std::optional<QString> failure;
  try {
    auto saving = roll->setWords(*current, std::move(words));
    (void)co_await std::move(saving);
  } catch (const std::exception& error) {
    failure = failureText(error);
  }
  // The screen may have gone during the wait, so taken is tested before it is used.
  if (!failure || !taken) co_return;
  // The words stay in their editors, to be saved with the next edit or as
  // the screen goes.
  if (taken->editors_.count(path) != 0) taken->unsavedWords_.insert(path);
  taken->say(kNotKept + *failure);
}

}  // namespace kelvo
