// The one running copy on Windows: a named mutex of the session, owned by
// the running copy for as long as it runs (Windows gives it up when the
// process ends, crashed or not), and a mark of the same name on the copy's
// top-level window, by which a later start finds that window and brings it
// forward itself (the start the user just made may take the foreground).
#pragma once

#include "running_copy.h"
#include "win32_window.h"

#include <string>

namespace kelvo::host {

// %APPDATA%, then the company and the product name of the version block:
// the folder the application keeps its files in.
std::wstring ApplicationSupportFolder();

class RunningCopy {
 public:
  explicit RunningCopy(const std::wstring& supportFolder);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // Takes the folder for this copy, or brings the window of the copy that
  // holds it forward. Touches no file. The mutex and the window's mark are
  // named from the folder's identity, however its path is spelt.
  StartClaim Claim();
  // Marks this copy's window for later starts to find.
  void MarkWindow(HWND window);

 private:
  HWND FindMarkedWindow() const;

  std::wstring name_;
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  HWND marked_ = nullptr;
};

// The folder as the file system knows it, in one case: the part of the
// path that exists resolved to its final form (long names, links
// followed), the rest joined to it, without a trailing separator, then
// case-folded, so that every spelling of one folder gives one text.
std::wstring FolderIdentity(const std::wstring& folder);

// The name of the mutex the running copy of `supportFolder` owns.
std::wstring RunningCopyMutexName(const std::wstring& supportFolder);

// Restores the window when it is minimised and puts it in the foreground.
// A window not shown yet is left alone: it comes up in front when it shows.
void BringForward(HWND window);

}  // namespace kelvo::host
