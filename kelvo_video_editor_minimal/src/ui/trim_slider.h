// A range slider with two thumbs, for the trim: it proposes each moved
// range to its owner, which decides what becomes of it, and tells the end
// of every drag. The thumbs carry their values' labels.
#pragma once

#include "services/video_edit_state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace kelvo {

class TrimSlider final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<QString(double)> label;
    std::function<void(TrimRange proposed)> onChanged;
    std::function<void()> onDragEnd;
  };
  explicit TrimSlider(Actions actions, QWidget* parent = nullptr);

  // The slider's length (0 .. max) and the range its thumbs show.
  void setRange(double max, TrimRange values);
  TrimRange values() const { return values_; }
  double maximum() const { return max_; }

  // The x of a value on the track, and back.
  double xOf(double value) const;
  double valueAt(double x) const;

  QSize sizeHint() const override { return QSize(320, 56); }
  QSize minimumSizeHint() const override { return QSize(80, 56); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void propose(double x);

  Actions actions_;
  double max_ = 0;
  TrimRange values_;
  enum class Held { none, start, end } held_ = Held::none;
};

}  // namespace kelvo
