// The tile of one camera roll entry in lists and grids: its picture covering
// the tile (decoded 300 pixels wide), the size tag at the top left, a
// sound's name near the bottom and a video's length at the bottom left, on
// the highest surface-container colour with corners rounded at 8. The back
// half of a dual recording whose front half is still listed gets a gradient
// frame, the front half's picture in a small circle at the bottom right and
// a "DUAL" badge at the top right. A tap and a long press call back; the
// tile changes nothing.
#pragma once

#include "services/camera_browse.h"

#include "controls/control.h"

#include <QWidget>

#include <chrono>
#include <functional>

namespace kelvo {

class CameraRoll;

class CameraTile final : public QWidget {
  Q_OBJECT
 public:
  // The tile of `entry`; its pair partner is looked up in `roll` (the
  // application's roll when null).
  CameraTile(CameraEntry entry, std::function<void()> onTap = {}, std::function<void()> onLongPress = {},
             CameraRoll* roll = nullptr, QWidget* parent = nullptr);

  const CameraEntry& entry() const { return entry_; }
  // Shows another entry, with its own callbacks, as a new tile of it would;
  // false (nothing changed) while the tile is pressed.
  bool repoint(CameraEntry entry, std::function<void()> onTap = {}, std::function<void()> onLongPress = {});
  // True for the back half of a pair whose front half is listed.
  bool dual() const { return dual_; }

  static constexpr int kDecodeWidth = 300;
  static constexpr int kInsetDecodeWidth = 120;
  static constexpr int kLongPressMs = TapArea::kLongPressMs;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A bottom contents margin is a band that the name and the length keep
  // clear of (a badge of the screen the tile lies on).
  bool event(QEvent* event) override;

 private:
  // The pair partner's inset and badge, for the entry shown now.
  void showPartner();
  void place();

  CameraEntry entry_;
  CameraRoll* roll_ = nullptr;
  bool dual_ = false;
  QWidget* tile_ = nullptr;
  QWidget* inset_ = nullptr;
  QWidget* badge_ = nullptr;
};

// A video's length as shown: "4:05" under an hour, "1:02:03" from an hour
// on; whole seconds, the rest dropped.
QString lengthText(std::chrono::microseconds length);

}  // namespace kelvo
