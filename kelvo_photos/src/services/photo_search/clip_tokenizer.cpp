#include "services/photo_search/clip_tokenizer.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <array>
#include <algorithm>
#include <climits>
#include <cmath>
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

}  // namespace

ClipTokenizer ClipTokenizer::fromJson(const std::string& text) {
  // The file is the user's: values nested deeper than a tokenizer needs are
  // turned away while parsing, before anything walks them recursively.
  const Json::parser_callback_t shallow = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kDeepestValue) throw std::runtime_error("the tokenizer file nests too deep");
    return true;
  };
  Json root;
  try {
    root = Json::parse(text, shallow);
  } catch (const Json::exception& error) {
    throw std::runtime_error(std::string("the tokenizer file is not JSON (") + error.what() + ")");
  }
  if (!root.is_object()) throw std::runtime_error("not a tokenizer");
  const auto model = root.find("model");
  if (model == root.end() || !model->is_object()) throw std::runtime_error("no model");
  const auto vocab = model->find("vocab");
  if (vocab == model->end() || !vocab->is_object()) throw std::runtime_error("the tokenizer has no vocabulary");
  const auto merges = model->find("merges");
  if (merges == model->end() || !merges->is_array()) throw std::runtime_error("the tokenizer has no merge list");

  ClipTokenizer tokenizer;
  tokenizer.vocab_.reserve(static_cast<qsizetype>(vocab->size()));
  for (const auto& [token, id] : vocab->items()) {
    if (!id.is_number()) throw std::runtime_error("a vocabulary entry of the tokenizer is not a number");
    std::int64_t value = 0;
    if (id.is_number_unsigned()) {
      value = static_cast<std::int64_t>(std::min<std::uint64_t>(id.get<std::uint64_t>(), INT64_MAX));
    } else if (id.is_number_integer()) {
      value = id.get<std::int64_t>();
    } else {
      // A real is cut to an integer (one out of range stands for nothing known).
      const double number = id.get<double>();
      if (std::isfinite(number) && std::abs(number) < 9.2e18) value = static_cast<std::int64_t>(number);
    }
    tokenizer.vocab_.insert(QString::fromStdString(token), value);
  }
  int rank = 0;
  tokenizer.ranks_.reserve(static_cast<qsizetype>(merges->size()));
  for (const Json& entry : *merges) {
    QString pair;
    if (entry.is_string()) {
      pair = QString::fromStdString(entry.get<std::string>());
    } else if (entry.is_array() && entry.size() >= 2) {
      pair = textOf(entry[0]) + QLatin1Char(' ') + textOf(entry[1]);
    } else {
      pair = QString::fromStdString(entry.dump());
    }
    // The first position of a pair is its rank.
    if (!tokenizer.ranks_.contains(pair)) tokenizer.ranks_.insert(pair, rank);
    ++rank;
  }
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
