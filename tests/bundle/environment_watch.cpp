// Loaded into the program (LD_PRELOAD), it writes the name of every
// environment change made once the process has a second thread, one a
// line, to the file KELVO_ENVIRONMENT_WATCH names. Such a change is a
// fault: the C library may free the old list of variables while another
// thread's getenv still reads it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int report = -1;

// Read while the process still has one thread, before main.
__attribute__((constructor)) void openReport() {
  const char* path = std::getenv("KELVO_ENVIRONMENT_WATCH");
  if (path != nullptr && *path != '\0') report = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool severalThreads() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return true;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count > 1;
}

void note(const char* change, const char* name) {
  if (report < 0 || !severalThreads()) return;
  const std::size_t length = std::strcspn(name, "=");
  (void)!::write(report, change, std::strlen(change));
  (void)!::write(report, " ", 1);
  (void)!::write(report, name, length);
  (void)!::write(report, "\n", 1);
}

template <class Function>
Function real(const char* name) {
  static_assert(sizeof(void*) == sizeof(Function));
  Function function = nullptr;
  void* found = dlsym(RTLD_NEXT, name);
  std::memcpy(&function, &found, sizeof function);
  return function;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int setenv(const char* name, const char* value, int overwrite) {
  note("setenv", name);
  return real<int (*)(const char*, const char*, int)>("setenv")(name, value, overwrite);
}

extern "C" __attribute__((visibility("default"))) int unsetenv(const char* name) {
  note("unsetenv", name);
  return real<int (*)(const char*)>("unsetenv")(name);
}

extern "C" __attribute__((visibility("default"))) int putenv(char* text) {
  note("putenv", text);
  return real<int (*)(char*)>("putenv")(text);
}

extern "C" __attribute__((visibility("default"))) int clearenv() {
  note("clearenv", "");
  return real<int (*)()>("clearenv")();
}
