// Stands in for the runtime library: it exports the one entry the loader
// looks for, answering no table.
extern "C" __declspec(dllexport) const void* OrtGetApiBase() { return nullptr; }
