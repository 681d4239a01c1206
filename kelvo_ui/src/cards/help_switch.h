// A settings row with an on/off switch and a help toggle revealing a help
// text under the row. The whole row flips the switch; the row never changes
// its value itself but reports through onChanged. Without onChanged the
// switch and the row do nothing (the help toggle still works).
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace kelvo {

class HelpText;
class HelpToggle;
class Switch;
class TouchRow;

class KelvoHelpSwitch final : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString icon;
    QString title;
    QString subtitle;
    QString help;
    bool value = false;
    std::function<void(bool)> onChanged;
  };
  explicit KelvoHelpSwitch(Params params, QWidget* parent = nullptr);

  // The caller's rebuild.
  void setValue(bool value);
  void setSubtitle(const QString& subtitle);
  void setOnChanged(std::function<void(bool)> onChanged);

  bool helpOpen() const;
  TouchRow* row() const { return row_; }
  Switch* switchButton() const { return switch_; }
  HelpToggle* helpToggle() const { return toggle_; }
  HelpText* helpText() const { return helpText_; }

 private:
  void refresh();
  Params params_;
  TouchRow* row_;
  QLabel* subtitle_;
  HelpToggle* toggle_;
  Switch* switch_;
  HelpText* helpText_;
};

}  // namespace kelvo
