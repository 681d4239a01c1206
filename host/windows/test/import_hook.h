// Replaces a function in this program's import table, so a test can see
// how the host code linked into it calls Windows (wine answers some of these
// calls without doing anything).
#pragma once

namespace kelvo::host::testing {

// Points this program's import of `function` from `library` (for example
// "dwmapi.dll") at `replacement`; answers the original address, or null when
// the program does not import it.
void* ReplaceImport(const char* library, const char* function, void* replacement);

// Replaces an import for the life of the object.
class ScopedImport {
 public:
  ScopedImport(const char* library, const char* function, void* replacement);
  ~ScopedImport();
  ScopedImport(const ScopedImport&) = delete;
  ScopedImport& operator=(const ScopedImport&) = delete;
  void* original() const { return original_; }

 private:
  const char* library_;
  const char* function_;
  void* original_;
};

}  // namespace kelvo::host::testing
