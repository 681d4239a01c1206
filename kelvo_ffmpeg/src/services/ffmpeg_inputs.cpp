#include "services/ffmpeg_inputs.h"

namespace kelvo {

QString ffmpegInputPath(const QString& path) {
  static const QString prefix = QStringLiteral("file:");
  return path.startsWith(prefix) ? path : prefix + path;
}

QStringList stillInputOptions() {
  return {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-pattern_type"), QStringLiteral("none")};
}

QStringList withFileInputs(QStringList arguments) {
  // An input's options stand before its "-i"; "-f" among them names its
  // format, and they end with the input.
  QString format;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == QLatin1String("-f")) {
      format = arguments.at(i + 1);
      ++i;
    } else if (argument == QLatin1String("-i")) {
      if (format != QLatin1String("lavfi")) arguments[i + 1] = ffmpegInputPath(arguments.at(i + 1));
      format.clear();
      ++i;
    }
  }
  return arguments;
}

}  // namespace kelvo
