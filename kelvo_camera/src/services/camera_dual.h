// Whether the device can record with two cameras at once. The first call
// asks; every later call gets that same answer for the whole run. A PC
// never can.
#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class CameraDual {
 public:
  static QCoro::Task<bool> supported();
  // The answer when it has come.
  static std::optional<bool> known();

 private:
  static bool ask();
};

}  // namespace kelvo
