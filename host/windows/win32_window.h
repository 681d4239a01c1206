// Win32Window: the base of a top-level Windows window that shows one child
// window (the engine's view) filling its client area. It registers its
// window class on first use and unregisters it when the last instance goes,
// creates the window hidden at the scale of the monitor it appears on,
// routes every message to a virtual handler, keeps the child sized and
// focused, follows DPI changes and gives the title bar the user's theme.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>

namespace kelvo::host {

struct WindowPoint {
  int32_t x = 0, y = 0;
};
struct WindowSize {
  int32_t width = 0, height = 0;
};

class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window hidden, `origin` and `size` (outer size) being in
  // 96-DPI units scaled by the DPI of the monitor nearest to `origin`, then
  // fitted into that monitor's work area. A second creation replaces the
  // first window.
  bool CreateTopLevel(const std::wstring& title, const WindowPoint& origin, const WindowSize& size);
  bool ShowNormal();
  void ReleaseNativeWindow();
  RECT ClientBounds() const;
  void EmbedChildView(HWND child);
  void SetQuitOnDestroy(bool quit) { quitOnDestroy = quit; }
  HWND GetHandle() const { return nativeHandle; }

  // The window class's procedure.
  static LRESULT CALLBACK StaticWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // How many objects are alive, and the fixed name of the window class.
  static int32_t LiveWindowCount() { return liveWindowCount; }
  static const wchar_t* WindowClassName();

 protected:
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Called once the native window exists; the base answers true.
  virtual bool OnWindowCreated() { return true; }
  // Called when the native window is being released; the base does nothing.
  virtual void OnWindowDestroyed() {}

 private:
  bool quitOnDestroy = false;
  HWND nativeHandle = nullptr;
  HWND childView = nullptr;

  static int32_t liveWindowCount;
};

}  // namespace kelvo::host
