// The sensitive-content check: a process-wide object listeners may
// subscribe to. It holds nothing, offers nothing and never notifies.
#pragma once

#include <QObject>

namespace kelvo {

class SensitiveCheck : public QObject {
  Q_OBJECT
 public:
  static SensitiveCheck& instance();

 signals:
  void changed();

 private:
  SensitiveCheck() = default;
};

}  // namespace kelvo
