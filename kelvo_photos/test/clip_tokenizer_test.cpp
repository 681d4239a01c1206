#include "services/photo_search/clip_tokenizer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Json = nlohmann::ordered_json;
using Ids = std::vector<std::int64_t>;

// A small vocabulary: every symbol the cases meet, and merges in both forms.
ClipTokenizer handMade() {
  Json vocab = {{"a</w>", 1},  {"dog</w>", 2}, {"!</w>", 3},  {"d", 4},     {"do", 5},   {"o", 6},
                {"g</w>", 7},  {"2</w>", 8},   {"0</w>", 9},  {"1</w>", 10}, {"9</w>", 11}, {"it</w>", 12},
                {"'s</w>", 13}, {"i", 14},     {"t</w>", 15}, {"'", 16},    {"s</w>", 17}, {"c", 18},
                {"a", 19},     {"f", 20},      {"\u00c3", 21}, {"\u00a9</w>", 22}, {"xy", 23}, {"z</w>", 24},
                {"yz</w>", 25}, {"x", 26},     {"aa", 27},    {"aaa</w>", 28}, {"b", 29}, {"bb</w>", 30.7}};
  Json merges = Json::array({"d o", Json::array({"do", "g</w>"}), "i t</w>", Json::array({"'", "s</w>"}),
                             "x y", "y z</w>", "x y", "a a", "b b</w>", 42});
  return ClipTokenizer::fromJson(Json{{"model", {{"vocab", vocab}, {"merges", merges}}}}.dump());
}

TEST(ClipTokenizerTest, CutsPiecesAndMergesThemByRank) {
  ClipTokenizer tokenizer = handMade();
  struct Case {
    const char* text;
    Ids ids;
  };
  const Case cases[] = {
      {"  A   Dog! ", {1, 2, 3}},
      {"2019", {8, 9, 10, 11}},
      {"it's", {12, 13}},
      {"IT'S", {12, 13}},
      // é is the bytes C3 A9, written as the characters 195 and 169.
      {"caf\u00e9", {18, 19, 20, 21, 22}},
      // The first of two equal merges ranks the pair: x y before y z.
      {"xyz", {23, 24}},
      // One pass merges a a once; aa with a</w> has no rank.
      {"aaa", {27, 1}},
      // A symbol the vocabulary lacks: "g" without "</w>" stays unmerged in "dogs".
      {"dogs", {5, 49407, 17}},
      // A real vocabulary value is cut to an integer.
      {"bb", {30}},
      // Whitespace is Unicode's White_Space set: next line, no-break,
      // ideographic and mathematical spaces part pieces...
      {"a\u0085\u00a0dog\u3000\u205f!", {1, 2, 3}},
      // ...while U+180E is no space: it joins the run of other characters
      // before "!" (its three bytes are symbols the vocabulary lacks).
      {"a\u180e!", {1, 49407, 49407, 49407, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokenizer.idsOf(QString::fromUtf8(c.text)), c.ids);
  }
}

TEST(ClipTokenizerTest, EncodeFramesAtMost75IdsIn77) {
  ClipTokenizer tokenizer = handMade();
  Ids empty(77, 0);
  empty[0] = 49406;
  empty[1] = 49407;
  EXPECT_EQ(tokenizer.encode(QString()), empty);

  Ids dog(77, 0);
  dog[0] = 49406;
  dog[1] = 2;
  dog[2] = 49407;
  EXPECT_EQ(tokenizer.encode(QStringLiteral("dog")), dog);

  QString eighty;
  for (int i = 0; i < 80; ++i) eighty += QStringLiteral("a ");
  const Ids cut = tokenizer.encode(eighty);
  ASSERT_EQ(cut.size(), 77u);
  EXPECT_EQ(cut.front(), 49406);
  EXPECT_EQ(cut.back(), 49407);
  EXPECT_EQ(Ids(cut.begin() + 1, cut.end() - 1), Ids(75, 1));
}

TEST(ClipTokenizerTest, RefusesFilesThatAreNoTokenizer) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"[1, 2]", "not a tokenizer"},
      {R"({"vocab": {}})", "no model"},
      {R"({"model": []})", "no model"},
      {"{\"model\": ", nullptr},
      {R"({"model": {"merges": []}})", nullptr},
      {R"({"model": {"vocab": {"a": "1"}, "merges": []}})", nullptr},
      {R"({"model": {"vocab": {"a": 1}, "merges": "a b"}})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)ClipTokenizer::fromJson(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const std::runtime_error& error) {
      if (c.message) {
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
}

// The file is read as it is parsed: where a key comes twice the later value
// counts, as in a parsed document, and members a tokenizer does not use,
// however nested, are passed over.
TEST(ClipTokenizerTest, LaterKeysCountAndOtherMembersArePassedOver) {
  ClipTokenizer tokenizer = ClipTokenizer::fromJson(R"({
      "added_tokens": [{"id": 1, "content": {"model": {"vocab": 5}}}],
      "model": {"vocab": {"a</w>": 7}, "merges": ["a b"]},
      "model": {"type": "BPE", "vocab": {"x": "1", "a</w>": 1, "x": 2, "y": [3]}, "merges": 3,
                "dropout": null, "vocab": {"a</w>": 2, "b</w>": 3, "a": 4, "b": 5, "ab</w>": 6},
                "merges": [["a", {"n": [1]}], ["a", "b</w>"], [1.5], "a b</w>"], "unk": [[[]]]},
      "decoder": {"type": "ByteLevel"}})");
  // a b</w> ranks 1 (its first place), so "ab" merges whole.
  EXPECT_EQ(tokenizer.idsOf(QStringLiteral("a ab")), (Ids{2, 6}));

  // A key given twice in one model: the second merges stand alone, and a
  // token first given a bad id and then a good one is taken.
  ClipTokenizer again = ClipTokenizer::fromJson(R"({"model": {
      "vocab": {"a": 4, "b</w>": 3, "ab</w>": 6, "c": "7", "c": 7, "c</w>": 8},
      "merges": ["a b</w>"], "merges": []}})");
  EXPECT_EQ(again.idsOf(QStringLiteral("ab")), (Ids{4, 3})) << "the first merges were kept";
  EXPECT_EQ(again.idsOf(QStringLiteral("c")), (Ids{8}));

  // Only the last value of a key is checked.
  for (const char* text : {R"({"model": {"vocab": {"a": 1}, "merges": [], "vocab": []}})",
                           R"({"model": {"vocab": {"a": 1, "a": "1"}, "merges": []}})",
                           R"({"model": {"vocab": {}, "merges": []}, "model": 1})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)ClipTokenizer::fromJson(text), std::runtime_error);
  }
}

// Found by fuzzing: a vocabulary value or merge entry nested a hundred
// thousand levels deep overflowed the stack when the merge was written out
// or the value walked. Such files are refused; a file as deep as a
// tokenizer may be still reads.
TEST(ClipTokenizerTest, RefusesFilesNestedTooDeep) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  for (const std::string& text : {R"({"model": {"vocab": {"a": )" + nested(100000) + R"(}, "merges": []}})",
                                  R"({"model": {"vocab": {"a": 1}, "merges": [)" + nested(100000) + "]}}"}) {
    try {
      (void)ClipTokenizer::fromJson(text);
      ADD_FAILURE() << "parsed";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "the tokenizer file nests too deep");
    }
  }
  // The deepest file taken: 64 levels, the merge list's entry nested 61
  // deep under the root, the model and the list; one more is refused.
  const auto mergesNested = [&](std::size_t depth) {
    return R"({"model": {"vocab": {"a</w>": 1}, "merges": [)" + nested(depth) + "]}}";
  };
  EXPECT_NO_THROW((void)ClipTokenizer::fromJson(mergesNested(61)));
  EXPECT_THROW((void)ClipTokenizer::fromJson(mergesNested(62)), std::runtime_error);
}

}  // namespace
}  // namespace kelvo
