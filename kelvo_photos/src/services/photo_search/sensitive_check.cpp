/*
 * Makes the shared object on first use and never destroys it.
 */
#include "services/photo_search/sensitive_check.h"

namespace kelvo {

SensitiveCheck& SensitiveCheck::instance() {
  static SensitiveCheck* check = new SensitiveCheck();
  return *check;
}

}  // namespace kelvo
