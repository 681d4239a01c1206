// Reading a tokenizer file of about 2 MB (49,408 vocabulary entries, 48,894
// merges, the other members a tokenizer file carries) into the search
// model's tokenizer, beside a plain parse of the same text into a JSON value:
// the median and the worst of 20 rounds of each, taken in turn, and their
// ratio.
//
// Run from build/bench/: ./tokenizer_load_bench
#include "services/photo_search/clip_tokenizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kVocab = 49408;
constexpr int kMerges = 48894;
constexpr int kRounds = 20;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Token texts of 1 to 15 printable characters, some ending a word, each once.
std::string tokenizerFile() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(1, 15);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> tokens;
  nlohmann::json vocab = nlohmann::json::object();
  while (static_cast<int>(vocab.size()) < kVocab) {
    std::string token;
    for (int n = length(random); n > 0; --n) token.push_back(static_cast<char>(letter(random)));
    if (random() % 2) token += "</w>";
    if (vocab.contains(token)) continue;
    vocab[token] = static_cast<int>(vocab.size());
    tokens.push_back(token);
  }
  nlohmann::json merges = nlohmann::json::array();
  std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
  for (int i = 0; i < kMerges; ++i) merges.push_back(tokens[pick(random)] + " " + tokens[pick(random)]);
  nlohmann::json added = nlohmann::json::array();
  for (const char* special : {"<|startoftext|>", "<|endoftext|>"})
    added.push_back({{"id", 49406}, {"content", special}, {"single_word", false}, {"special", true}});
  const nlohmann::json file = {
      {"version", "1.0"},
      {"added_tokens", added},
      {"normalizer", {{"type", "Sequence"}, {"normalizers", {{{"type", "NFC"}}, {{"type", "Lowercase"}}}}}},
      {"pre_tokenizer", {{"type", "ByteLevel"}, {"add_prefix_space", false}}},
      {"model",
       {{"type", "BPE"}, {"end_of_word_suffix", "</w>"}, {"unk_token", "<|endoftext|>"}, {"vocab", vocab},
        {"merges", merges}}}};
  return file.dump();
}

}  // namespace

int main() {
  const std::string text = tokenizerFile();
  std::vector<double> loadMs, parseMs;
  std::size_t keep = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    kelvo::ClipTokenizer tokenizer = kelvo::ClipTokenizer::fromJson(text);
    loadMs.push_back(millisSince(start));
    keep += tokenizer.idsOf(QStringLiteral("a dog")).size();

    start = Clock::now();
    const nlohmann::json parsed = nlohmann::json::parse(text);
    parseMs.push_back(millisSince(start));
    keep += parsed.size();
  }
  std::printf("tokenizer file of %.2f MB, %d rounds (kept %zu)\n", double(text.size()) / (1024.0 * 1024.0), kRounds,
              keep);
  std::printf("  tokenizer load: median %.1f ms, worst %.1f ms\n", median(loadMs),
              *std::max_element(loadMs.begin(), loadMs.end()));
  std::printf("  plain parse:    median %.1f ms, worst %.1f ms\n", median(parseMs),
              *std::max_element(parseMs.begin(), parseMs.end()));
  std::printf("  ratio of medians (load / parse): %.2f\n", median(loadMs) / median(parseMs));
  return 0;
}
