// The Linux top-level window: the same steps as the Windows one, on Qt.
// Window "messages" are the QEvents of the top-level widget: the message is
// the event type and lparam points to the event.
#pragma once

#include "kelvo_engine.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <future>
#include <string>

namespace kelvo::host {

using WindowHandle = QWidget*;
using MessageId = unsigned int;
using WParam = KelvoWParam;
using LParam = KelvoLParam;
using MessageResult = KelvoMessageResult;

struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct WindowPoint {
  int x = 0, y = 0;
};
struct WindowSize {
  int width = 0, height = 0;
};

inline constexpr MessageId kFontChangeMessage = QEvent::ApplicationFontChange;

class TopLevelWindow {
 public:
  TopLevelWindow();
  virtual ~TopLevelWindow();
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  // Creates the window hidden at `origin` and `size` (96-DPI units) on the
  // screen under `origin`, at that screen's scale, fitted into the screen's
  // free area.
  bool CreateTopLevel(const std::string& title, const WindowPoint& origin, const WindowSize& size);
  bool ShowNormal();
  void ReleaseNativeWindow();
  // The client area in physical pixels.
  WindowRect ClientBounds() const;
  void EmbedChildView(WindowHandle child);
  void SetQuitOnDestroy(bool quit) { quitOnDestroy = quit; }
  WindowHandle GetHandle() const { return nativeHandle; }

  static int LiveWindowCount() { return liveWindowCount; }

 protected:
  virtual MessageResult HandleWindowMessage(WindowHandle window, MessageId message, WParam wparam, LParam lparam);
  virtual bool OnWindowCreated() { return true; }
  virtual void OnWindowDestroyed() {}

 private:
  friend class HostWidget;
  MessageResult Dispatch(WindowHandle window, QEvent* event);
  void Destroyed();

  bool quitOnDestroy = false;
  // The window's icon, decoded on a worker while the window and the engine
  // start; set just before the window first shows.
  std::future<QImage> icon;
  QPointer<QWidget> nativeHandle;
  QPointer<QWidget> childView;
  static int liveWindowCount;
};

using PlatformWindow = TopLevelWindow;

}  // namespace kelvo::host
