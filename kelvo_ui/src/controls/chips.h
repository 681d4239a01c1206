// The pill chips: KelvoToggleChip (on or off, with a struck-through label
// while off) and KelvoFilterChip (selected while its filter has entries).
// Both call their callback on a tap and show a new state only when their
// owner sets it; without a callback they are disabled.
#pragma once

#include "controls/control.h"

#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace kelvo {

class KelvoToggleChip final : public TapArea {
  Q_OBJECT
 public:
  KelvoToggleChip(QString icon, QString label, bool value, std::function<void(bool)> onChanged,
                  QWidget* parent = nullptr);
  // The owner's new value; the look animates over 180 ms.
  void setValue(bool value);
  bool value() const { return value_; }

  // "Hide photos" while on, "Show photos" while off.
  static QString tooltipFor(const QString& label, bool value);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  bool value_;
  double on_;  // 1 on, 0 off, between while animating
  QVariantAnimation animation_;
};

// A filter chip: an icon (none for an empty name) and its label in a pill.
class KelvoFilterChip final : public TapArea {
  Q_OBJECT
 public:
  KelvoFilterChip(QString icon, QString label, std::function<void()> onTap, bool selected = false,
                  std::optional<QString> tooltip = std::nullopt, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  bool selected_;
};

// The gradient progress bar: a track and a fill of value (clamped to 0..1)
// times the width.
class KelvoProgressBar final : public KitControl {
  Q_OBJECT
 public:
  explicit KelvoProgressBar(double value, double height = 4, QWidget* parent = nullptr);
  void setValue(double value);
  // The fill's width for a value in a bar `width` wide.
  static double fillWidth(double value, double width);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_;
  double height_;
};

}  // namespace kelvo
