#include "services/ffmpeg_inputs.h"

#include <functional>

namespace kelvo {
namespace {

// Calls `each` with the place of every input's name that is a file and
// the format given for it (empty when none is): an input's options stand
// before its "-i"; "-f" among them names its format, and they end with the
// input.
void forEachFileInput(const QStringList& arguments, const std::function<void(qsizetype, const QString&)>& each) {
  QString format;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == QLatin1String("-f")) {
      format = arguments.at(i + 1);
      ++i;
    } else if (argument == QLatin1String("-i")) {
      if (format != QLatin1String("lavfi")) each(i + 1, format);
      format.clear();
      ++i;
    }
  }
}

}  // namespace

QString ffmpegInputPath(const QString& path) {
  static const QString prefix = QStringLiteral("file:");
  return path.startsWith(prefix) ? path : prefix + path;
}

QString pathOfInput(const QString& input) {
  static const QString prefix = QStringLiteral("file:");
  return input.startsWith(prefix) ? input.mid(prefix.size()) : input;
}

QStringList stillInputOptions() {
  return {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"), QStringLiteral("none")};
}

QStringList withFileInputs(QStringList arguments) {
  forEachFileInput(arguments,
                   [&arguments](qsizetype at, const QString&) { arguments[at] = ffmpegInputPath(arguments.at(at)); });
  return arguments;
}

QStringList fileInputsOf(const QStringList& arguments) {
  QStringList paths;
  forEachFileInput(arguments, [&](qsizetype at, const QString&) { paths.append(pathOfInput(arguments.at(at))); });
  return paths;
}

QStringList concatListsOf(const QStringList& arguments) {
  QStringList lists;
  forEachFileInput(arguments, [&](qsizetype at, const QString& format) {
    if (format == QLatin1String("concat")) lists.append(pathOfInput(arguments.at(at)));
  });
  return lists;
}

}  // namespace kelvo
