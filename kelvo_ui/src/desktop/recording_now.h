// Who is recording video at this moment: owners mark themselves while they
// record, and `camera` is true while at least one does.
//
//   RecordingNow::set(this, true);    // recording started
//   RecordingNow::set(this, false);   // stopped, or the page closes
#pragma once

#include <QObject>

#include <unordered_set>

namespace kelvo {

// A yes-or-no value that tells its listeners when it changes.
class BoolNotifier final : public QObject {
  Q_OBJECT
 public:
  bool value() const { return value_; }
  void setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    emit changed();
  }
 signals:
  void changed();

 private:
  bool value_ = false;
};

class RecordingNow {
 public:
  // Adds (`recording` true) or removes `owner`, then updates camera().
  static void set(const void* owner, bool recording);
  // True while at least one owner records.
  static BoolNotifier& camera();

 private:
  static std::unordered_set<const void*>& who();
};

}  // namespace kelvo
