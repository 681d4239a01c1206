// The "screen still shown" guard: after every co_await a screen checks that
// it is still there before it touches itself.
//
//   auto shown = stillShown(this);
//   auto result = co_await job();
//   if (!shown) co_return;
#pragma once

#include <QPointer>

namespace kelvo {

template <class T>
QPointer<T> stillShown(T* screen) {
  return QPointer<T>(screen);
}

}  // namespace kelvo
