// EngineProject: what the host hands the engine.
#pragma once

#include "kelvo_engine.h"

#include <string>
#include <vector>

namespace kelvo::host {

using PathString = std::basic_string<KelvoPathChar>;

struct EngineProject {
  PathString assetsPath;   // data/<asset folder>
  PathString icuDataPath;  // data/icudtl.dat
  PathString libraryPath;  // data/app.so
  std::string entryPoint;  // empty: the application's default entry
  std::vector<std::string> entryArguments;  // UTF-8, program path skipped
};

// An ASCII text (the host's fixed names) in the platform's path characters.
PathString WidenAscii(const char* text);

// The project for a data folder, with the platform's path separator.
EngineProject MakeEngineProject(const PathString& dataFolder, std::vector<std::string> entryArguments);

// Creates the engine for a project. The project must outlive the call only.
KelvoEngineRef CreateEngine(const EngineProject& project);

}  // namespace kelvo::host
