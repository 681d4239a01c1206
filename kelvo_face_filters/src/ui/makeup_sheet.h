// The make-up sheet: the six make-up items, the lipstick colour and the
// make-up strength, each change reported at once. Closing it in any way
// keeps what was chosen.
#pragma once

#include "face_look.h"
#include "controls/control.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QSlider;

namespace kelvo {

class KelvoFilterChip;

// The lipstick colours offered, in order.
const std::vector<QRgb>& lipstickColours();

// A 40 x 40 colour disc with a ring when selected.
class LipSwatch final : public TapArea {
  Q_OBJECT
 public:
  LipSwatch(QColor colour, QColor ring, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override { return QSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  QColor ring_;
  bool selected_;
};

class MakeupSheet final : public QWidget {
  Q_OBJECT
 public:
  MakeupSheet(FaceLook look, std::function<void(FaceLook)> onChanged, QWidget* parent = nullptr);
  const FaceLook& look() const { return look_; }
  const std::vector<KelvoFilterChip*>& chips() const { return chips_; }
  const std::vector<LipSwatch*>& swatches() const { return swatches_; }
  QSlider* strength() const { return strength_; }

  // The slider's spoken value: "56 percent".
  static QString spokenStrength(double value);

 private:
  void set(FaceLook look);
  void sync();

  FaceLook look_;
  std::function<void(FaceLook)> onChanged_;
  std::vector<KelvoFilterChip*> chips_;
  std::vector<LipSwatch*> swatches_;
  QSlider* strength_ = nullptr;
};

// Opens the sheet over `context`'s window; completes when it closes.
QCoro::Task<void> showMakeupSheet(const QWidget* context, FaceLook look, std::function<void(FaceLook)> onChanged);

}  // namespace kelvo
