#include "services/photo_search/clip_tokenizer.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace kelvo {
namespace {

// Nothing needs the file's key order, and the vocabulary holds about 50,000
// keys: a sorted object keeps each insert cheap.
using Json = nlohmann::json;

// The byte-to-character table of byte-level BPE: printable bytes keep their
// code, the other 68 take the codes from 256 up in byte order.
const std::array<QChar, 256>& byteChars() {
  static const std::array<QChar, 256> table = [] {
    std::array<QChar, 256> t{};
    int extra = 0;
    for (int b = 0; b < 256; ++b) {
      const bool keep = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
      t[static_cast<std::size_t>(b)] = QChar(static_cast<char16_t>(keep ? b : 256 + extra++));
    }
    return t;
  }();
  return table;
}

constexpr int kDeepestValue = 64;

// Unicode's White_Space set, as the inside of a pattern class. The pattern
// engine's \s also takes U+180E, which Unicode no longer counts as space.
const QString kWhiteSpace = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}");

QString textOf(const Json& value) { return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()); }

// A vocabulary value cut to an integer; none when it is no number.
std::optional<std::int64_t> idOf(const Json& id) {
  if (!id.is_number()) return std::nullopt;
  if (id.is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(id.get<std::uint64_t>(), INT64_MAX));
  if (id.is_number_integer()) return id.get<std::int64_t>();
  // A real is cut to an integer (one out of range stands for nothing known).
  const double number = id.get<double>();
  return std::isfinite(number) && std::abs(number) < 9.2e18 ? static_cast<std::int64_t>(number) : 0;
}

// Reads the tokenizer file as it is parsed, straight into the vocabulary
// and the ranks: no document is built (a merge entry that is not a text is
// the one value made whole). Where a key comes twice, the later value
// counts, as in a parsed document.
class TokenizerReader final : public nlohmann::json_sax<Json> {
 public:
  TokenizerReader(QHash<QString, std::int64_t>& vocab, QHash<QString, int>& ranks) : vocab_(vocab), ranks_(ranks) {}

  // What the file held, once parsed: throws as fromJson says.
  void check() const {
    if (!rootIsObject_) throw std::runtime_error("not a tokenizer");
    if (!model_) throw std::runtime_error("no model");
    if (!vocab_seen_) throw std::runtime_error("the tokenizer has no vocabulary");
    if (!merges_seen_) throw std::runtime_error("the tokenizer has no merge list");
    if (!badTokens_.isEmpty()) throw std::runtime_error("a vocabulary entry of the tokenizer is not a number");
  }

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
  bool string(string_t& value) override {
    if (!frames_.empty() && frames_.back().role == Role::merges) {
      addPair(QString::fromStdString(value));
      return true;
    }
    if (!frames_.empty() && frames_.back().role == Role::skip) return true;
    return scalar(Json(std::move(value)));
  }
  bool binary(binary_t&) override { return scalar(Json()); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& key) override {
    key_ = std::move(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    throw std::runtime_error(std::string("the tokenizer file is not JSON (") + error.what() + ")");
  }

 private:
  enum class Role { root, model, vocab, merges, entry, skip };
  struct Frame {
    Role role;
    Json* value = nullptr;  // inside a merge entry being made whole
  };

  // Where a value that starts now belongs.
  Role placeOf(bool container, bool object) {
    if (frames_.empty()) {
      rootIsObject_ = container && object;
      return rootIsObject_ ? Role::root : Role::skip;
    }
    switch (frames_.back().role) {
      case Role::root:
        if (key_ != "model") return Role::skip;
        model_ = container && object;
        vocab_seen_ = merges_seen_ = false;
        forgetVocab();
        forgetRanks();
        return model_ ? Role::model : Role::skip;
      case Role::model:
        if (key_ == "vocab") {
          vocab_seen_ = container && object;
          forgetVocab();
          return vocab_seen_ ? Role::vocab : Role::skip;
        }
        if (key_ == "merges") {
          merges_seen_ = container && !object;
          forgetRanks();
          return merges_seen_ ? Role::merges : Role::skip;
        }
        return Role::skip;
      case Role::vocab:
        if (container) badTokens_.insert(QString::fromStdString(key_));
        return Role::skip;
      case Role::merges: return Role::entry;
      case Role::entry: return Role::entry;
      case Role::skip: return Role::skip;
    }
    return Role::skip;
  }

  // Places `value` in the merge entry being made; answers where it went.
  Json* intoEntry(Json value) {
    if (frames_.back().role == Role::merges) {
      entry_ = std::move(value);
      return &entry_;
    }
    Json& parent = *frames_.back().value;
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  bool open(bool object) {
    if (frames_.size() >= static_cast<std::size_t>(kDeepestValue)) throw std::runtime_error("the tokenizer file nests too deep");
    const Role role = placeOf(true, object);
    Json* value = role == Role::entry ? intoEntry(object ? Json::object() : Json::array()) : nullptr;
    frames_.push_back({role, value});
    return true;
  }

  bool close() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    // A whole merge entry: its first two elements, or its text form.
    if (frame.role == Role::entry && !frames_.empty() && frames_.back().role == Role::merges) {
      const Json& entry = entry_;
      addPair(entry.is_array() && entry.size() >= 2 ? textOf(entry[0]) + QLatin1Char(' ') + textOf(entry[1])
                                                    : QString::fromStdString(entry.dump()));
    }
    return true;
  }

  bool scalar(Json value) {
    if (frames_.empty()) {
      placeOf(false, false);
      return true;
    }
    switch (frames_.back().role) {
      case Role::root:
      case Role::model: placeOf(false, false); return true;
      case Role::vocab: {
        const QString token = QString::fromStdString(key_);
        const std::optional<std::int64_t> id = idOf(value);
        if (!id) {
          badTokens_.insert(token);
        } else {
          if (!badTokens_.isEmpty()) badTokens_.remove(token);
          vocab_.insert(token, *id);
        }
        return true;
      }
      case Role::merges: addPair(QString::fromStdString(value.dump())); return true;
      case Role::entry: intoEntry(std::move(value)); return true;
      case Role::skip: return true;
    }
    return true;
  }

  // A value met again starts afresh (room kept for a tokenizer's size).
  void forgetVocab() {
    if (!vocab_.isEmpty()) vocab_.clear();
    vocab_.reserve(65536);
    badTokens_.clear();
  }
  void forgetRanks() {
    if (!ranks_.isEmpty()) ranks_.clear();
    ranks_.reserve(65536);
    rank_ = 0;
  }

  // The first position of a pair is its rank.
  void addPair(const QString& pair) {
    if (!ranks_.contains(pair)) ranks_.insert(pair, rank_);
    ++rank_;
  }

  QHash<QString, std::int64_t>& vocab_;
  QHash<QString, int>& ranks_;
  std::vector<Frame> frames_;
  std::string key_;
  Json entry_;
  QSet<QString> badTokens_;  // vocabulary keys whose value is no number
  int rank_ = 0;
  bool rootIsObject_ = false;
  bool model_ = false;
  bool vocab_seen_ = false;
  bool merges_seen_ = false;
};

}  // namespace

ClipTokenizer ClipTokenizer::fromJson(const std::string& text) {
  // The file is the user's: values nested deeper than a tokenizer needs are
  // turned away while parsing, before anything walks them recursively.
  ClipTokenizer tokenizer;
  TokenizerReader reader(tokenizer.vocab_, tokenizer.ranks_);
  Json::sax_parse(text, &reader);
  reader.check();
  return tokenizer;
}

std::vector<std::int64_t> ClipTokenizer::encode(const QString& text) {
  std::vector<std::int64_t> ids = idsOf(text);
  if (ids.size() > static_cast<std::size_t>(kLength - 2)) ids.resize(static_cast<std::size_t>(kLength - 2));
  std::vector<std::int64_t> out(static_cast<std::size_t>(kLength), 0);
  out[0] = kStart;
  std::copy(ids.begin(), ids.end(), out.begin() + 1);
  out[ids.size() + 1] = kEnd;
  return out;
}

std::vector<std::int64_t> ClipTokenizer::idsOf(const QString& text) {
  static const QRegularExpression spaces(QStringLiteral("[") + kWhiteSpace + QStringLiteral("]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression pieces(
      QStringLiteral("'s|'t|'re|'ve|'m|'ll|'d|[\\p{L}]+|[\\p{N}]|[^") + kWhiteSpace + QStringLiteral("\\p{L}\\p{N}]+"),
      QRegularExpression::UseUnicodePropertiesOption);
  QString cleaned = text;
  cleaned.replace(spaces, QStringLiteral(" "));
  cleaned = cleaned.toLower();

  const std::array<QChar, 256>& chars = byteChars();
  std::vector<std::int64_t> out;
  auto matches = pieces.globalMatch(cleaned);
  while (matches.hasNext()) {
    const QByteArray bytes = matches.next().captured(0).toUtf8();
    QString mapped;
    mapped.reserve(bytes.size());
    for (const char byte : bytes) mapped.append(chars[static_cast<unsigned char>(byte)]);
    auto cached = cache_.constFind(mapped);
    if (cached == cache_.constEnd()) cached = cache_.insert(mapped, bpe(mapped));
    out.insert(out.end(), cached->begin(), cached->end());
  }
  return out;
}

std::vector<std::int64_t> ClipTokenizer::bpe(const QString& piece) const {
  if (piece.isEmpty()) return {};
  std::vector<QString> symbols;
  symbols.reserve(static_cast<std::size_t>(piece.size()));
  for (const QChar c : piece) symbols.emplace_back(c);
  symbols.back() += QStringLiteral("</w>");

  while (symbols.size() >= 2) {
    int bestRank = INT_MAX;
    std::size_t bestAt = 0;
    for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
      const auto found = ranks_.constFind(symbols[i] + QLatin1Char(' ') + symbols[i + 1]);
      if (found != ranks_.constEnd() && *found < bestRank) {
        bestRank = *found;
        bestAt = i;
      }
    }
    if (bestRank == INT_MAX) break;
    const QString left = symbols[bestAt];
    const QString right = symbols[bestAt + 1];
    std::vector<QString> merged;
    merged.reserve(symbols.size());
    for (std::size_t i = 0; i < symbols.size();) {
      if (i + 1 < symbols.size() && symbols[i] == left && symbols[i + 1] == right) {
        merged.push_back(left + right);
        i += 2;
      } else {
        merged.push_back(symbols[i]);
        i += 1;
      }
    }
    symbols = std::move(merged);
  }
  std::vector<std::int64_t> ids;
  ids.reserve(symbols.size());
  for (const QString& symbol : symbols) ids.push_back(vocab_.value(symbol, kEnd));
  return ids;
}

}  // namespace kelvo
