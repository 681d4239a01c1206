/*
 * Keeps one answer for the whole run: supported fills it on its first call, and known stays empty
 * until then.
 */
#include "services/camera_dual.h"

namespace kelvo {
namespace {

std::optional<bool>& answer() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

bool CameraDual::ask() { return false; }

QCoro::Task<bool> CameraDual::supported() {
  if (!answer().has_value()) answer() = ask();
  co_return bool(*answer());
}

std::optional<bool> CameraDual::known() { return answer(); }

}  // namespace kelvo
