// The debug log: one line "area: error" on standard error. There is no log file.
#pragma once

#include <QString>

#include <exception>
#include <string_view>

namespace kelvo {

void debugLog(std::string_view area, const QString& error);
void debugLog(std::string_view area, const std::exception& error);

}  // namespace kelvo
