#include "services/job_paths.h"

#include "services/concat_list.h"
#include "services/ffmpeg_inputs.h"
#include "services/job_output_check.h"

#include "regular_file.h"

#include <QFileInfo>

namespace kelvo {
namespace {

// A join list the media service writes holds a line per piece: far below this.
constexpr std::int64_t kLongestList = 4 << 20;

}  // namespace

QStringList pathsHandedTo(const QStringList& arguments) {
  QStringList paths = fileInputsOf(arguments);
  for (const QString& list : concatListsOf(arguments)) {
    const StoredRead read = readStoredFile(list, kLongestList);
    if (read.status == JsonReadStatus::ok) paths << concatListFiles(read.bytes);
  }
  if (const std::optional<QString> output = jobOutputName(arguments)) {
    paths << *output;
    const QFileInfo named(*output);
    if (!jobOutputFile(arguments) && named.isAbsolute()) paths << named.path();
  }
  return paths;
}

}  // namespace kelvo
