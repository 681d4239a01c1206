// A stored project of the video editor: what reads gives an export
// argument list and stores a project that reads back the same.
#include "fuzz_support.h"

#include "json_files.h"
#include "services/media_edit_model.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kelvo::Json> stored = kelvo::parseJson(kelvo::fuzz::textOf(data, size));
  if (!stored) return 0;
  const auto usable = [](const QString& path) { return !path.contains(QLatin1String("gone")); };
  const kelvo::EditProject project = kelvo::EditProject::fromJson(*stored, usable);
  (void)project.cutExpression();
  (void)project.ffmpegArgs(QStringLiteral("/out/edit.mp4"), false, {QStringLiteral("-c:v"), QStringLiteral("libx264")});
  (void)project.ffmpegArgs(QStringLiteral("/out/edit.mp3"), true, {}, {.squarePixels = false, .constantRate = true});
  const kelvo::Json map = project.toJson();
  if (kelvo::EditProject::fromJson(map, usable).toJson() != map) std::abort();
  return 0;
}
