// Opening the ONNX Runtime library and finding its entry: the platform's
// half of OrtLibrary, in plain C++ (ort_loader_linux.cpp with dlopen,
// ort_loader_windows.cpp with LoadLibrary).
#pragma once

#include <string>

namespace kelvo::ort_loader {

using Entry = void (*)();

// The runtime library's file name on this platform.
const char* libraryName();

// Opens the library `name`: the file of that name in the folder of the
// module this code is linked into when there is one, else through the
// platform's own search (on Windows the application's folder and the
// system folders, never the working folder). Null with the reason in
// `error` when it cannot be opened. The library stays open for the run.
void* open(const std::string& name, std::string& error);

// The exported function `symbol` of an opened library, or null.
Entry entry(void* library, const char* symbol);

}  // namespace kelvo::ort_loader
