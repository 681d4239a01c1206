// JSON as every stored format uses it: ordered objects that keep their key
// order and tell integers from reals, read with a size bound and written so
// that no reader ever sees half a file.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kelvo {

using Json = nlohmann::ordered_json;

// Why a stored file could not be read.
enum class JsonReadStatus { ok, missing, unreadable };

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

// Writes `value` atomically (a temporary file in the same folder, then a
// rename). Throws std::runtime_error with the reason on failure.
void writeJsonFileAtomic(const QString& path, const Json& value, int indent = -1);

// Writes bytes atomically, as above.
void writeFileAtomic(const QString& path, const QByteArray& bytes);

// Typed lookups that answer nothing for a missing key or a wrong type.
std::optional<QString> jsonString(const Json& object, const char* key);
std::optional<std::int64_t> jsonInteger(const Json& object, const char* key);
std::optional<double> jsonNumber(const Json& object, const char* key);  // integer or real
std::optional<bool> jsonBool(const Json& object, const char* key);

inline Json toJson(const QString& text) { return text.toStdString(); }

}  // namespace kelvo
