// The plain-language text of a failure, for messages such as "Could not do
// that: " and this text. It stands in for the kit's error wording until the
// media screens switch to it.
#pragma once

#include <QString>

#include <exception>

namespace kelvo {

QString plainErrorText(const std::exception& error);
QString plainErrorText(std::exception_ptr error);

}  // namespace kelvo
