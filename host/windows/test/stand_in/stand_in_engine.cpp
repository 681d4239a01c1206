// The stand-in engine: the engine's C interface over a plain child window.
// Frames are posted messages to that window, so the next-frame callback runs
// on the UI thread once the message loop turns, as with the real engine.
#include "kelvo_engine_plugin.h"
#include "stand_in_engine_control.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Implements the engine's C interface without drawing anything: calls from the host leave lines in
// a journal, and engines, registrars and view controllers are plain objects behind the opaque
// references. An engine passes into the controller when the view is made and is deleted with it. A
// frame is a message posted to the view window; viewProcedure hands it to drawFrame, which runs
// the waiting next-frame callback. One Settings object, filled from the environment or through the
// KelvoStandIn functions, holds the journal, the chosen answers and the live controller that
// drawing and publishing rely on.
struct KelvoRegistrar_ {
  std::string name;
  void* object = nullptr;
  void (*destroy)(void*) = nullptr;
};

// Owns its registrars by name. registrationOrder holds borrowed pointers into that map, in the
// order of publishing, so that releaseServices can go through them backwards.
struct KelvoEngine_ {
  std::map<std::string, std::unique_ptr<KelvoRegistrar_>> registrars;
  std::vector<KelvoRegistrar_*> registrationOrder;
  KelvoNextFrameCallback nextFrame = nullptr;
  void* nextFrameData = nullptr;
};

// Owns the engine from the view's creation on. The same object also serves as the KelvoViewRef
// given to the host.
struct KelvoViewController_ {
  std::unique_ptr<KelvoEngine_> engine;
  HWND view = nullptr;
};

namespace {

constexpr wchar_t kViewClass[] = L"KelvoStandInView";
constexpr UINT kFrameMessage = WM_APP + 1;

// The process-wide state behind all the functions below. claimed maps a message to the answer the
// engine gives for it; offered counts the messages the host passed on; frames counts those drawn
// since the live controller was made.
struct Settings {
  unsigned int dpi = 96;
  void* lastDpiMonitor = nullptr;
  bool failView = false;
  bool closeOnFrame = false;
  std::map<unsigned int, KelvoMessageResult> claimed;
  std::map<unsigned int, int> offered;
  std::vector<std::string> journal;
  KelvoViewController_* liveController = nullptr;
  int frames = 0;
};

bool environmentIs(const char* name, const char* value) {
  const char* found = std::getenv(name);
  return found != nullptr && std::string(found) == value;
}

// Reads the environment once, at the first call; later changes to those variables have no effect
// here. The object is never deleted, so calls made while the process shuts down still find it.
Settings& settings() {
  static Settings* state = [] {
    auto* made = new Settings();
    made->failView = environmentIs("KELVO_STAND_IN_FAIL_VIEW", "1");
    made->closeOnFrame = environmentIs("KELVO_STAND_IN_CLOSE_ON_FRAME", "1");
    if (const char* dpi = std::getenv("KELVO_STAND_IN_DPI")) made->dpi = static_cast<unsigned int>(std::atoi(dpi));
    return made;
  }();
  return *state;
}

// Opens, appends and closes the file for each line, so the lines written so far survive a process
// that is killed. Binary mode keeps the line end a single \n.
void record(const std::string& line) {
  settings().journal.push_back(line);
  if (const char* path = std::getenv("KELVO_STAND_IN_JOURNAL")) {
    if (FILE* file = std::fopen(path, "ab")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }
}

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  // With length -1 the size includes the terminator: "ab" gives 3, and the string is made 2 long.
  // The second call writes its zero onto the string's own terminator. A size of 0 is a failed
  // conversion and 1 an empty text; both give an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// Gives the file name, without its folder, of the library or program that contains the address.
// The reference count is left unchanged, so there is no handle to release.
std::string moduleNameOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return "?";
  }
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c; ++c) {
    if (*c == L'\\' || *c == L'/') name = c + 1;
  }
  return utf8(name);
}

// The DPI awareness of the calling thread (what the manifest gave the
// process): the DPI_AWARENESS number, then " v2" for the per-monitor-v2
// context.
std::string dpiAwareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using GetContext = HANDLE(WINAPI*)();
  using GetAwareness = int(WINAPI*)(HANDLE);
  using AreEqual = BOOL(WINAPI*)(HANDLE, HANDLE);
  auto getContext = reinterpret_cast<GetContext>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  auto getAwareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  auto areEqual = reinterpret_cast<AreEqual>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
  if (getContext == nullptr || getAwareness == nullptr) return "unknown";
  HANDLE context = getContext();
  std::string answer = std::to_string(getAwareness(context));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 is the handle value -4.
  if (areEqual != nullptr && areEqual(context, reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)))) {
    answer += " v2";
  }
  return answer;
}

bool hasConsole() {
  // CONOUT$ opens only when the process is attached to a console, even if its standard output has
  // been redirected elsewhere.
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

void drawFrame(HWND view) {
  record("frame");
  KelvoViewController_* controller = settings().liveController;
  // A frame message can still arrive while its controller is being destroyed, or belong to a view
  // that is no longer the live one. It is journalled but reaches no engine.
  if (controller == nullptr || controller->view != view) return;
  ++settings().frames;
  // By the first frame the host has had the chance to put the view under its own window, so the
  // root is the host's top-level window and its class shows the icon.
  if (settings().frames == 1) {
    HWND root = GetAncestor(view, GA_ROOT);
    record(std::string("window-icon ") + (root && GetClassLongPtrW(root, GCLP_HICON) != 0 ? "yes" : "no"));
  }
  KelvoEngine_* engine = controller->engine.get();
  if (engine->nextFrame != nullptr) {
    KelvoNextFrameCallback callback = engine->nextFrame;
    void* data = engine->nextFrameData;
    // Cleared before the call, because a callback serves one frame only and may itself set the
    // next one; clearing afterwards would lose that.
    engine->nextFrame = nullptr;
    record("frame-callback");
    callback(data);
  }
  // Posted after the callback has run, so the host finishes its first-frame work before it sees
  // WM_CLOSE. The count limits this to one close per controller.
  if (settings().closeOnFrame && settings().frames == 1) PostMessageW(GetAncestor(view, GA_ROOT), WM_CLOSE, 0, 0);
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kFrameMessage) {
    drawFrame(window);
    return 0;
  }
  if (message == WM_PAINT) {
    // Marks the window as painted; otherwise Windows would keep sending WM_PAINT. Painting is no
    // frame and leaves no journal line.
    ValidateRect(window, nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND makeView(int width, int height) {
  static bool registered = false;
  // The class must be registered for the module that contains viewProcedure, which need not be the
  // program's own. The address of the procedure finds it.
  HINSTANCE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&viewProcedure), &module);
  if (!registered) {
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = module;
    viewClass.lpszClassName = kViewClass;
    registered = RegisterClassW(&viewClass) != 0;
  }
  // A child window needs a parent at creation. HWND_MESSAGE serves as one and keeps the view off
  // the screen until the host moves it under its own window.
  return CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                         module, nullptr);
}

// Destroys the published objects last to first, so a service goes before those registered ahead of
// it. The list is emptied so that no pointer is used again.
void releaseServices(KelvoEngine_* engine) {
  for (auto it = engine->registrationOrder.rbegin(); it != engine->registrationOrder.rend(); ++it) {
    if ((*it)->destroy != nullptr) (*it)->destroy((*it)->object);
  }
  engine->registrationOrder.clear();
}

}  // namespace

extern "C" {

KelvoEngineRef KelvoEngineCreate(const KelvoEngineProperties* properties) {
  if (properties == nullptr) return nullptr;
  // The tests compare this line as a whole, including "(null)" for an absent text and "null" for
  // an absent argument array.
  record("engine-create assets=" + utf8(properties->assets_path) + " icu=" + utf8(properties->icu_data_path) +
         " library=" + utf8(properties->aot_library_path) +
         " entry=" + (properties->entrypoint ? properties->entrypoint : "(null)") +
         " argc=" + std::to_string(properties->entrypoint_argc) +
         " argv=" + (properties->entrypoint_argv ? "set" : "null"));
  // One line per argument, so an empty argument still shows, as "argument " with nothing after it.
  for (int i = 0; i < properties->entrypoint_argc; ++i) {
    record(std::string("argument ") + properties->entrypoint_argv[i]);
  }
  record(std::string("console ") + (hasConsole() ? "yes" : "no"));
  APTTYPE apartment{};
  APTTYPEQUALIFIER qualifier{};
  // The main STA is the first single-threaded apartment of the process and counts as one too. If
  // COM was not initialised on this thread the call fails and the answer is "other".
  const bool singleThreaded = SUCCEEDED(CoGetApartmentType(&apartment, &qualifier)) &&
                              (apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA);
  record(std::string("apartment ") + (singleThreaded ? "single-threaded" : "other"));
  return new KelvoEngine_();
}

// For an engine that was never handed to KelvoViewControllerCreate; after that call the engine is
// no longer the caller's to destroy.
void KelvoEngineDestroy(KelvoEngineRef engine) {
  record("engine-destroy");
  delete engine;
}

KelvoViewControllerRef KelvoViewControllerCreate(int width, int height, KelvoEngineRef engine) {
  // Takes ownership before any check, so the engine is deleted on the failing path as well. The
  // caller must not destroy it, whether or not a controller comes back.
  std::unique_ptr<KelvoEngine_> owned(engine);
  if (settings().failView || engine == nullptr) {
    record("view-fail");
    return nullptr;
  }
  record("view-create " + std::to_string(width) + "x" + std::to_string(height) + " dpi-awareness " +
         dpiAwareness());
  auto* controller = new KelvoViewController_();
  controller->engine = std::move(owned);
  controller->view = makeView(width, height);
  // Only one controller is live at a time: a newer one takes the place of the last. The frame
  // count starts again, so each view has its own first frame.
  settings().liveController = controller;
  settings().frames = 0;
  return controller;
}

void KelvoViewControllerDestroy(KelvoViewControllerRef controller) {
  if (controller == nullptr) return;
  record("view-destroy");
  // Order matters here. The live controller is cleared first, so no frame reaches an engine that
  // is being taken down. Services go next, while their engine and the view window still exist.
  if (settings().liveController == controller) settings().liveController = nullptr;
  releaseServices(controller->engine.get());
  // The window may already be gone: Windows destroys child windows together with their parent.
  if (IsWindow(controller->view)) DestroyWindow(controller->view);
  delete controller;
}

// The engine stays the controller's; the pointer is good only until the controller is destroyed.
KelvoEngineRef KelvoViewControllerGetEngine(KelvoViewControllerRef controller) {
  return controller ? controller->engine.get() : nullptr;
}

KelvoViewRef KelvoViewControllerGetView(KelvoViewControllerRef controller) {
  if (controller == nullptr || controller->view == nullptr) return nullptr;
  // The reference is the controller in disguise, and KelvoViewGetNativeWindow casts it back. The
  // two casts must change together.
  return reinterpret_cast<KelvoViewRef>(controller);
}

void KelvoViewControllerForceRedraw(KelvoViewControllerRef controller) {
  record("force-redraw");
  // Only posts the message, so the frame is drawn when the message loop next turns, not before
  // this call returns.
  if (controller != nullptr) PostMessageW(controller->view, kFrameMessage, 0, 0);
}

int KelvoViewControllerHandleTopLevelWindowMessage(KelvoViewControllerRef, void*, unsigned int message,
                                                   KelvoWParam, KelvoLParam, KelvoMessageResult* result) {
  // Counted before the look-up, so messages the engine does not claim are counted too. On a return
  // of 0 the result is left untouched and the host handles the message itself.
  ++settings().offered[message];
  auto claimed = settings().claimed.find(message);
  if (claimed == settings().claimed.end()) return 0;
  *result = claimed->second;
  return 1;
}

void* KelvoViewGetNativeWindow(KelvoViewRef view) {
  return view ? reinterpret_cast<KelvoViewController_*>(view)->view : nullptr;
}

KelvoRegistrarRef KelvoEngineGetRegistrarForName(KelvoEngineRef engine, const char* name) {
  if (engine == nullptr || name == nullptr) return nullptr;
  record(std::string("registrar ") + name);
  // The same name gives the same registrar each time. The engine owns it, and its address stays
  // the same as further names are added.
  auto& slot = engine->registrars[name];
  if (!slot) {
    slot = std::make_unique<KelvoRegistrar_>();
    slot->name = name;
  }
  return slot.get();
}

void KelvoEngineSetNextFrameCallback(KelvoEngineRef engine, KelvoNextFrameCallback callback, void* user_data) {
  record("next-frame-set");
  if (engine == nullptr) return;
  // Holds one callback; a second call before the frame replaces the first. No frame is posted
  // here, so the callback waits until something else asks for one.
  engine->nextFrame = callback;
  engine->nextFrameData = user_data;
}

void KelvoEngineReloadSystemFonts(KelvoEngineRef) { record("reload-fonts"); }

unsigned int KelvoDesktopGetDpiForMonitor(void* monitor) {
  record("dpi-query");
  settings().lastDpiMonitor = monitor;
  return settings().dpi;
}

void KelvoDesktopResyncOutputStreams(void) { record("resync-output"); }

const char* KelvoRegistrarGetName(KelvoRegistrarRef registrar) { return registrar ? registrar->name.c_str() : ""; }

void KelvoRegistrarPublish(KelvoRegistrarRef registrar, void* object, void (*destroy)(void*)) {
  if (registrar == nullptr) return;
  // The destroy function is compiled into the library that publishes, so its address tells which
  // library registered the service.
  record("publish " + registrar->name + " from " + moduleNameOf(reinterpret_cast<const void*>(destroy)));
  if (registrar->destroy != nullptr) registrar->destroy(registrar->object);
  registrar->object = object;
  registrar->destroy = destroy;
  // A registrar does not know its engine, so the order is kept on the live controller's. The view
  // must exist before services publish if releaseServices is to reach them.
  KelvoEngine_* engine = settings().liveController ? settings().liveController->engine.get() : nullptr;
  if (engine != nullptr) engine->registrationOrder.push_back(registrar);
}

// Goes back to fixed defaults without reading the environment again: a DPI set by
// KELVO_STAND_IN_DPI becomes 96. A live controller stays in place, as it is the host's to destroy.
void KelvoStandInReset(void) {
  Settings& state = settings();
  state.dpi = 96;
  state.lastDpiMonitor = nullptr;
  state.failView = false;
  state.closeOnFrame = false;
  state.claimed.clear();
  state.offered.clear();
  state.journal.clear();
}

void KelvoStandInSetMonitorDpi(unsigned int dpi) { settings().dpi = dpi; }

void* KelvoStandInLastDpiMonitor(void) { return settings().lastDpiMonitor; }

void KelvoStandInFailViewCreation(int fail) { settings().failView = fail != 0; }

void KelvoStandInClaimMessage(unsigned int message, KelvoMessageResult result) {
  settings().claimed[message] = result;
}

int KelvoStandInOfferedCount(unsigned int message) {
  // Uses find, so asking about a message that was never offered adds no entry for it.
  auto found = settings().offered.find(message);
  return found == settings().offered.end() ? 0 : found->second;
}

void KelvoStandInDrawFrame(void) {
  // Does nothing without a live view. The caller has to run its message loop before the frame
  // appears in the journal.
  if (settings().liveController != nullptr) PostMessageW(settings().liveController->view, kFrameMessage, 0, 0);
}

size_t KelvoStandInJournalSize(void) { return settings().journal.size(); }

const char* KelvoStandInJournalLine(size_t index) {
  // The text belongs to the journal, and a further line or a reset can invalidate the pointer;
  // copy it before calling the engine again. An index past the end gives an empty text.
  return index < settings().journal.size() ? settings().journal[index].c_str() : "";
}

}  // extern "C"
