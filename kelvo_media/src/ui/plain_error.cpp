#include "ui/plain_error.h"

namespace kelvo {

QString plainErrorText(const std::exception& error) {
  const QString text = QString::fromUtf8(error.what()).trimmed();
  return text.isEmpty() ? QStringLiteral("something went wrong") : text;
}

QString plainErrorText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return plainErrorText(failure);
  } catch (...) {
  }
  return QStringLiteral("something went wrong");
}

}  // namespace kelvo
