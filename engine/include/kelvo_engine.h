/* The UI engine's C interface for the host program: exactly the engine
 * operations the host uses, no more. Every call is made on the UI thread.
 *
 * Handles are opaque. A "native window" is an HWND on Windows and a QWidget*
 * on Linux; a "monitor" is an HMONITOR on Windows and a QScreen* on Linux.
 * Window messages are the Win32 message, wparam and lparam on Windows; on
 * Linux the message is the QEvent type of the top-level window and lparam
 * points to the QEvent. */
#ifndef KELVO_ENGINE_H_
#define KELVO_ENGINE_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  include <wchar.h>
#  define KELVO_ENGINE_API_CALL __cdecl
#  if defined(KELVO_ENGINE_IMPLEMENTATION)
#    define KELVO_ENGINE_EXPORT __declspec(dllexport)
#  else
#    define KELVO_ENGINE_EXPORT __declspec(dllimport)
#  endif
typedef wchar_t KelvoPathChar;
#else
#  define KELVO_ENGINE_API_CALL
#  define KELVO_ENGINE_EXPORT __attribute__((visibility("default")))
typedef char KelvoPathChar;
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KelvoEngine_* KelvoEngineRef;
typedef struct KelvoViewController_* KelvoViewControllerRef;
typedef struct KelvoView_* KelvoViewRef;
typedef struct KelvoRegistrar_* KelvoRegistrarRef;

typedef uintptr_t KelvoWParam;
typedef intptr_t KelvoLParam;
typedef intptr_t KelvoMessageResult;

typedef void (*KelvoNextFrameCallback)(void* user_data);

/* What the engine runs. The three paths may be relative; they are taken
 * from the folder of the running program. */
typedef struct {
  const KelvoPathChar* assets_path;     /* the engine's asset folder */
  const KelvoPathChar* icu_data_path;   /* ICU data (unused on Linux) */
  const KelvoPathChar* aot_library_path; /* the application library, app.so */
  const char* entrypoint;               /* NULL or empty: the default entry */
  int entrypoint_argc;
  const char** entrypoint_argv;         /* UTF-8; NULL when there are none */
} KelvoEngineProperties;

/* An engine handle; the engine is not running yet. NULL when the
 * properties are unusable. */
KELVO_ENGINE_EXPORT KelvoEngineRef KELVO_ENGINE_API_CALL
KelvoEngineCreate(const KelvoEngineProperties* properties);

/* Destroys an engine that no controller took over. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL KelvoEngineDestroy(KelvoEngineRef engine);

/* A view of width x height physical pixels. The controller takes over the
 * engine and starts it. NULL when the view cannot be made (the application
 * library is missing, broken or has no entry); the engine is then freed. */
KELVO_ENGINE_EXPORT KelvoViewControllerRef KELVO_ENGINE_API_CALL
KelvoViewControllerCreate(int width, int height, KelvoEngineRef engine);

/* Shuts down and frees the view and its engine. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL
KelvoViewControllerDestroy(KelvoViewControllerRef controller);

KELVO_ENGINE_EXPORT KelvoEngineRef KELVO_ENGINE_API_CALL
KelvoViewControllerGetEngine(KelvoViewControllerRef controller);

KELVO_ENGINE_EXPORT KelvoViewRef KELVO_ENGINE_API_CALL
KelvoViewControllerGetView(KelvoViewControllerRef controller);

/* Draws a frame even if nothing changed. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL
KelvoViewControllerForceRedraw(KelvoViewControllerRef controller);

/* Offers a top-level window message to the engine first. Answers non-zero
 * when the engine handled it, with the result in *result. */
KELVO_ENGINE_EXPORT int KELVO_ENGINE_API_CALL
KelvoViewControllerHandleTopLevelWindowMessage(KelvoViewControllerRef controller, void* window,
                                               unsigned int message, KelvoWParam wparam,
                                               KelvoLParam lparam, KelvoMessageResult* result);

/* The view's child window. */
KELVO_ENGINE_EXPORT void* KELVO_ENGINE_API_CALL KelvoViewGetNativeWindow(KelvoViewRef view);

/* The registrar through which the service named `name` (UTF-8) publishes
 * itself. The same name answers the same registrar. */
KELVO_ENGINE_EXPORT KelvoRegistrarRef KELVO_ENGINE_API_CALL
KelvoEngineGetRegistrarForName(KelvoEngineRef engine, const char* name);

/* `callback` runs once, on the UI thread, after the next drawn frame. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL
KelvoEngineSetNextFrameCallback(KelvoEngineRef engine, KelvoNextFrameCallback callback,
                                void* user_data);

/* Re-reads the installed fonts. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL KelvoEngineReloadSystemFonts(KelvoEngineRef engine);

/* The DPI of a monitor (96 is a scale of 1). */
KELVO_ENGINE_EXPORT unsigned int KELVO_ENGINE_API_CALL KelvoDesktopGetDpiForMonitor(void* monitor);

/* The engine's output follows the process's current standard handles. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL KelvoDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVO_ENGINE_H_ */
