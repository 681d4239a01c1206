// Loaded into the program (LD_PRELOAD), it refuses the making of any file
// named running.lock as a full disk does, and lets every other open be.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// The slash is part of the match, so "/tmp/a/running.lock" is refused but "/tmp/notrunning.lock"
// is not. Opening an existing lock without O_CREAT goes through.
bool refused(const char* path, int flags) {
  constexpr char kLock[] = "/running.lock";
  const std::size_t length = std::strlen(path);
  // The length test keeps the pointer from landing before the start of a path shorter than the 13
  // characters compared.
  return (flags & O_CREAT) != 0 && length >= sizeof kLock - 1 &&
         std::strcmp(path + length - (sizeof kLock - 1), kLock) == 0;
}

using Open = int (*)(const char*, int, ...);

int openWith(const char* name, const char* path, int flags, mode_t mode) {
  if (refused(path, flags)) {
    errno = ENOSPC;
    return -1;
  }
  static_assert(sizeof(void*) == sizeof(Open));
  Open real = nullptr;
  // RTLD_NEXT looks past this library; finding our own wrapper again would recurse without end.
  void* found = dlsym(RTLD_NEXT, name);
  std::memcpy(&real, &found, sizeof real);
  return real(path, flags, mode);
}

mode_t modeOf(int flags, va_list& rest) {
  // Without these flags the caller may have passed no third argument, so none is read and 0 goes
  // on instead.
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openWith("open", path, flags, mode);
}

// Programs built for large files call this symbol, which the wrapper for open would not catch.
extern "C" __attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openWith("open64", path, flags, mode);
}
