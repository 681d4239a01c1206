/*
 * Builds modal slider questions and returns their answers through coroutines. Both dialogs get
 * their sliders from one helper, which maps whole slider positions to real values and keeps a text
 * line in step. Apply closes the dialog's route with the value read at that moment; Cancel closes
 * it with an empty one, which reaches the caller as no answer.
 */
#include "ui/sound_edit_dialogs.h"

#include "services/audio_edit_texts.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "kit_style.h"
#include "navigation/routes.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace kelvo {
namespace {

// A slider of `divisions` steps from min to max, with its value line.
struct SteppedSlider {
  QSlider* slider;
  // Reads the slider through its pointer, so it may be called only while the dialog's widgets
  // exist.
  std::function<double()> value;
};

// Adds the label and the slider to the layout, whose widget takes ownership of them. Divisions
// must not be 0 and max must differ from min, since both go into a divisor.
SteppedSlider steppedSlider(QVBoxLayout* layout, int divisions, double min, double max, double initial,
                            std::function<QString(double)> line) {
  auto* label = new QLabel;
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, divisions);
  const double stepSize = (max - min) / divisions;
  // Turns the start value into the nearest position: for 1.25 between 0.5 and 2 in 30 steps, (1.25
  // - 0.5) / 0.05 = 15.
  slider->setValue(int(std::lround((initial - min) / stepSize)));
  auto value = [slider, min, stepSize] { return min + slider->value() * stepSize; };
  auto show = [label, line, value] { label->setText(line(value())); };
  // The label is the connection's context, so the connection ends when the label is destroyed.
  QObject::connect(slider, &QSlider::valueChanged, label, show);
  // The signal fires only on a change, and the start value was set before connecting, so the text
  // is filled in once by hand.
  show();
  layout->addWidget(label);
  layout->addWidget(slider);
  return {slider, value};
}


}  // namespace

QCoro::Task<std::optional<double>> askSliderNumber(QWidget* context, SliderNumberQuestion q) {
  KelvoDialogOptions options;
  // The builder holds its own copy of the question and so does not depend on how long this
  // coroutine's parameter lives.
  options.builder = [q] {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    const SteppedSlider s = steppedSlider(layout, q.divisions, q.min, q.max, q.initial,
                                          [q](double v) { return q.prompt + QStringLiteral(": ") + q.label(v); });
    s.slider->setObjectName(QStringLiteral("number"));
    QPushButton* cancel = closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any());
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    setButtonKind(apply, ButtonKind::Filled);
    // The value is read on the click, not when the dialog is built, so it is the slider's last
    // position.
    QObject::connect(apply, &QPushButton::clicked, apply, [apply, value = s.value] { closeRouteOf(apply, value()); });
    return new KelvoDialogFrame(
        {.icon = DialogIcon{QStringLiteral("tune")}, .title = dialogText(q.title), .content = content, .actions = {cancel, apply}});
  };
  auto asking = kelvoDialog<double>(context, std::move(options));
  std::optional<double> answer = co_await std::move(asking);
  co_return answer;
}

QCoro::Task<std::optional<std::pair<double, double>>> askBassTreble(QWidget* context) {
  KelvoDialogOptions options;
  options.builder = [] {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // 24 steps from -12 to 12 are 1 dB each, and the initial 0 is the middle position, 12.
    const SteppedSlider bass = steppedSlider(layout, 24, -12, 12, 0, [](double v) { return QStringLiteral("Bass: ") + soundDbLabel(v); });
    const SteppedSlider treble =
        steppedSlider(layout, 24, -12, 12, 0, [](double v) { return QStringLiteral("Treble: ") + soundDbLabel(v); });
    QPushButton* cancel = closingButton(QStringLiteral("Cancel"), ButtonKind::Text, std::any());
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    setButtonKind(apply, ButtonKind::Filled);
    QObject::connect(apply, &QPushButton::clicked, apply, [apply, b = bass.value, t = treble.value] {
      // The pair's type is spelled out to match the result type asked of kelvoDialog below.
      closeRouteOf(apply, std::pair<double, double>{b(), t()});
    });
    return new KelvoDialogFrame({.icon = DialogIcon{QStringLiteral("graphic_eq")},
                                 .title = dialogText(QStringLiteral("Bass and treble")),
                                 .content = content,
                                 .actions = {cancel, apply}});
  };
  auto asking = kelvoDialog<std::pair<double, double>>(context, std::move(options));
  std::optional<std::pair<double, double>> answer = co_await std::move(asking);
  co_return answer;
}

}  // namespace kelvo
