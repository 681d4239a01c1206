// How every reader takes an integer from stored JSON: one an int64 holds,
// never an unsigned number past that range read as a negative one.
#pragma once

#include "json_files.h"

#include <cstdint>
#include <optional>

namespace kelvo {

// An integer an int64 holds; nothing for anything else (a real, a text, or
// an unsigned integer past the int64 range).
std::optional<std::int64_t> asInteger(const Json& value);

}  // namespace kelvo
