// The title bar follows "AppsUseLightTheme". Wine's DWM attribute call does
// nothing, so the test watches the call itself through the import table.
#include "import_hook.h"
#include "title_bar_theme_windows.h"
#include "win32_window.h"
#include "window_test_support.h"

#include <dwmapi.h>

#include <optional>
#include <vector>

namespace kelvo::host::testing {
namespace {

// The same key path and value name as ApplyTitleBarTheme reads; if the two differ, the cases below
// no longer steer the window.
constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kValue[] = L"AppsUseLightTheme";

struct AttributeCall {
  HWND window;
  DWORD attribute;
  BOOL value;
  DWORD size;
};
std::vector<AttributeCall> attributeCalls;

// Takes the place of DwmSetWindowAttribute and does not pass the call on. The value is read only
// when the size is that of a BOOL; otherwise -1 is kept, which equals neither TRUE nor FALSE.
HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  attributeCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1, size});
  return S_OK;
}

// Sets the user's value for the test and puts the previous state back.
class PersonalizeValue {
 public:
  PersonalizeValue() {
    // Opens the key, or creates it when it is absent, so that the setters below have a key to
    // write to.
    RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    DWORD type = 0;
    DWORD size = sizeof(saved_);
    if (RegQueryValueExW(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&saved_), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD) {
      hadValue_ = true;
    }
  }
  ~PersonalizeValue() {
    if (hadValue_) {
      SetDword(saved_);
    } else {
      Remove();
    }
    RegCloseKey(key_);
  }
  void SetDword(DWORD value) {
    RegSetValueExW(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  void SetText(const wchar_t* text) {
    // The byte count includes the terminator: L"0" makes (1 + 1) * 2 = 4 bytes, as many as a
    // DWORD, so only the type tells the two apart.
    RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
  }
  void Remove() { RegDeleteValueW(key_, kValue); }

 private:
  HKEY key_ = nullptr;
  DWORD saved_ = 0;
  // Tells a saved 0 from no saved DWORD; the destructor writes saved_ back only when this is set.
  bool hadValue_ = false;
};

using TitleBarThemeTest = StandInTest;

TEST_F(TitleBarThemeTest, FollowsTheAppsThemeAndLeavesTheDefaultWithoutAValue) {
  struct ThemeCase {
    const char* name;
    std::optional<DWORD> dword;
    const wchar_t* text;
    std::optional<BOOL> dark;  // nothing: no attribute is set
  };
  const ThemeCase cases[] = {
      {"dark apps (0)", 0u, nullptr, TRUE},
      {"light apps (1)", 1u, nullptr, FALSE},
      {"value missing", std::nullopt, nullptr, std::nullopt},
      {"value of another type", std::nullopt, L"0", std::nullopt},
  };
  PersonalizeValue value;
  // The hook must be in place before the first window, because creation itself makes the call.
  ScopedImport hook("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(&RecordDwmSetWindowAttribute));
  ASSERT_NE(hook.original(), nullptr);

  for (const ThemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a value, so nothing is left over from the case before.
    value.Remove();
    if (c.dword) value.SetDword(*c.dword);
    if (c.text) value.SetText(c.text);
    attributeCalls.clear();

    // Creation applies the theme.
    Win32Window window;
    ASSERT_TRUE(window.CreateTopLevel(L"Kelvo Norra Camera", {10, 10}, {1280, 720}));
    // Tests for an empty optional, not for FALSE: the light case holds FALSE and goes on to the
    // checks below.
    if (!c.dark) {
      EXPECT_TRUE(attributeCalls.empty());
      continue;
    }
    ASSERT_EQ(attributeCalls.size(), 1u);
    EXPECT_EQ(attributeCalls[0].window, window.GetHandle());
    EXPECT_EQ(attributeCalls[0].attribute, 20u);  // DWMWA_USE_IMMERSIVE_DARK_MODE
    EXPECT_EQ(attributeCalls[0].size, sizeof(BOOL));
    EXPECT_EQ(attributeCalls[0].value, *c.dark);
  }
}

TEST_F(TitleBarThemeTest, AColourisationChangeReadsTheValueAgain) {
  PersonalizeValue value;
  ScopedImport hook("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(&RecordDwmSetWindowAttribute));
  // Creation reads 1 and records FALSE. Writing 0 later changes nothing until the message makes
  // the window read the registry again.
  value.SetDword(1);
  attributeCalls.clear();
  Win32Window window;
  ASSERT_TRUE(window.CreateTopLevel(L"Kelvo Norra Camera", {10, 10}, {1280, 720}));

  value.SetDword(0);
  // SendMessageW runs the window procedure before it returns, so the second call is recorded
  // without pumping messages.
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
  ASSERT_EQ(attributeCalls.size(), 2u);
  EXPECT_EQ(attributeCalls[0].value, FALSE);
  EXPECT_EQ(attributeCalls[1].value, TRUE);
}

TEST_F(TitleBarThemeTest, TheRealDwmCallIsHarmless) {
  // Wine accepts the attribute and does nothing with it; on Windows the
  // title bar turns dark. Either way the window carries on.
  PersonalizeValue value;
  value.SetDword(0);
  Win32Window window;
  ASSERT_TRUE(window.CreateTopLevel(L"Kelvo Norra Camera", {10, 10}, {1280, 720}));
  // No hook is installed here. Creation has already applied the theme once; this repeats it on a
  // live window.
  ApplyTitleBarTheme(window.GetHandle());
  EXPECT_TRUE(IsWindow(window.GetHandle()));
}

}  // namespace
}  // namespace kelvo::host::testing
