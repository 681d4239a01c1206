/*
 * Ties a native top-level window to a C++ object and passes the window's messages to it.
 * CreateTopLevel hands the object to CreateWindowExW, the static procedure stores it in the user
 * data at WM_NCCREATE, and later messages go from there to HandleWindowMessage. The count of live
 * objects decides when the window class is unregistered, and a flag in the registry lets the next
 * creation register it again. EmbedChildView needs a created window; after it, WM_SIZE and
 * WM_ACTIVATE keep the child sized and focused.
 */
#include "win32_window.h"

#include "kelvo_engine.h"
#include "title_bar_theme_windows.h"
#include "window_fit.h"

namespace kelvo::host {
namespace {

constexpr wchar_t kWindowClassName[] = L"KELVO_NORRA_CAMERA_WINDOW";
constexpr int kIconResource = 101;

// Remembers whether the window class is registered. Made on first use and
// never freed.
class WindowClassRegistry {
 public:
  static WindowClassRegistry& instance() {
    static auto* registry = new WindowClassRegistry();
    return *registry;
  }

  // The class name, registering the class first when it is not registered.
  const wchar_t* GetWindowClass() {
    if (!classRegistered) {
      WNDCLASSW windowClass{};
      windowClass.style = CS_HREDRAW | CS_VREDRAW;
      windowClass.lpfnWndProc = Win32Window::StaticWindowProcedure;
      windowClass.cbClsExtra = 0;
      windowClass.cbWndExtra = 0;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      windowClass.hbrBackground = nullptr;
      windowClass.lpszMenuName = nullptr;
      windowClass.lpszClassName = kWindowClassName;
      RegisterClassW(&windowClass);
      classRegistered = true;
    }
    return kWindowClassName;
  }

  void UnregisterWindowClass() {
    UnregisterClassW(kWindowClassName, nullptr);
    classRegistered = false;
  }

 private:
  bool classRegistered = false;
};

// The cast drops the fraction toward zero: 10 at a scale of 1.25 is 12.5 and becomes 12, and -10
// becomes -12.
int Scale(int32_t value, double scale) { return static_cast<int>(value * scale); }

// Non-client scaling exists from Windows 10 version 1607 on; looked up at
// run time so the program starts on systems without it.
void EnableFullDpiSupportIfAvailable(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  FARPROC found = GetProcAddress(user32, "EnableNonClientDpiScaling");
  if (found != nullptr) {
    reinterpret_cast<EnableNonClientDpiScaling>(reinterpret_cast<void (*)()>(found))(window);
  }
  // Gives back the reference that LoadLibraryA took.
  FreeLibrary(user32);
}

}  // namespace

int32_t Win32Window::liveWindowCount = 0;

const wchar_t* Win32Window::WindowClassName() { return kWindowClassName; }

Win32Window::Win32Window() { ++liveWindowCount; }

Win32Window::~Win32Window() {
  // Must come before the release, which unregisters the class only when it finds the count at 0.
  --liveWindowCount;
  // The base's hooks run here, not the derived ones.
  ReleaseNativeWindow();
}

bool Win32Window::CreateTopLevel(const std::wstring& title, const WindowPoint& origin, const WindowSize& size) {
  ReleaseNativeWindow();

  const wchar_t* windowClass = WindowClassRegistry::instance().GetWindowClass();

  const POINT target{origin.x, origin.y};
  HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const UINT dpi = KelvoDesktopGetDpiForMonitor(monitor);
  const double scale = dpi / 96.0;

  // Within the monitor's work area: a screen as small as the window shows
  // all of it.
  WindowBox box{Scale(origin.x, scale), Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale)};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // If this fails, the scaled box is used without fitting.
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    box = FitWindowInArea(box, {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }

  // WM_NCCREATE arrives during this call and sets nativeHandle, so the object has its handle
  // before the call returns.
  HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, box.x, box.y, box.width,
                                box.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;

  ApplyTitleBarTheme(window);
  return OnWindowCreated();
}

// ShowWindow tells whether the window was visible before, so the first show answers false.
bool Win32Window::ShowNormal() { return ShowWindow(nativeHandle, SW_SHOWNORMAL) != 0; }

// DestroyWindow sends WM_DESTROY at once, and its handler calls this method again with the handle
// cleared. OnWindowDestroyed therefore runs twice on that path, and also when no window exists, so
// overrides must bear repeated calls.
void Win32Window::ReleaseNativeWindow() {
  OnWindowDestroyed();
  if (nativeHandle != nullptr) {
    DestroyWindow(nativeHandle);
    nativeHandle = nullptr;
  }
  if (liveWindowCount == 0) WindowClassRegistry::instance().UnregisterWindowClass();
}

RECT Win32Window::ClientBounds() const {
  RECT frame{};
  GetClientRect(nativeHandle, &frame);
  return frame;
}

void Win32Window::EmbedChildView(HWND child) {
  childView = child;
  SetParent(child, nativeHandle);
  // Read after the child has its new parent; MoveWindow then takes the position in the parent's
  // client coordinates.
  const RECT frame = ClientBounds();
  MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  SetFocus(child);
}

LRESULT CALLBACK Win32Window::StaticWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Windows expects this call during WM_NCCREATE, before the frame is drawn.
    EnableFullDpiSupportIfAvailable(window);
    self->nativeHandle = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->HandleWindowMessage(window, message, wparam, lparam);
  }
  // Reached by messages that come before WM_NCCREATE has stored the object, such as
  // WM_GETMINMAXINFO.
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      nativeHandle = nullptr;
      ReleaseNativeWindow();  // the handle is cleared: no second destroy
      if (quitOnDestroy) PostQuitMessage(0);
      return 0;

    case WM_SIZE: {
      const RECT frame = ClientBounds();
      if (childView != nullptr) {
        MoveWindow(childView, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      if (childView != nullptr) SetFocus(childView);
      return 0;

    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The rectangle holds edges, so width and height are differences. The flags keep the
      // window's place in the stacking order and do not activate it.
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyTitleBarTheme(window);
      return 0;

    default:
      return DefWindowProcW(nativeHandle, message, wparam, lparam);
  }
}

}  // namespace kelvo::host
