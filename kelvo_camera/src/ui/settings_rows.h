// The plain rows of the camera settings screen: a heading, a tappable row
// (radio choices and pickers), a switch row and a divider. A row without a
// callback is disabled. Each row's accessible name is its title.
#pragma once

#include "controls/control.h"

#include <QString>

#include <functional>

namespace kelvo {

class Switch;

// Icon, bold title, and a line under it.
QWidget* settingsHeading(const QString& icon, const QString& title, const QString& line);
// A thin full-width line.
QWidget* settingsDivider();

// Icon, title over a line; tapping calls onTap. `trailing` (a glyph) shows
// at the end when not empty.
class SettingsTapRow final : public TapArea {
  Q_OBJECT
 public:
  SettingsTapRow(const QString& icon, const QString& title, const QString& line, std::function<void()> onTap,
                 const QString& trailing = {}, QWidget* parent = nullptr);
};

// One choice of a radio group: the radio glyph, the icon, title and line.
class SettingsRadioRow final : public TapArea {
  Q_OBJECT
 public:
  SettingsRadioRow(const QString& icon, const QString& title, const QString& line, bool selected,
                   std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }

 private:
  bool selected_;
};

// Icon, title over a line, and a switch; a tap anywhere flips it, which
// only reports the new value through onChanged.
class SettingsSwitchRow final : public TapArea {
  Q_OBJECT
 public:
  SettingsSwitchRow(const QString& icon, const QString& title, const QString& line, bool value,
                    std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  bool value() const { return value_; }
  Switch* switchButton() const { return switch_; }

 private:
  bool value_;
  Switch* switch_;
};

}  // namespace kelvo
