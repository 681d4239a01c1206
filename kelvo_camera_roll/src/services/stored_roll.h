// Reading the stored roll ("camera.roll"): every element read as far as it
// reads, and whether anything in the stored value did not read whole (it is
// then kept aside before the roll is stored again, so that nothing in it is
// lost unseen).
#pragma once

#include "services/camera_item.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelvo {

// A stored element that gives no item: how the user knows it (its path,
// else its name, else its place in the list) and the path it names, if any.
struct UnreadElement {
  QString name;
  QString path;
};

struct StoredRoll {
  // The elements that read as items, in stored order: a time that does not
  // read is the time of reading, a span of words that does not read is
  // skipped, a missing name is the path.
  std::vector<CameraItem> items;
  // The elements that give no item at all (not an object, no text path, no
  // kind of the roll).
  std::vector<UnreadElement> unread;
  // The value is not text, not JSON, not a list, or holds an element that
  // does not read whole.
  bool damaged = false;
};

// The roll stored as `text`; nothing stands for a stored value that is not
// text.
StoredRoll readStoredRoll(const std::optional<QString>& text);

// The sentence that names for the user the unread elements whose path is
// none of the `listed` items' (a rescan may have found their files again):
// "Not listed, as it could not be read: ..."; empty when there are none.
QString unreadSentence(const std::vector<UnreadElement>& unread, const std::vector<CameraItem>& listed);

}  // namespace kelvo
