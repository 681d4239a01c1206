// The capture screen's selfie light as the user sets it: the level (0 is
// off), the last level above 0 and the tone, loaded from the remembered
// setting and saved a short while after each change.
#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

class SelfieLightControl final : public QObject {
 public:
  // `changed` is called after every change, the load's among them.
  explicit SelfieLightControl(std::function<void()> changed, QObject* parent = nullptr);

  double level() const { return level_; }
  double lastLevel() const { return lastLevel_; }
  double tone() const { return tone_; }

  // Takes the remembered tone and last level, and the level unless one is set.
  QCoro::Task<void> load();
  // Off, or back on at the last level.
  void toggle();
  void changeLevel(double level);
  void changeTone(double tone);
  // Saves at once a change still waiting for its save.
  void saveWaiting();

 private:
  void remember();
  void save();

  std::function<void()> changed_;
  double level_ = 0;
  double lastLevel_ = 0.5;
  double tone_ = 0;
  QTimer saveTimer_;
};

}  // namespace kelvo
