#include "platform_window.h"

#include "title_bar_theme_linux.h"
#include "window_fit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace kelvo::host {
namespace {

// The window's icon, read by Qt's built-in PNG reader: the general reader
// would first load every image-format plug-in to ask whether it reads PNG.
QImage ReadIcon(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

int TopLevelWindow::liveWindowCount = 0;

// The native window: every event goes to the owner's handler first.
class HostWidget final : public QWidget {
 public:
  explicit HostWidget(TopLevelWindow* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }
  bool DefaultEvent(QEvent* event) { return QWidget::event(event); }

 protected:
  bool event(QEvent* event) override {
    if (owner_ == nullptr) return QWidget::event(event);
    return owner_->Dispatch(this, event) != 0;
  }

 private:
  TopLevelWindow* owner_;
};

TopLevelWindow::TopLevelWindow() { ++liveWindowCount; }

TopLevelWindow::~TopLevelWindow() {
  --liveWindowCount;
  // The base's hooks run here, not the derived ones.
  TopLevelWindow::ReleaseNativeWindow();
}

bool TopLevelWindow::CreateTopLevel(const std::string& title, const WindowPoint& origin, const WindowSize& size) {
  ReleaseNativeWindow();

  QScreen* screen = QGuiApplication::screenAt(QPoint(origin.x, origin.y));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  // Qt places and sizes windows in 96-DPI units and multiplies by the
  // screen's scale itself; the engine's answer is that same scale.
  (void)KelvoDesktopGetDpiForMonitor(screen);

  auto* widget = new HostWidget(this);
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  widget->setWindowTitle(QString::fromStdString(title));
  icon = std::async(std::launch::async, ReadIcon,
                    QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/icon/app_icon.png"));
  // Within the screen's free area: a screen as small as the window shows
  // all of it.
  const QRect free = screen->availableGeometry();
  const WindowBox box = FitWindowInArea({origin.x, origin.y, size.width, size.height},
                                        {free.x(), free.y(), free.width(), free.height()});
  widget->setGeometry(box.x, box.y, box.width, box.height);
  widget->winId();  // the native window, still hidden
  if (widget->windowHandle() == nullptr) {
    delete widget;
    return false;
  }
  widget->windowHandle()->setScreen(screen);
  widget->setGeometry(box.x, box.y, box.width, box.height);
  nativeHandle = widget;

  ApplyTitleBarTheme(widget);
  WatchColourScheme(widget);
  return OnWindowCreated();
}

bool TopLevelWindow::ShowNormal() {
  if (!nativeHandle) return false;
  if (icon.valid()) {
    const QImage image = icon.get();
    if (!image.isNull()) nativeHandle->setWindowIcon(QIcon(QPixmap::fromImage(image)));
  }
  nativeHandle->showNormal();
  return true;
}

void TopLevelWindow::ReleaseNativeWindow() {
  OnWindowDestroyed();
  if (nativeHandle) {
    QWidget* widget = nativeHandle;
    nativeHandle.clear();
    static_cast<HostWidget*>(widget)->Detach();
    widget->hide();
    widget->deleteLater();
  }
}

WindowRect TopLevelWindow::ClientBounds() const {
  if (!nativeHandle) return {};
  const qreal ratio = nativeHandle->devicePixelRatioF();
  const QSize client = nativeHandle->size() * ratio;
  return {0, 0, client.width(), client.height()};
}

void TopLevelWindow::EmbedChildView(WindowHandle child) {
  childView = child;
  if (!nativeHandle || child == nullptr) return;
  child->setParent(nativeHandle);
  child->setGeometry(nativeHandle->rect());
  child->show();
  child->setFocus();
}

MessageResult TopLevelWindow::Dispatch(WindowHandle window, QEvent* event) {
  return HandleWindowMessage(window, event->type(), 0, reinterpret_cast<LParam>(event));
}

void TopLevelWindow::Destroyed() {
  // What the window's destruction does: release, then end the loop.
  QWidget* widget = nativeHandle;
  nativeHandle.clear();
  OnWindowDestroyed();
  if (widget) {
    static_cast<HostWidget*>(widget)->Detach();
    widget->hide();
    widget->deleteLater();
  }
  if (quitOnDestroy) QCoreApplication::exit(0);
}

MessageResult TopLevelWindow::HandleWindowMessage(WindowHandle window, MessageId message, WParam, LParam lparam) {
  auto* event = reinterpret_cast<QEvent*>(lparam);
  switch (message) {
    case QEvent::Close:
      // The close command destroys the window.
      event->accept();
      Destroyed();
      return 1;
    case QEvent::Resize:
      if (childView && nativeHandle) childView->setGeometry(nativeHandle->rect());
      break;
    case QEvent::WindowActivate:
      // As a child window does: the view takes the focus when nothing in it
      // has it, and a control of the view that had it keeps it.
      if (childView && !childView->isAncestorOf(nativeHandle ? nativeHandle->focusWidget() : nullptr))
        childView->setFocus();
      break;
    default:
      break;
  }
  // Qt follows DPI changes itself: the window keeps its size in 96-DPI
  // units on the new screen, as the suggested rectangle does on Windows.
  return static_cast<HostWidget*>(window)->DefaultEvent(event) ? 1 : 0;
}

}  // namespace kelvo::host
