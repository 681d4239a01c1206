// EngineWindow over the stand-in engine: the view made at the client size,
// the thirteen registrations, the embedded view, shown on the first frame
// only, messages offered to the engine first, and the engine released with
// the window.
#include "engine_window.h"
#include "window_test_support.h"

#include <algorithm>

namespace kelvo::host::testing {
namespace {

// An EngineWindow that counts how often it was shown.
class ObservedEngineWindow : public EngineWindow {
 public:
  using EngineWindow::EngineWindow;
  // Counts changes from hidden to shown, not calls to ShowWindow: showing a window that is already
  // visible sends no WM_SHOWWINDOW.
  int shows = 0;

 protected:
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    // Hiding sends the same message with wparam FALSE, so it must not count. The count comes
    // before the base call, so a message the engine claims would still be seen.
    if (message == WM_SHOWWINDOW && wparam == TRUE) ++shows;
    return EngineWindow::HandleWindowMessage(window, message, wparam, lparam);
  }
};

const std::wstring kTitle = L"Kelvo Norra Camera";
constexpr WindowPoint kOrigin{10, 10};
constexpr WindowSize kSize{1280, 720};

// The services' registrar names and libraries, in the order of registration.
const char* const kRegistrations[][2] = {
    {"kelvo.audio_playback", "kelvo_audio_playback.dll"},
    {"kelvo.camera", "kelvo_camera.dll"},
    {"kelvo.ffmpeg_runner", "kelvo_ffmpeg_runner.dll"},
    {"kelvo.file_dialogs", "kelvo_file_dialogs.dll"},
    {"kelvo.onnx_runtime", "kelvo_onnx_runtime.dll"},
    {"kelvo.secure_storage", "kelvo_secure_storage.dll"},
    {"kelvo.image_clipboard", "kelvo_image_clipboard.dll"},
    {"kelvo.audio_recorder", "kelvo_audio_recorder.dll"},
    {"kelvo.screen_brightness", "kelvo_screen_brightness.dll"},
    {"kelvo.share", "kelvo_share.dll"},
    {"kelvo.link_opener", "kelvo_link_opener.dll"},
    {"kelvo.video_player", "kelvo_video_player.dll"},
    {"kelvo.zstd", "kelvo_zstd.dll"},
};

// Looks at direct children only and gives null when there is no view.
HWND ViewOf(HWND window) { return FindWindowExW(window, nullptr, L"KelvoStandInView", nullptr); }

// Gives the index of the first line that starts with the prefix, or lines.size() when there is
// none. A missing line on the left of EXPECT_LT therefore fails the check, as no index is greater.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  auto found = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  return static_cast<size_t>(found - lines.begin());
}

using EngineWindowTest = StandInTest;

TEST_F(EngineWindowTest, StartsTheEngineWithTheProjectAtTheClientSize) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  // The expected size is read from the real window and not taken from kSize, so the test assumes
  // nothing about the frame or scaling.
  const RECT client = window.ClientBounds();
  EXPECT_EQ(JournalLines("engine-create"),
            std::vector<std::string>{
                "engine-create assets=data\\assets icu=data\\icudtl.dat library=data\\app.so entry=(null) argc=0 "
                "argv=null"});
  ASSERT_EQ(JournalLines("view-create").size(), 1u);
  // A client area starts at 0,0, so right and bottom are its width and height. The space at the
  // end closes the height: a view 7200 high must not pass for one 720 high.
  EXPECT_EQ(JournalLines("view-create")[0].rfind("view-create " + std::to_string(client.right) + "x" +
                                                     std::to_string(client.bottom) + " ",
                                                 0),
            0u);
}

TEST_F(EngineWindowTest, RegistersTheThirteenServicesInOrderOnceEach) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  // Lets the requested frame arrive, so that a registration repeated by it would show up in the
  // journal.
  PumpMessages();

  // Each service is expected to ask for its registrar and publish from its own library before the
  // next one starts, which makes 26 lines for 13 services. Comparing whole lists catches a wrong
  // order, a gap and a duplicate alike.
  std::vector<std::string> expected;
  for (const auto& registration : kRegistrations) {
    expected.push_back(std::string("registrar ") + registration[0]);
    expected.push_back(std::string("publish ") + registration[0] + " from " + registration[1]);
  }
  std::vector<std::string> registrations;
  for (const std::string& line : Journal()) {
    if (line.rfind("registrar ", 0) == 0 || line.rfind("publish ", 0) == 0) registrations.push_back(line);
  }
  EXPECT_EQ(registrations, expected);

  // After the view is made and before the first frame is asked for.
  const std::vector<std::string> lines = Journal();
  // The first registrar line and the last publish line stand for the whole run of registrations,
  // whose inner order is checked above.
  EXPECT_LT(IndexOf(lines, "view-create"), IndexOf(lines, "registrar "));
  EXPECT_LT(IndexOf(lines, "publish kelvo.zstd"), IndexOf(lines, "next-frame-set"));
  // The callback has to be in place before the redraw is forced, or the frame could be drawn with
  // nobody told to show the window.
  EXPECT_LT(IndexOf(lines, "next-frame-set"), IndexOf(lines, "force-redraw"));
}

TEST_F(EngineWindowTest, EmbedsTheViewAsTheOnlyChildFillingTheClientArea) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  HWND view = ViewOf(window.GetHandle());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetParent(view), window.GetHandle());
  EXPECT_EQ(ChildBounds(view), window.ClientBounds());
  // No sibling after or before it in the z-order, so the view is the only child.
  EXPECT_EQ(GetWindow(view, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(view, GW_HWNDPREV), nullptr);

  // The resize reaches the window procedure before SetWindowPos returns, so the view's new bounds
  // can be checked without pumping messages. SWP_NOMOVE makes the 0, 0 position count for nothing.
  SetWindowPos(window.GetHandle(), nullptr, 0, 0, 800, 500, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  EXPECT_EQ(ChildBounds(view), window.ClientBounds());
}

TEST_F(EngineWindowTest, StaysHiddenUntilTheFirstFrameAndIsShownOnce) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  // Checked before messages are pumped, while the frame asked for during creation is still to
  // come.
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  EXPECT_EQ(window.shows, 0);

  PumpMessages();  // the frame the host asked for
  EXPECT_EQ(JournalLines("frame-callback").size(), 1u);
  EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
  EXPECT_FALSE(IsIconic(window.GetHandle()));
  EXPECT_FALSE(IsZoomed(window.GetHandle()));
  EXPECT_EQ(window.shows, 1);

  // Later frames show nothing again, even once the window was hidden.
  ShowWindow(window.GetHandle(), SW_HIDE);
  // The window was hidden first so that a second show would really change its state; on a visible
  // window it would leave the count at 1 and go unnoticed.
  KelvoStandInDrawFrame();
  KelvoStandInDrawFrame();
  PumpMessages();
  // The journal is matched by the start of the line, so "frame" takes in the "frame-callback" line
  // too.
  EXPECT_EQ(JournalLines("frame").size(), 4u);  // three frames and one callback
  EXPECT_EQ(JournalLines("frame-callback").size(), 1u);
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  EXPECT_EQ(window.shows, 1);
}

TEST_F(EngineWindowTest, AViewThatCannotBeMadeFailsCreationWithoutRegisteringOrShowing) {
  // Has to come before CreateTopLevel, which is where the view is made.
  KelvoStandInFailViewCreation(1);
  ObservedEngineWindow window(TestProject());
  EXPECT_FALSE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  // Gives a late show or frame the chance to happen before the checks that there was none.
  PumpMessages();
  EXPECT_EQ(JournalLines("view-fail").size(), 1u);
  EXPECT_TRUE(JournalLines("registrar").empty());
  EXPECT_TRUE(JournalLines("next-frame-set").empty());
  // Holds whether or not the failed creation left a handle, because IsWindowVisible answers FALSE
  // for null.
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  EXPECT_EQ(window.shows, 0);
}

TEST_F(EngineWindowTest, OffersMessagesToTheEngineFirst) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  HWND view = ViewOf(window.GetHandle());
  ASSERT_NE(view, nullptr);

  // Unclaimed: offered, then the base handles it.
  const int offered = KelvoStandInOfferedCount(WM_SIZE);
  // Moves the view out of place so that a layout by the base can be told from no layout. The
  // child's own WM_SIZE goes to the child, so the parent's offered count is not disturbed.
  MoveWindow(view, 3, 3, 30, 30, FALSE);
  // The message carries a size of 0 by 0, yet the view must fill the client area afterwards: the
  // layout goes by the window's real bounds, not by lparam.
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SIZE, SIZE_RESTORED, 0), 0);
  EXPECT_EQ(KelvoStandInOfferedCount(WM_SIZE), offered + 1);
  EXPECT_EQ(ChildBounds(view), window.ClientBounds());

  // Claimed: the engine's answer, and the base never sees it.
  KelvoStandInClaimMessage(WM_SIZE, 42);
  MoveWindow(view, 3, 3, 30, 30, FALSE);
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_SIZE, SIZE_RESTORED, 0), 42);
  // Still where MoveWindow put it, with right and bottom at 3 + 30 = 33, so the base's layout did
  // not run.
  EXPECT_EQ(ChildBounds(view), (RECT{3, 3, 33, 33}));

  // The host's own font handling comes after the engine's offer as well, so a claimed font change
  // must leave no reload in the journal.
  KelvoStandInClaimMessage(WM_FONTCHANGE, 7);
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 7);
  EXPECT_TRUE(JournalLines("reload-fonts").empty());
}

TEST_F(EngineWindowTest, AFontChangeReloadsTheEnginesFonts) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
  EXPECT_EQ(JournalLines("reload-fonts").size(), 1u);
}

TEST_F(EngineWindowTest, ActivationFocusesTheView) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  PumpMessages();
  HWND view = ViewOf(window.GetHandle());
  // Puts the focus on the outer window first, so that the view can only have it afterwards through
  // the handling of WM_ACTIVATE.
  SetFocus(window.GetHandle());
  SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), view);
}

TEST_F(EngineWindowTest, TheWindowsDestructionReleasesTheEngineBeforeTheObjectGoes) {
  ObservedEngineWindow window(TestProject());
  ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  PumpMessages();
  // Kept from before the close, since the view cannot be looked up through a destroyed parent.
  HWND view = ViewOf(window.GetHandle());
  // Sent, not posted, so the window is destroyed by the time the call returns, while the C++
  // object is still alive for the checks below.
  SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(JournalLines("view-destroy").size(), 1u);
  EXPECT_FALSE(IsWindow(view));
}

TEST_F(EngineWindowTest, DestroyingTheObjectReleasesTheEngineOnce) {
  {
    // The inner scope runs the destructor before the journal is read. No messages are pumped, so
    // this also covers an object that goes before its first frame.
    ObservedEngineWindow window(TestProject());
    ASSERT_TRUE(window.CreateTopLevel(kTitle, kOrigin, kSize));
  }
  EXPECT_EQ(JournalLines("view-destroy").size(), 1u);
  EXPECT_EQ(Win32Window::LiveWindowCount(), 0);
}

}  // namespace
}  // namespace kelvo::host::testing
