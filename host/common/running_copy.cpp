/*
 * Turns the outcome of a start into an exit code, and a folder path into a fixed-length name.
 */
#include "running_copy.h"

#include "host_constants.h"

#include <cstdint>
#include <cstdio>

namespace kelvo::host {

std::optional<int> ExitInsteadOfRunning(StartClaim claim) {
  switch (claim) {
    case StartClaim::first:
      return std::nullopt;
    case StartClaim::handedOver:
      return kExitNormal;
    case StartClaim::noAnswer:
      return kExitNoWindow;
  }
  // Reached only by a value outside the enumerators; it ends the start instead of letting it run.
  return kExitNoWindow;
}

std::string RunningCopyName(std::string_view supportFolderUtf8) {
  // FNV-1a, 64 bits: stable across builds and platforms.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : supportFolderUtf8) {
    // Without the cast, a byte from 0x80 up would sign-extend where char is signed and change the
    // hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  // Sixteen digits and the closing null; an empty path gives cbf29ce484222325.
  char hex[17] = {};
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("kelvo-norra-camera-") + hex;
}

}  // namespace kelvo::host
