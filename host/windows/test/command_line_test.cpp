/*
 * Runs ToUtf8 over a table of wide texts and expected bytes: plain conversion, refusal of unpaired
 * surrogates, and the length limit both at and beyond 32,767 units.
 */
#include "command_line_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo::host {
namespace {

struct Utf8Case {
  // Printed on failure, to tell which row of the table it was.
  const char* name;
  std::wstring text;
  std::string expected;
};

TEST(ToUtf8, ConvertsAndRefusesInvalidText) {
  const Utf8Case cases[] = {
      {"empty", L"", ""},
      {"ascii", L"--camera=front", "--camera=front"},
      {"blank inside", L"two words", "two words"},
      {"non-ASCII", L"Zo\u00eb \u6771\u4eac", "Zo\xc3\xab \xe6\x9d\xb1\xe4\xba\xac"},
      {"surrogate pair", L"\U0001F4F7", "\xf0\x9f\x93\xb7"},
      {"unpaired high surrogate", std::wstring(L"a") + wchar_t(0xD83D) + L"b", ""},
      {"unpaired low surrogate", std::wstring(L"a") + wchar_t(0xDCF7), ""},
      {"40,000 units cut at 32,767", std::wstring(40000, L'x'), std::string(32767, 'x')},
      {"exactly 32,767 units", std::wstring(32767, L'y'), std::string(32767, 'y')},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.text.c_str()), c.expected) << c.name;
  }
  // Outside the table because a std::wstring cannot hold null.
  EXPECT_EQ(ToUtf8(nullptr), "");
}

}  // namespace
}  // namespace kelvo::host
