// The C interface of kelvo_engine.h and kelvo_engine_plugin.h over Engine.
#include "engine.h"
#include "kelvo_engine_plugin.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#  include <windows.h>
#  include <shellscalingapi.h>
#endif

using kelvo::engine::Engine;

extern "C" {

// Only the library path is required. Nothing is loaded yet, so a wrong path shows up later, in
// KelvoViewControllerCreate.
KelvoEngineRef KelvoEngineCreate(const KelvoEngineProperties* properties) {
  if (properties == nullptr || properties->aot_library_path == nullptr) return nullptr;
  auto* engine = new KelvoEngine_();
  engine->engine = std::make_unique<Engine>(kelvo::engine::projectFrom(*properties));
  return engine;
}

void KelvoEngineDestroy(KelvoEngineRef engine) { delete engine; }

KelvoViewControllerRef KelvoViewControllerCreate(int width, int height, KelvoEngineRef engine) {
  if (engine == nullptr) return nullptr;
  // Ownership is taken before anything can fail, so each early return below frees the engine. The
  // caller must not use or destroy its handle after a null answer.
  std::unique_ptr<KelvoEngine_> owned(engine);
#if defined(_WIN32)
  // The Win32 host has no Qt application of its own: the engine makes it,
  // and Qt's events arrive through the host's message loop.
  if (qApp == nullptr) {
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "kelvo_norra_camera";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
#endif
  // Qt needs its application object before the first widget is made, and start() relies on the
  // entry that load() finds.
  if (qApp == nullptr || !owned->engine->load()) return nullptr;
  owned->engine->start(width, height);
  auto* controller = new KelvoViewController_();
  // Moving the handle leaves the Engine at the same address, so the entry call that start() queued
  // with its pointer still reaches it.
  controller->engine = std::move(owned);
  return controller;
}

// Deleting the controller deletes the engine handle and then the Engine, whose destructor shuts
// everything down.
void KelvoViewControllerDestroy(KelvoViewControllerRef controller) { delete controller; }

KelvoEngineRef KelvoViewControllerGetEngine(KelvoViewControllerRef controller) {
  // The handle is lent: the controller still owns it, so it must not go to KelvoEngineDestroy.
  return controller ? controller->engine.get() : nullptr;
}

KelvoViewRef KelvoViewControllerGetView(KelvoViewControllerRef controller) {
  if (controller == nullptr || controller->engine->engine->view() == nullptr) return nullptr;
  // The view handle is the QWidget pointer under another type, which KelvoViewGetNativeWindow
  // relies on.
  return reinterpret_cast<KelvoViewRef>(controller->engine->engine->view());
}

void KelvoViewControllerForceRedraw(KelvoViewControllerRef controller) {
  if (controller && controller->engine->engine->frameClock()) controller->engine->engine->frameClock()->forceRedraw();
}

int KelvoViewControllerHandleTopLevelWindowMessage(KelvoViewControllerRef, void*, unsigned int, KelvoWParam,
                                                   KelvoLParam, KelvoMessageResult*) {
  // The view takes its own input from Qt; no top-level message needs the
  // engine on this platform.
  return 0;
}

void* KelvoViewGetNativeWindow(KelvoViewRef view) {
#if defined(_WIN32)
  // The view's own HWND, which the host makes its child window.
  if (view == nullptr) return nullptr;
  // winId() creates the native window if the widget has none yet, so this call can do more than
  // read a value.
  return reinterpret_cast<void*>(reinterpret_cast<QWidget*>(view)->winId());
#else
  return view;
#endif
}

KelvoRegistrarRef KelvoEngineGetRegistrarForName(KelvoEngineRef engine, const char* name) {
  // The null check on the name must come first, since a std::string cannot be built from a null
  // pointer.
  if (engine == nullptr || name == nullptr) return nullptr;
  return engine->engine->registrar(name);
}

void KelvoEngineSetNextFrameCallback(KelvoEngineRef engine, KelvoNextFrameCallback callback, void* user_data) {
  if (engine == nullptr || callback == nullptr || engine->engine->frameClock() == nullptr) return;
  // user_data is passed back as it came, so it must stay valid until the frame is drawn.
  engine->engine->frameClock()->onNextFrame([callback, user_data] { callback(user_data); });
}

void KelvoEngineReloadSystemFonts(KelvoEngineRef engine) {
  if (engine == nullptr) return;
  QWidget* view = engine->engine->view();
  if (view == nullptr) return;
  // Lay every control out again with the fonts as they now resolve.
  const QFont font = view->font();
  // This drops the view's own font settings, which is why they were copied first and are set again
  // next.
  view->setFont(QFont());
  view->setFont(font);
  view->update();
}

unsigned int KelvoDesktopGetDpiForMonitor(void* monitor) {
#if defined(_WIN32)
  UINT dpiX = 96;
  UINT dpiY = 96;
  // A null monitor or a failed query answers 96, a scale of 1.
  if (monitor == nullptr ||
      FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) {
    return 96;
  }
  return dpiX;
#else
  auto* screen = static_cast<QScreen*>(monitor);
  // Unlike the Windows branch, a null monitor here means the primary screen.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  // Adding 0.5 rounds to the nearest whole number: a ratio of 1.35 gives 129.6, then 130.1, and so
  // 130 where plain cutting would give 129.
  return static_cast<unsigned int>(96.0 * screen->devicePixelRatio() + 0.5);
#endif
}

void KelvoDesktopResyncOutputStreams(void) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::ios::sync_with_stdio(true);
}

const char* KelvoRegistrarGetName(KelvoRegistrarRef registrar) {
  // The text belongs to the registrar and lasts only as long as it does; a null registrar gives an
  // empty string, not null.
  return registrar ? registrar->name.c_str() : "";
}

void KelvoRegistrarPublish(KelvoRegistrarRef registrar, void* object, void (*destroy)(void*)) {
  // With a null registrar nothing is taken over and destroy is not called, so the object stays
  // with the caller.
  if (registrar) registrar->publish(object, destroy);
}

}  // extern "C"
