// Win32Window on its own: creation at the monitor's scale, the window
// procedure's routing, the message table and the class registry.
#include "import_hook.h"
#include "win32_window.h"
#include "window_fit.h"
#include "window_test_support.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvo::host::testing {
namespace {

// The arguments of one CreateWindowExW call. The strings are copied, so they can be compared after
// the call has returned.
struct CreateCall {
  DWORD exStyle;
  std::wstring className;
  std::wstring title;
  DWORD style;
  int x, y, width, height;
  HWND parent;
  void* parameter;
};
std::vector<CreateCall> createCalls;
// Where the recorder sends its calls. It must be set before the hook is installed, or a recorded
// call would go through a null pointer.
decltype(&CreateWindowExW) realCreateWindowExW = nullptr;

HWND WINAPI RecordCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                  LPVOID parameter) {
  // Windows also accepts a class atom here, a number up to 0xFFFF in place of a pointer. Building
  // a string from it would read an invalid address.
  const bool atom = reinterpret_cast<uintptr_t>(className) <= 0xFFFF;
  createCalls.push_back({exStyle, atom ? L"(atom)" : className, title ? title : L"", style, x, y, width, height,
                         parent, parameter});
  // The arguments go on unchanged, so a real window is created and WM_NCCREATE still receives the
  // object pointer.
  return realCreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu, instance,
                             parameter);
}

// A Win32Window that keeps the messages its handler sees.
class RecordingWindow : public Win32Window {
 public:
  std::vector<UINT> messages;
  // What OnWindowCreated answers, and so what CreateTopLevel returns once the native window
  // exists.
  bool createdAnswer = true;
  int createdCalls = 0;
  // Counts calls of the hook, not destroyed windows. CreateTopLevel releases before it creates, so
  // this is already 1 after the first creation.
  int destroyedCalls = 0;

 protected:
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    // Recorded before the base handles it, so messages sent from within the handling come later in
    // the list.
    messages.push_back(message);
    return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
  }
  bool OnWindowCreated() override {
    ++createdCalls;
    return createdAnswer;
  }
  void OnWindowDestroyed() override { ++destroyedCalls; }
};

// Asks Windows itself and not the registry's flag, with the module handle that the class is
// registered under.
bool ClassRegistered() {
  WNDCLASSW found{};
  return GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::WindowClassName(), &found) != 0;
}

const std::wstring kTitle = L"Kelvo Norra Camera";
constexpr WindowPoint kOrigin{10, 10};
constexpr WindowSize kSize{1280, 720};

using CreateTopLevelTest = StandInTest;

// `asked` as the window gets it on the monitor under the origin: fitted
// into its work area.
WindowBox FittedOnMonitor(const WindowBox& asked) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Without monitor information the box stays as asked, which is also what CreateTopLevel does.
  if (!GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), &info)) return asked;
  const RECT& work = info.rcWork;
  return FitWindowInArea(asked, {work.left, work.top, work.right - work.left, work.bottom - work.top});
}

// The cases choose origins with a fraction: at 120 DPI the scale is 1.25, so 10 becomes 12.5 and
// then 12, while 1280 x 720 becomes 1600 x 900. At 168 DPI the scale is 1.75, and 17.5 becomes 17.
TEST_F(CreateTopLevelTest, ScalesByTheNearestMonitorsDpiTruncatingTowardZero) {
  struct DpiCase {
    unsigned int dpi;
    int x, y, width, height;
  };
  const DpiCase cases[] = {
      {96, 10, 10, 1280, 720},
      {120, 12, 12, 1600, 900},
      {144, 15, 15, 1920, 1080},
      {168, 17, 17, 2240, 1260},
  };
  // The address is taken before the import table is changed. Taken afterwards it could be the
  // recorder's own address, and the recorder would call itself without end.
  realCreateWindowExW = &CreateWindowExW;
  ScopedImport hook("user32.dll", "CreateWindowExW", reinterpret_cast<void*>(&RecordCreateWindowExW));
  ASSERT_NE(hook.original(), nullptr);
  realCreateWindowExW = reinterpret_cast<decltype(&CreateWindowExW)>(hook.original());

  for (const DpiCase& c : cases) {
    SCOPED_TRACE(c.dpi);
    createCalls.clear();
    // CreateTopLevel asks for the DPI while it creates the window, so the value has to be set
    // first.
    KelvoStandInSetMonitorDpi(c.dpi);
    Win32Window window;
    ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));

    EXPECT_EQ(KelvoStandInLastDpiMonitor(), MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
    ASSERT_EQ(createCalls.size(), 1u);
    const CreateCall& call = createCalls.front();
    // Scaled, then fitted into the work area (wine's null display is 1024 x 768).
    EXPECT_EQ((WindowBox{call.x, call.y, call.width, call.height}),
              FittedOnMonitor({c.x, c.y, c.width, c.height}));
    EXPECT_EQ(call.exStyle, 0u);
    EXPECT_EQ(call.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));  // not visible
    EXPECT_EQ(call.className, Win32Window::WindowClassName());
    EXPECT_EQ(call.title, kTitle);
    EXPECT_EQ(call.parent, nullptr);
    // The creation parameter carries the object; StaticWindowProcedure takes it from there at
    // WM_NCCREATE.
    EXPECT_EQ(call.parameter, &window);

    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    wchar_t title[64] = {};
    GetWindowTextW(window.GetHandle(), title, 64);
    EXPECT_EQ(std::wstring(title), kTitle);
  }
}

TEST_F(CreateTopLevelTest, TheWindowHasTheRequestedOuterSizeAndOrigin) {
  // What the window really gets at 96 DPI: fitted into the work area, and,
  // as Windows does, wine holds a new window within the largest tracking
  // size; on its null display (1024 x 768) both are narrower than 1280.
  Win32Window window;
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  const int widest = GetSystemMetrics(SM_CXMAXTRACK);
  const int tallest = GetSystemMetrics(SM_CYMAXTRACK);
  const WindowBox fitted = FittedOnMonitor({10, 10, 1280, 720});
  // The tracking limit is applied to the fitted box, not the requested one: the width is the
  // smaller of fitted.width and widest, and the right edge is the origin plus that width.
  EXPECT_EQ(WindowBounds(window.GetHandle()),
            (RECT{fitted.x, fitted.y, fitted.x + std::min(fitted.width, widest),
                  fitted.y + std::min(fitted.height, tallest)}));
  const RECT client = window.ClientBounds();
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_LT(client.right, std::min(1280, widest));  // the frame and title bar are inside the outer size
  EXPECT_LT(client.bottom, std::min(720, tallest));
}

// The pointer in the user data is what links the native window to its object.
// StaticWindowProcedure reads it for each message after WM_NCCREATE.
TEST_F(CreateTopLevelTest, TheObjectIsTheWindowsUserDataAndSeesEveryLaterMessage) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  EXPECT_EQ(GetWindowLongPtrW(window.GetHandle(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));
  EXPECT_EQ(window.createdCalls, 1);
  // WM_NCCREATE itself is answered by the window procedure; WM_CREATE
  // follows it and reaches the object.
  EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), WM_NCCREATE), 0);
  EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(), WM_CREATE), 1);
}

TEST_F(CreateTopLevelTest, AMessageBeforeCreationGoesToTheDefaultProcedure) {
  // A window whose user data holds no object: the class's procedure must
  // answer as DefWindowProcW does.
  HWND plain = CreateWindowExW(0, L"STATIC", L"before", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  // A precondition: with 0 in the user data the procedure finds no object and takes its last
  // branch, to DefWindowProcW.
  ASSERT_EQ(GetWindowLongPtrW(plain, GWLP_USERDATA), 0);
  const wchar_t text[] = L"set by the default procedure";
  EXPECT_EQ(Win32Window::StaticWindowProcedure(plain, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), TRUE);
  wchar_t read[64] = {};
  // WM_GETTEXT answers the number of characters copied without the terminator, hence the plain
  // wcslen.
  EXPECT_EQ(Win32Window::StaticWindowProcedure(plain, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(read)),
            static_cast<LRESULT>(wcslen(text)));
  EXPECT_STREQ(read, text);
  DestroyWindow(plain);
}

// The hook runs after CreateWindowExW has succeeded, so a false answer does not undo the native
// window; the object still owns it.
TEST_F(CreateTopLevelTest, FailureOfTheCreatedHookAnswersFalseAndLeavesTheWindowHidden) {
  RecordingWindow window;
  window.createdAnswer = false;
  EXPECT_FALSE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  ASSERT_NE(window.GetHandle(), nullptr);  // it exists until the object goes
  // Handles what is still queued, so that a show arriving late through a message would be noticed.
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
}

// CreateTopLevel releases the old window first. The object is still counted, so the class stays
// registered between the two windows.
TEST_F(CreateTopLevelTest, ASecondCreationReplacesTheFirstWindow) {
  RecordingWindow window;
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  HWND first = window.GetHandle();
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(window.GetHandle()));
  EXPECT_NE(window.GetHandle(), first);
}

TEST_F(CreateTopLevelTest, TheClassLivesWhileAnyObjectDoes) {
  // Holds only if no object from an earlier test is still alive, as the count is shared by the
  // whole process.
  ASSERT_EQ(Win32Window::LiveWindowCount(), 0);
  EXPECT_FALSE(ClassRegistered());
  auto first = std::make_unique<Win32Window>();
  auto second = std::make_unique<Win32Window>();
  // Objects are counted, not native windows: both count before either has created one.
  EXPECT_EQ(Win32Window::LiveWindowCount(), 2);
  ASSERT_TRUE(first->CreateTopLevel(kTitle, kOrigin, kSize));
  ASSERT_TRUE(second->CreateTopLevel(kTitle, kOrigin, kSize));
  EXPECT_TRUE(ClassRegistered());

  HWND firstHandle = first->GetHandle();
  first.reset();
  EXPECT_FALSE(IsWindow(firstHandle));
  EXPECT_EQ(Win32Window::LiveWindowCount(), 1);
  EXPECT_TRUE(ClassRegistered());

  // The close command destroys the window; the class stays while the
  // object lives.
  SendMessageW(second->GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(second->GetHandle(), nullptr);
  EXPECT_TRUE(ClassRegistered());

  // There is no native window left to destroy, yet the destructor still brings the count to 0 and
  // unregisters the class.
  second.reset();
  EXPECT_EQ(Win32Window::LiveWindowCount(), 0);
  EXPECT_FALSE(ClassRegistered());

  // And it comes back for the next window.
  Win32Window third;
  // Unregistering cleared the registry's flag, so this creation registers the class again.
  ASSERT_TRUE(third.CreateTopLevel(kTitle, kOrigin, kSize));
  EXPECT_TRUE(ClassRegistered());
}

// Gives each test a created but hidden window and a separate child. A failed assertion in SetUp
// keeps the test body from running.
class Win32WindowMessagesTest : public StandInTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
    // WS_CHILD needs a parent at creation. HWND_MESSAGE serves until EmbedChildView moves the
    // child into the window under test.
    child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
  }

  RecordingWindow window;
  HWND child = nullptr;
};

TEST_F(Win32WindowMessagesTest, TheEmbeddedChildFillsTheClientAreaAndFollowsResizes) {
  window.EmbedChildView(child);
  EXPECT_EQ(GetParent(child), window.GetHandle());
  EXPECT_EQ(ChildBounds(child), window.ClientBounds());

  // The outer width becomes 900 and the frame takes its part, so the client area is narrower. The
  // resize sends WM_SIZE, which moves the child.
  SetWindowPos(window.GetHandle(), nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  const RECT client = window.ClientBounds();
  EXPECT_LT(client.right, 900);
  EXPECT_EQ(ChildBounds(child), client);

  // WM_SIZE itself re-reads the client rectangle.
  MoveWindow(child, 5, 5, 20, 20, FALSE);
  // The size in lparam is 0 here, so the child can only get its right bounds if the handler asks
  // for the client rectangle.
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SIZE, SIZE_RESTORED, 0), 0);
  EXPECT_EQ(ChildBounds(child), client);
}

TEST_F(Win32WindowMessagesTest, ActivationGivesTheChildTheKeyboardFocus) {
  window.EmbedChildView(child);
  window.ShowNormal();
  // EmbedChildView has already focused the child. The focus is moved away first, or the last check
  // would pass without WM_ACTIVATE doing anything.
  SetFocus(window.GetHandle());
  ASSERT_NE(GetFocus(), child);
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(GetFocus(), child);
}

TEST_F(Win32WindowMessagesTest, ADpiChangeMovesTheWindowToTheSuggestedRectangle) {
  // Left, top, right and bottom: the window should end up 900 - 100 = 800 wide and 650 - 50 = 600
  // high.
  RECT suggested{100, 50, 900, 650};
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                         reinterpret_cast<LPARAM>(&suggested)),
            0);
  EXPECT_EQ(WindowBounds(window.GetHandle()), suggested);
}

TEST_F(Win32WindowMessagesTest, DestructionReleasesAndPostsQuitOnlyWhenAsked) {
  // Creation has already called the hook, so only the difference counts. Destroying the window
  // directly adds exactly one call, from the WM_DESTROY handling.
  const int destroyedBefore = window.destroyedCalls;
  DestroyWindow(window.GetHandle());
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(window.destroyedCalls, destroyedBefore + 1);
  MSG message;
  // The filter looks for WM_QUIT alone and leaves other waiting messages in the queue.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  window.SetQuitOnDestroy(true);
  SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.GetHandle(), nullptr);
  // PM_REMOVE also takes the quit message off the thread's queue, so it does not reach a later
  // test.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(Win32WindowMessagesTest, OtherMessagesGetTheDefaultAnswer) {
  const wchar_t text[] = L"renamed";
  // WM_SETTEXT has no case in HandleWindowMessage; DefWindowProcW stores the title and answers
  // TRUE.
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), TRUE);
  wchar_t read[32] = {};
  GetWindowTextW(window.GetHandle(), read, 32);
  EXPECT_STREQ(read, text);
}

}  // namespace
}  // namespace kelvo::host::testing
