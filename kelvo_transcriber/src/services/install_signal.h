// What waiters of one model install wait for: its end, success or failure.
#pragma once

#include <QObject>

#include <exception>

namespace kelvo {

class InstallSignal : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  std::exception_ptr error;

  void end(std::exception_ptr failure) {
    done = true;
    error = std::move(failure);
    emit ended();
  }

 signals:
  void ended();
};

}  // namespace kelvo
