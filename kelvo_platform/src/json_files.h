// JSON as every stored format uses it: ordered objects that keep their key
// order and tell integers from reals, read with a size bound and written so
// that no reader ever sees half a file.
#pragma once

#include "regular_file.h"

#include <QIODevice>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kelvo {

using Json = nlohmann::ordered_json;

struct JsonRead {
  JsonReadStatus status = JsonReadStatus::missing;
  Json value;     // set when ok
  QString error;  // set when unreadable
};

inline constexpr std::int64_t kDefaultJsonReadLimit = 64LL * 1024 * 1024;

// Reads and parses a JSON file of at most `limit` bytes.
JsonRead readJsonFile(const QString& path, std::int64_t limit = kDefaultJsonReadLimit);

// Parses text; nothing when it is not JSON.
std::optional<Json> parseJson(const std::string& text);

// Why an atomic write failed; `diskFull` when the disk had no room left.
class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(const std::string& what, bool diskFull) : std::runtime_error(what), diskFull_(diskFull) {}
  bool diskFull() const { return diskFull_; }

 private:
  bool diskFull_;
};

// Why a write failed, in words for the user, without a full stop: "the disk
// is full" for a full disk, else "it could not be written to the disk".
QString writeFailureWords(const std::exception& error);

// Writes `value` atomically: a temporary file of its own in the same
// folder, every byte checked and flushed to disk, then renamed over the
// target. On any failure up to the rename the old file stays as it was and
// WriteFailure says why. Once renamed the new file is in place: a folder
// that cannot be flushed after it is logged, not thrown.
void writeJsonFileAtomic(const QString& path, const Json& value, int indent = -1);

// Writes bytes atomically, as above.
void writeFileAtomic(const QString& path, const QByteArray& bytes);

// Tests put a writer in place of the plain write of the bytes (one that
// fails part-way as a full disk does); an empty one restores the plain write.
using AtomicByteWriter = std::function<qint64(QIODevice& file, const QByteArray& bytes)>;
void setAtomicByteWriterForTesting(AtomicByteWriter writer);

// Typed lookups that answer nothing for a missing key or a wrong type.
std::optional<QString> jsonString(const Json& object, const char* key);
std::optional<std::int64_t> jsonInteger(const Json& object, const char* key);
std::optional<double> jsonNumber(const Json& object, const char* key);  // integer or real
std::optional<bool> jsonBool(const Json& object, const char* key);

inline Json toJson(const QString& text) { return text.toStdString(); }

}  // namespace kelvo
