/*
 * Decodes each argument to UTF-16, where errors and length are checked, then encodes it as UTF-8.
 */
#include "command_line_linux.h"

#include <QString>
#include <QStringDecoder>

namespace kelvo::host {
namespace {
constexpr qsizetype kMaxUnits = 32767;
}

std::string ToUtf8(const char* text) {
  if (text == nullptr) return {};
  // Arguments arrive in the locale's encoding; UTF-8 everywhere we run.
  QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  // Storing into a QString runs the conversion, so hasError has an answer only after this line.
  QString decoded = decoder.decode(QByteArrayView(text));
  if (decoder.hasError()) return {};
  if (decoded.size() > kMaxUnits) decoded.truncate(kMaxUnits);
  return decoded.toUtf8().toStdString();
}

std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv) {
  std::vector<std::string> arguments;
  // An argc of 0 or 1 gives an empty list.
  for (int i = 1; i < argc; ++i) arguments.push_back(ToUtf8(argv[i]));
  return arguments;
}

}  // namespace kelvo::host
