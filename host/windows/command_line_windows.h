// The program's arguments as UTF-8, the program path skipped.
#pragma once

#include <string>
#include <vector>

namespace kelvo::host {

// At most 32767 UTF-16 units of `text` are converted; null or text that is
// not valid UTF-16 (an unpaired surrogate) gives the empty string.
std::string ToUtf8(const wchar_t* text);

// The arguments of GetCommandLineW after the program path; one that cannot
// be converted is an empty string in its place.
std::vector<std::string> CommandLineArgumentsUtf8();

}  // namespace kelvo::host
