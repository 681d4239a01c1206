/*
 * Turns a data folder into the paths the engine is started with and passes them through its C
 * interface. MakeEngineProject builds strings that the project owns, and CreateEngine lends the
 * engine pointers into them.
 */
#include "engine_project.h"

#include "host_constants.h"

namespace kelvo::host {
namespace {

#if defined(_WIN32)
constexpr KelvoPathChar kSeparator = L'\\';
#else
constexpr KelvoPathChar kSeparator = '/';
#endif

}  // namespace

PathString WidenAscii(const char* text) {
  PathString out;
  // Each char becomes one path character, which holds for ASCII only: a two-byte UTF-8 letter
  // would become two wide characters on Windows.
  for (const char* c = text; *c; ++c) out.push_back(static_cast<KelvoPathChar>(*c));
  return out;
}

EngineProject MakeEngineProject(const PathString& dataFolder, std::vector<std::string> entryArguments) {
  EngineProject project;
  project.assetsPath = dataFolder + kSeparator + WidenAscii(kAssetFolderName);
  project.icuDataPath = dataFolder + kSeparator + WidenAscii("icudtl.dat");
  project.libraryPath = dataFolder + kSeparator + WidenAscii("app.so");
  project.entryArguments = std::move(entryArguments);
  return project;
}

KelvoEngineRef CreateEngine(const EngineProject& project) {
  std::vector<const char*> argv;
  argv.reserve(project.entryArguments.size());
  // These pointers borrow the project's strings, so neither the strings nor argv may change before
  // KelvoEngineCreate returns.
  for (const auto& argument : project.entryArguments) argv.push_back(argument.c_str());
  KelvoEngineProperties properties{};
  properties.assets_path = project.assetsPath.c_str();
  properties.icu_data_path = project.icuDataPath.c_str();
  properties.aot_library_path = project.libraryPath.c_str();
  properties.entrypoint = project.entryPoint.empty() ? nullptr : project.entryPoint.c_str();
  properties.entrypoint_argc = static_cast<int>(argv.size());
  properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();
  return KelvoEngineCreate(&properties);
}

}  // namespace kelvo::host
