// The strip of round filter buttons under the faces page's picture: "None",
// one button per face filter on a small cartoon face, and "Adjust" (the
// make-up sheet) when make-up is involved. It shows the look it is given and
// reports every change; its owner hands it the new look.
#pragma once

#include "face_look.h"
#include "controls/control.h"

#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;

namespace kelvo {

class FaceFilterThumb;

// A round button 76 wide: the circle (64 across when selected, 52 when not)
// with its content and ring, and the label under it.
class FaceFilterButton final : public TapArea {
  Q_OBJECT
 public:
  using Child = std::function<void(QPainter&, const QRectF&)>;
  FaceFilterButton(QString label, bool selected, bool dark, std::function<void()> onTap, Child child,
                   QWidget* parent = nullptr);
  QString label() const { return label_; }
  bool selected() const { return selected_; }
  // The owner's new state; the circle grows or shrinks over 140 ms.
  void setSelected(bool selected);
  // The circle's diameter now (between 52 and 64 while it animates).
  double diameter() const { return diameter_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool selected_;
  bool dark_;
  Child child_;
  double diameter_;
  QVariantAnimation animation_;
};

// A pill-shaped group chip.
class FaceGroupChip final : public TapArea {
  Q_OBJECT
 public:
  FaceGroupChip(QString label, bool selected, bool dark, std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool selected_;
  bool dark_;
};

class FaceFilterTray final : public QWidget {
  Q_OBJECT
 public:
  FaceFilterTray(FaceLook look, std::function<void(FaceLook)> onChanged, bool dark = false, bool grouped = false,
                 QWidget* parent = nullptr);
  ~FaceFilterTray() override;

  // The owner's new look; the chosen group stays.
  void setLook(FaceLook look);
  const FaceLook& look() const { return look_; }
  FaceFilterGroup group() const { return group_; }

  // What shows now, in order: "None", the filters, "Adjust" when offered.
  const std::vector<FaceFilterButton*>& buttons() const { return buttons_; }
  const std::vector<FaceGroupChip*>& chips() const { return chips_; }

 private:
  void rebuild();
  void adjust();

  FaceLook look_;
  std::function<void(FaceLook)> onChanged_;
  bool dark_;
  bool grouped_;
  FaceFilterGroup group_;
  std::vector<std::shared_ptr<FaceFilterThumb>> thumbs_;  // one per filter, kept across rebuilds
  std::vector<FaceFilterButton*> buttons_;
  std::vector<FaceGroupChip*> chips_;
  QHBoxLayout* chipRow_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
};

}  // namespace kelvo
