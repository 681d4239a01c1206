// Work the application thread would otherwise do on its way to the first
// frame, run on a thread of its own beside the window and the engine. What
// the task fills in is shared with the application thread (Qt's font
// database), which waits for it only if it
// needs it sooner.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace kelvo::host {

class StartUpTask {
 public:
  // Starts at once; give it a live QGuiApplication.
  StartUpTask(const QString& name, std::function<void()> work);
  // Waits for the thread: destroy it before the application object.
  ~StartUpTask();
  StartUpTask(const StartUpTask&) = delete;
  StartUpTask& operator=(const StartUpTask&) = delete;

 private:
  std::unique_ptr<QThread> thread_;
};

// Reads fontconfig's set-up and the installed fonts into Qt's database.
void ReadFontDatabase();

}  // namespace kelvo::host
