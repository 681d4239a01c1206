// The Windows loader of the inference library: a library beside the module
// is opened from there, a missing one is reported with the system's reason,
// and a library lying only in the working folder is never picked up.
#include "ort_loader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace kelvo::ort_loader {
namespace {

std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, length);
  return file.substr(0, file.find_last_of(L"\\/"));
}

TEST(OrtLoaderWindowsTest, TheRuntimeIsLookedForUnderItsWindowsName) {
  EXPECT_STREQ(libraryName(), "onnxruntime.dll");
}

TEST(OrtLoaderWindowsTest, AMissingLibraryIsReportedWithTheSystemsReason) {
  std::string error;
  EXPECT_EQ(open("kelvo_no_such_runtime.dll", error), nullptr);
  EXPECT_NE(error.find("error 126"), std::string::npos) << error;  // the module was not found
}

TEST(OrtLoaderWindowsTest, ASystemLibraryOpensAndItsExportsAreFound) {
  std::string error;
  void* system = open("kernel32.dll", error);
  ASSERT_NE(system, nullptr) << error;
  EXPECT_NE(entry(system, "GetTickCount"), nullptr);
  EXPECT_EQ(entry(system, "KelvoNoSuchExport"), nullptr);
}

TEST(OrtLoaderWindowsTest, ALibraryInTheWorkingFolderOnlyIsNotOpenedButOneBesideTheModuleIs) {
  const std::wstring folder = programFolder();
  const std::wstring made = folder + L"\\made";
  ASSERT_TRUE(SetCurrentDirectoryW(made.c_str()));
  std::string error;
  EXPECT_EQ(open("kelvo_ort_stand_in.dll", error), nullptr) << "opened from the working folder";
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

  const std::wstring beside = folder + L"\\kelvo_ort_beside.dll";
  ASSERT_TRUE(CopyFileW((made + L"\\kelvo_ort_stand_in.dll").c_str(), beside.c_str(), FALSE) ||
              GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES);
  error.clear();
  void* library = open("kelvo_ort_beside.dll", error);
  ASSERT_NE(library, nullptr) << error;
  const Entry found = entry(library, "OrtGetApiBase");
  ASSERT_NE(found, nullptr);
  using GetApiBase = const void* (*)();
  EXPECT_EQ(reinterpret_cast<GetApiBase>(found)(), nullptr);
}

}  // namespace
}  // namespace kelvo::ort_loader
