#include "services/ffmpeg_inputs.h"

#include <functional>

namespace kelvo {
namespace {

// Calls `each` with the place of every input's name that is a file: an
// input's options stand before its "-i"; "-f" among them names its format,
// and they end with the input.
void forEachFileInput(const QStringList& arguments, const std::function<void(qsizetype)>& each) {
  QString format;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == QLatin1String("-f")) {
      format = arguments.at(i + 1);
      ++i;
    } else if (argument == QLatin1String("-i")) {
      if (format != QLatin1String("lavfi")) each(i + 1);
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
  forEachFileInput(arguments, [&arguments](qsizetype at) { arguments[at] = ffmpegInputPath(arguments.at(at)); });
  return arguments;
}

QStringList fileInputsOf(const QStringList& arguments) {
  QStringList paths;
  forEachFileInput(arguments, [&](qsizetype at) { paths.append(pathOfInput(arguments.at(at))); });
  return paths;
}

}  // namespace kelvo
