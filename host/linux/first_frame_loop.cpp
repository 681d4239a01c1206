#include "first_frame_loop.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace kelvo::host {
namespace {

// Not an exit code anyone else gives: the loop left because the window showed.
constexpr int kShown = -0x5EE;

class ShowWatch final : public QObject {
 public:
  ShowWatch(QWidget* window, QEventLoop* loop) : loop_(loop) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) loop_->exit(kShown);
    return false;
  }

 private:
  QEventLoop* loop_;
};

}  // namespace

bool RunUntilShown(QWidget* window) {
  if (window == nullptr) return false;
  if (window->isVisible()) return true;
  QPointer<QWidget> watched(window);
  QEventLoop loop;
  ShowWatch watch(window, &loop);
  const bool shown = loop.exec() == kShown;
  if (watched) watched->removeEventFilter(&watch);
  return shown && watched;
}

}  // namespace kelvo::host
