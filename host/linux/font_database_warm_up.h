// Reads the font database (fontconfig's set-up and the list of installed
// fonts) on a thread of its own while the window and the engine start, so
// the first page's text finds it ready instead of reading it on the
// application thread. Qt's font database is safe to fill from any thread;
// the application thread waits for it only if it needs it sooner.
#pragma once

#include <memory>

class QThread;

namespace kelvo::host {

class FontDatabaseWarmUp {
 public:
  // Starts at once; give it a live QGuiApplication.
  FontDatabaseWarmUp();
  // Waits for the thread: destroy it before the application object.
  ~FontDatabaseWarmUp();
  FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
  FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

 private:
  std::unique_ptr<QThread> thread_;
};

}  // namespace kelvo::host
