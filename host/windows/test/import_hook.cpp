/*
 * Finds a function's slot in the running program's import table by walking the PE headers in
 * memory, and swaps the address in it. ScopedImport swaps on construction and puts the saved
 * address back on destruction, so nested replacements of one function must end in reverse order.
 * Calls from other modules go through their own tables and are not affected.
 */
#include "import_hook.h"

#include <windows.h>

#include <cstring>

namespace kelvo::host::testing {

void* ReplaceImport(const char* library, const char* function, void* replacement) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), library) != 0) continue;
    // The loader writes addresses over the FirstThunk entries, while the OriginalFirstThunk list
    // keeps the names. The two run in parallel, so the position of a name is also that of its
    // slot.
    const DWORD namesAt = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      // The table may be read-only once the program is loaded, so the slot is made writable for
      // the swap and then given its former protection back.
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
      void* original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
      return original;
    }
  }
  return nullptr;
}

// Keeps the two name pointers, not copies, for the destructor, so the texts must outlive the
// object, as literals do.
ScopedImport::ScopedImport(const char* library, const char* function, void* replacement)
    : library_(library), function_(function), original_(ReplaceImport(library, function, replacement)) {}

ScopedImport::~ScopedImport() {
  if (original_ != nullptr) ReplaceImport(library_, function_, original_);
}

}  // namespace kelvo::host::testing
