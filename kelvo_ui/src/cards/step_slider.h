// A settings row for a setting of a few whole steps: icon, title, the value
// in words, the help toggle, an edit button and, when given, a switch. The
// edit button opens an editor under the row (a stepped value slider and a
// pulsing Save button); the chosen step reaches the owner only when saved.
// Across the application at most one row has its editor open: opening
// another first settles the open one, asking the user when it holds an
// unsaved change.
#pragma once

#include "step_slider_prompt.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace kelvo {

class HelpText;
class HelpToggle;
class IconButton;
class KelvoValueSlider;
class Switch;

// The Save button's face: a green tick, scaled by the pulse.
class SaveTick final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SaveTick(QWidget* parent = nullptr);
  void setScale(double scale);
  double scale() const { return scale_; }
  QSize sizeHint() const override { return QSize(40, 40); }

  // The tick's path in a box w x h.
  static QPainterPath checkMark(double w, double h);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double scale_ = 1.0;
};

class KelvoStepSlider final : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString icon;
    QString title;
    QString help;
    int steps = 2;
    int value = 0;
    std::function<QString(int step, bool exact)> describe;
    std::function<void(int step)> onSave;
    std::optional<bool> on;  // none: no switch
    std::function<void(bool)> onSwitch;
  };
  explicit KelvoStepSlider(Params params, QWidget* parent = nullptr);
  ~KelvoStepSlider() override;

  // The row whose editor is open, or null.
  static KelvoStepSlider* openStepSlider();
  // The prompt used to settle an open row (tests may replace it).
  static void setPrompt(StepSliderPrompt prompt);

  // The owner's rebuild with a new stored step, or a new switch state.
  void setValue(int value);
  void setOn(std::optional<bool> on);

  // Opens this row's editor, settling the open one first.
  QCoro::Task<void> edit();
  void save();
  void undo();

  bool editing() const { return editing_; }
  std::optional<int> chosen() const { return chosen_; }
  int shownStep() const;
  bool isOff() const { return params_.on.has_value() && !*params_.on; }
  bool changed() const { return chosen_.has_value() && *chosen_ != params_.value; }
  QString valueText() const;
  double pulseScale() const;
  // The Save button's scale at `progress` (0 to 1) through one pulse.
  static double pulseScaleAt(double progress);
  static constexpr int kPulseHalfMs = 700;
  QVariantAnimation* pulse() const { return pulse_; }

  QLabel* valueLabel() const { return valueLabel_; }
  IconButton* editButton() const { return editButton_; }
  HelpToggle* helpToggle() const { return helpToggle_; }
  HelpText* helpText() const { return helpText_; }
  Switch* switchButton() const { return switch_; }
  QWidget* editor() const { return editor_; }
  KelvoValueSlider* slider() const { return slider_; }
  SaveTick* saveButton() const { return saveButton_; }

 private:
  static QCoro::Task<bool> settle(QPointer<KelvoStepSlider> row, QWidget* context);
  void close();
  void refresh();
  void buildEditor();

  Params params_;
  std::optional<int> chosen_;
  bool editing_ = false;
  QVariantAnimation* pulse_ = nullptr;

  QLabel* valueLabel_;
  HelpToggle* helpToggle_;
  IconButton* editButton_;
  Switch* switch_ = nullptr;
  HelpText* helpText_;
  QWidget* editor_ = nullptr;
  KelvoValueSlider* slider_ = nullptr;
  SaveTick* saveButton_ = nullptr;
};

}  // namespace kelvo
