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
  // holds it forward. Touches no file.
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

// Restores the window when it is minimised and puts it in the foreground.
// A window not shown yet is left alone: it comes up in front when it shows.
void BringForward(HWND window);

}  // namespace kelvo::host
