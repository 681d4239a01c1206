/*
 * Carries JSON between stored bytes and typed values. Bytes read within the size limit are checked
 * for depth before they are parsed, and a bad file comes back as a status with a text, while a
 * failed write is thrown as WriteFailure. A JSON value is turned into text first and then takes
 * the same path to the disk as plain bytes, so both replace their target only by a rename. The
 * typed lookups treat a value of the wrong type like a missing key.
 */
#include "json_files.h"
#include "debug_log.h"
#include "disk_flush.h"
#include "json_integer.h"
#include "json_nesting.h"

#include "kelvo/engine/disk_full.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvo {

JsonRead readJsonFile(const QString& path, std::int64_t limit) {
  JsonRead result;
  StoredRead read = readStoredFile(path, limit);
  result.status = read.status;
  result.error = read.error;
  if (read.status != JsonReadStatus::ok) return result;
  const QByteArray& bytes = read.bytes;
  // Set ahead for the two refusals below; only a completed parse turns it back to ok.
  result.status = JsonReadStatus::unreadable;
  if (!nestsWithin(bytes.constBegin(), bytes.constEnd())) {
    result.error = QStringLiteral("%1 nests deeper than %2 levels").arg(path).arg(kJsonDepthLimit);
    return result;
  }
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (parsed.is_discarded()) {
    result.error = QStringLiteral("%1 is not valid JSON").arg(path);
    return result;
  }
  result.status = JsonReadStatus::ok;
  result.value = std::move(parsed);
  return result;
}

std::optional<Json> parseJson(const std::string& text) {
  if (!nestsWithin(text.data(), text.data() + text.size())) return std::nullopt;
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

namespace {

// Empty by default, which means the plain write.
AtomicByteWriter& byteWriter() {
  static AtomicByteWriter writer;
  return writer;
}

}  // namespace

void setAtomicByteWriterForTesting(AtomicByteWriter writer) { byteWriter() = std::move(writer); }

void writeFileAtomic(const QString& path, const QByteArray& bytes) {
  // The error number is taken at once, before anything else can change it.
  const auto failure = [&](const QString& why, int code) {
    return WriteFailure(QStringLiteral("cannot write %1: %2").arg(path, why).toStdString(), diskIsFull(code));
  };
  // A temporary file of its own beside the target, renamed over it only
  // once every byte is on the disk: until then the old file is untouched.
  // Unbuffered, so that a full disk fails the write itself instead of a
  // flush whose failure QSaveFile's commit would not report.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    const int code = errno;
    throw failure(file.errorString(), code);
  }
  // Cleared so that a short write without a system error is not reported with an older error
  // number, such as one for a full disk.
  errno = 0;
  const qint64 written = byteWriter() ? byteWriter()(file, bytes) : file.write(bytes);
  if (written != bytes.size() || file.error() != QFileDevice::NoError) {
    const int code = errno;
    // The text is taken before cancelWriting(), which sets an error of its own on the file.
    const QString why = file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("only part of it was written");
    file.cancelWriting();
    throw failure(why, code);
  }
#if defined(Q_OS_UNIX)
  // The bytes must be on the disk before the rename: otherwise a power cut could leave the
  // target's name on an incomplete file.
  if (!flushHandle(file.handle())) {
    const int code = errno;
    const QString why = QString::fromLocal8Bit(std::strerror(code));
    file.cancelWriting();
    throw failure(why, code);
  }
#endif
  if (!file.commit()) {
    const int code = errno;
    throw failure(file.errorString(), code);
  }
  // The new file is in place whatever follows: a folder that cannot be
  // flushed leaves only its rename less safe against a power cut.
  if (!flushFolderOf(path)) debugLog("stored files", QStringLiteral("%1 is written, but its folder could not be flushed to disk").arg(path));
}

QString writeFailureWords(const std::exception& error) {
  // Any other kind of exception gives null here and gets the general wording.
  const auto* write = dynamic_cast<const WriteFailure*>(&error);
  return write && write->diskFull() ? QStringLiteral("the disk is full") : QStringLiteral("it could not be written to the disk");
}

void writeJsonFileAtomic(const QString& path, const Json& value, int indent) {
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // and nothing would be stored.
  const std::string text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
  writeFileAtomic(path, QByteArray::fromStdString(text));
}

std::optional<QString> jsonString(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// Counts open brackets in one pass without recursion, so the check itself cannot exhaust the
// stack. Siblings do not add up: "[[1],[2]]" goes 1, 2, 1, 2, 1, 0 and passes a limit of 2.
bool nestsWithin(const char* begin, const char* end, int limit) {
  int depth = 0;
  bool inString = false;
  for (const char* at = begin; at != end; ++at) {
    const char c = *at;
    if (inString) {
      // Steps over the escaped character, so the quote in "a\"[" does not end the string and the
      // bracket after it is not counted.
      if (c == '\\' && at + 1 != end) {
        ++at;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<std::int64_t> asInteger(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // The parser holds non-negative integers as unsigned, so 9223372036854775808, one past the int64
  // maximum, arrives here and would otherwise turn negative.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return value.get<std::int64_t>();
}

std::optional<std::int64_t> jsonInteger(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return asInteger(*found);
}

// An integer beyond 2^53 may be rounded: 9007199254740993 is answered as 9007199254740992.
std::optional<double> jsonNumber(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// Nothing is converted: 0, 1 and "true" are answered as nothing.
std::optional<bool> jsonBool(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

}  // namespace kelvo
