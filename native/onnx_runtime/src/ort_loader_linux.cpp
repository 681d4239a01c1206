/*
 * Finds and opens the runtime with the dynamic linker: a file beside this code's own module wins,
 * otherwise the bare name goes through the linker's search.
 */
#include "ort_loader.h"

#include <dlfcn.h>
#include <unistd.h>

namespace kelvo::ort_loader {
namespace {

// The folder of the library this code lives in ("" when unknown).
std::string ownFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string path = info.dli_fname;
  // A path without a slash also gives an empty folder, which skips the look beside.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void* opened(const std::string& path, std::string& error) {
  if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  const char* reason = dlerror();
  error = reason ? reason : "unknown error";
  return nullptr;
}

}  // namespace

const char* libraryName() { return "libonnxruntime.so.1"; }

void* open(const std::string& name, std::string& error) {
  const std::string folder = ownFolder();
  const std::string beside = folder.empty() ? std::string() : folder + "/" + name;
  // A file that exists here but fails to open is reported as such, with no second try by plain
  // name.
  if (!beside.empty() && access(beside.c_str(), F_OK) == 0) return opened(beside, error);
  return opened(name, error);
}

Entry entry(void* library, const char* symbol) { return reinterpret_cast<Entry>(dlsym(library, symbol)); }

}  // namespace kelvo::ort_loader
