// The entry arguments as UTF-8, the program path skipped.
#pragma once

#include <string>
#include <vector>

namespace kelvo::host {

// At most 32767 UTF-16 units of an argument are kept (as on Windows); an
// argument that is not valid text becomes an empty string in its place.
std::string ToUtf8(const char* text);
std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv);

}  // namespace kelvo::host
