// The camera roll's stored list ("camera.roll"), each element read as an
// item, the marks of its steps under way (replace, rename, Put back,
// Delete), the notice naming the elements that gave no item, and a
// trashed item's stored form as putting it back reads it. What reads
// survives its own stored form.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/camera_roll.h"
#include "services/roll_rename.h"
#include "services/roll_replacement.h"
#include "services/roll_restore.h"
#include "services/roll_trash.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const kelvo::StoredRoll read = kelvo::readStoredRoll(text);
  (void)kelvo::unreadSentence(read.unread, read.items);
  const std::vector<kelvo::CameraItem>& items = read.items;
  for (const kelvo::CameraItem& item : items) {
    const std::optional<kelvo::CameraItem> again = kelvo::CameraItem::fromJson(item.toJson());
    if (!again || *again != item) std::abort();
  }
  (void)kelvo::RollReplacement::allIn(text);
  (void)kelvo::RollRename::allIn(text);
  (void)kelvo::RollRestore::allIn(text);
  (void)kelvo::RollTrash::allIn(text);
  if (const std::optional<kelvo::Json> extra = kelvo::parseJson(text.toStdString()); extra && extra->is_object()) {
    const kelvo::TrashEntry entry(QStringLiteral("/bin/1_a.jpg"), QStringLiteral("/pictures/a.jpg"), 1, false, *extra);
    (void)kelvo::trashedItem(entry, QStringLiteral("/pictures/a.jpg"));
  }
  return 0;
}
