// The whole host program (its entry, resources and message loop) run as a
// process against the stand-in engine, which writes its journal to a file.
#include "program_runner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::host::testing {
namespace {

TEST(Program, PassesItsArgumentsAsUtf8WithoutTheProgramPath) {
  struct ArgumentCase {
    const char* name;
    std::wstring commandLine;
    std::vector<std::string> expected;
  };
  // The expected values are raw UTF-8 bytes, so U+00EB must arrive as c3 ab. An argument that has
  // no valid UTF-8 form must arrive as an empty string, not vanish: the last case still counts
  // three arguments, and "after" keeps its place.
  const ArgumentCase cases[] = {
      {"no arguments", L"", {}},
      {"quoted argument with a blank", L"\"two words\" plain", {"two words", "plain"}},
      {"non-ASCII", L"Zo\u00eb \u6771\u4eac", {"Zo\xc3\xab", "\xe6\x9d\xb1\xe4\xba\xac"}},
      {"unpaired surrogate", std::wstring(L"before a") + wchar_t(0xD800) + L"b after", {"before", "", "after"}},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunInTestFolder(kHostProgram, {c.commandLine});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.arguments, c.expected);
    bool counted = false;
    for (const std::string& line : run.journal) {
      // The text after the number makes it match whole: " argc=1 argv=" is not found in a line
      // that says argc=11. With no arguments the array itself must be null, not merely empty.
      if (line.find(" argc=" + std::to_string(c.expected.size()) + " argv=" + (c.expected.empty() ? "null" : "set")) !=
          std::string::npos) {
        counted = true;
      }
    }
    EXPECT_TRUE(counted);
  }
}

TEST(Program, ANormalCloseEndsWithZeroAfterTheEngineIsReleased) {
  const ProgramRun run = RunInTestFolder(kHostProgram, {});
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<std::string> steps;
  for (const std::string& line : run.journal) {
    // rfind with position 0 tests for a prefix. It drops the details after the name, such as the
    // view's size, which this test does not fix.
    if (line.rfind("engine-create", 0) == 0) steps.push_back("engine-create");
    if (line.rfind("view-create", 0) == 0) steps.push_back("view-create");
    if (line == "frame-callback" || line == "view-destroy") steps.push_back(line);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"engine-create", "view-create", "frame-callback", "view-destroy"}));
  EXPECT_TRUE(run.Has("engine-create assets=data\\assets icu=data\\icudtl.dat library=data\\app.so entry=(null) "
                       "argc=0 argv=null"));
  // The engine starts inside the single-threaded COM apartment the entry
  // entered, and the window class took its icon from the resources.
  EXPECT_TRUE(run.Has("apartment single-threaded"));
  EXPECT_TRUE(run.Has("window-icon yes"));
}

TEST(Program, TheManifestMakesTheProgramPerMonitorDpiAware) {
  // Wine knows no per-monitor-v2 context: it gives a program whose manifest
  // asks for one plain per-monitor awareness (2). Windows 10 and 11 give
  // per-monitor awareness through the v2 context; that part only Windows
  // can show.
  const ProgramRun run = RunInTestFolder(kHostProgram, {});
  std::string awareness;
  for (const std::string& line : run.journal) {
    // The view's size stands before the awareness, so the text is cut from the marker on:
    // "view-create 800x600 dpi-awareness 2 v2" leaves "dpi-awareness 2 v2".
    const size_t at = line.find("dpi-awareness ");
    if (line.rfind("view-create", 0) == 0 && at != std::string::npos) awareness = line.substr(at);
  }
  // A prefix is enough, so both "2" and "2 v2" pass. Without a view-create line the string stays
  // empty and the check fails.
  EXPECT_EQ(awareness.rfind("dpi-awareness 2", 0), 0u) << awareness;
}

TEST(Program, AViewThatCannotBeMadeEndsWithOneAndShowsNothing) {
  const ProgramRun run = RunInTestFolder(kHostProgram, {.failView = true});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_TRUE(run.Has("view-fail"));
  EXPECT_FALSE(run.Has("next-frame-set"));
  EXPECT_FALSE(run.Has("frame-callback"));
}

// The program's resources, read from the file as Windows reads them.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    program = TestFolder() + kHostProgram;
    // These flags map the file for reading resources without running its code or loading the
    // libraries it imports.
    module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after the assertion in SetUp has failed, when module is still null.
    if (module) FreeLibrary(module);
  }
  // Returns a copy of the resource's bytes, cut by its size because resources carry no terminator.
  // A missing resource gives an empty string, which the callers' size and search checks then
  // report.
  std::string Resource(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  }
  std::wstring program;
  HMODULE module = nullptr;
};

#pragma pack(push, 2)
// The layout must match the bytes in the file. With 2-byte packing an entry takes 14 bytes (bytes
// at offset 8, id at 12); default alignment would pad it to 16.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitsPerPixel;
  DWORD bytes;
  WORD id;
};
// The header's 6 bytes and one entry make 20. Without the packing the entry would start at offset
// 8 instead of 6.
struct GroupIconHeader {
  WORD reserved, type, count;
  GroupIconEntry entries[1];
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroup101HoldsOne256PixelPngOf32Bits) {
  const std::string group = Resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  // Equal size means room for exactly one entry, and makes the cast below stay within the data.
  ASSERT_EQ(group.size(), sizeof(GroupIconHeader));
  const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
  EXPECT_EQ(header->type, 1);
  ASSERT_EQ(header->count, 1);
  const GroupIconEntry& entry = header->entries[0];
  // The field is one byte wide and cannot hold 256, so the icon format writes 0 for it.
  EXPECT_EQ(entry.width, 0);  // 256
  EXPECT_EQ(entry.height, 0);
  EXPECT_EQ(entry.bitsPerPixel, 32);

  // The group only describes the image; the pixels are in a separate RT_ICON resource that the
  // entry names by id.
  const std::string image = Resource(MAKEINTRESOURCEW(entry.id), RT_ICON);
  ASSERT_EQ(image.size(), entry.bytes);
  // The PNG signature (8 bytes) and the whole IHDR chunk (25) come to 33, so the fixed offsets
  // read below, up to 25, are within the image.
  ASSERT_GT(image.size(), 33u);
  EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  // PNG stores numbers with the high byte first: 00 00 01 00 gives 256. The cast to uint8_t comes
  // first because a signed char of 0x80 or more would otherwise spread its sign over the upper
  // bits.
  auto bigEndian = [&](size_t at) {
    return (uint32_t(uint8_t(image[at])) << 24) | (uint32_t(uint8_t(image[at + 1])) << 16) |
           (uint32_t(uint8_t(image[at + 2])) << 8) | uint32_t(uint8_t(image[at + 3]));
  };
  EXPECT_EQ(bigEndian(16), 256u);
  EXPECT_EQ(bigEndian(20), 256u);
  EXPECT_EQ(image[24], 8);  // bits per channel
  EXPECT_EQ(image[25], 6);  // RGBA: 32 bits per pixel

  EXPECT_NE(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 256, 256, 0), nullptr);
}

TEST_F(ProgramResources, TheManifestAsksForTheInvokersRightsPerMonitorV2AndWindows10) {
  // Windows takes a program's own manifest from resource id 1. The searches below match exact
  // text, so a change of spacing or attribute order in the manifest fails them too.
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
  // The surrounding > and < require PerMonitorV2 to be the only value; a list with a fallback
  // after it would not match.
  EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

TEST_F(ProgramResources, TheVersionBlockNamesTheCompanyAndProduct) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  // VerQueryValueW returns pointers into this buffer, so it must outlive fixed, translation and
  // value, and none of them is freed.
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);  // .0.1
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // One translation is two WORDs, language and code page, hence 4 bytes.
  ASSERT_EQ(length, 4u);  // the only translation
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04E4);

  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"CompanyName", L"Kelvo Norra"},
      {L"FileDescription", L"Kelvo Norra Camera"},
      {L"FileVersion", L"0.1.0+1"},
      {L"InternalName", L"kelvo_norra_camera"},
      {L"OriginalFilename", L"kelvo_norra_camera.exe"},
      {L"ProductName", L"Kelvo Norra Camera"},
      {L"ProductVersion", L"0.1.0+1"},
  };
  for (const auto& [key, expected] : strings) {
    // The middle part is the translation checked above, 0x0409 and 0x04E4, written as eight hex
    // digits; the strings are found only under that name.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + key;
    wchar_t* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) << key;
    EXPECT_STREQ(value, expected);
  }
}

}  // namespace
}  // namespace kelvo::host::testing
