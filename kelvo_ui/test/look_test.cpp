// Offscreen grabs of the kit's text-free controls in light and dark,
// compared pixel for pixel with stored images: the switch with its check
// glyph, check boxes, pill buttons, the field sides by state and the
// scrollbars with their tracks. Each run also writes its grabs to the build
// folder; KELVO_UPDATE_LOOK=1 stores them as the new references.
#include "kit_style.h"
#include "look/theme.h"
#include "switch_button.h"
#include "theme_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

class Strip final : public QWidget {
 public:
  Strip() {
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(12);
    auto* on = new Switch(this);
    on->setChecked(true);
    auto* offSwitch = new Switch(this);
    auto* disabledSwitch = new Switch(this);
    disabledSwitch->setChecked(true);
    disabledSwitch->setEnabled(false);
    auto* checked = new QCheckBox(this);
    checked->setChecked(true);
    auto* unchecked = new QCheckBox(this);
    grid->addWidget(on, 0, 0);
    grid->addWidget(offSwitch, 0, 1);
    grid->addWidget(disabledSwitch, 0, 2);
    grid->addWidget(checked, 0, 3);
    grid->addWidget(unchecked, 0, 4);
    int column = 0;
    for (ButtonKind kind : {ButtonKind::Filled, ButtonKind::Outlined, ButtonKind::Tonal}) {
      auto* button = new QPushButton(this);
      setButtonKind(button, kind);
      grid->addWidget(button, 1, column, 1, 2);
      column += 2;
    }
    // Fields: plain, focused, with an error, disabled with an error.
    for (int i = 0; i < 4; ++i) {
      auto* field = new QLineEdit(this);
      field->setFocusPolicy(Qt::NoFocus);
      if (i == 1) {
        field->setFocusPolicy(Qt::StrongFocus);
        focusField = field;
      }
      if (i >= 2) setFieldError(field, true);
      if (i == 3) field->setEnabled(false);
      grid->addWidget(field, 2 + i / 2, (i % 2) * 3, 1, 3);
    }
    auto* area = new QScrollArea(this);
    auto* content = new QWidget;
    content->setFixedSize(600, 400);
    area->setWidget(content);
    area->setFixedSize(220, 90);
    grid->addWidget(area, 4, 0, 1, 6);
  }
  QLineEdit* focusField = nullptr;
};

QImage grabStrip(Brightness brightness) {
  ThemeController::instance().setBrightness(brightness, false);
  Strip strip;
  strip.resize(460, 320);
  strip.show();
  strip.activateWindow();
  strip.focusField->setFocus();
  QCoreApplication::processEvents();
  return strip.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(Look, TheControlsMatchTheStoredImagesInLightAndDark) {
  ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
  QApplication::setCursorFlashTime(0);  // a steady text cursor
  const bool update = qEnvironmentVariableIntValue("KELVO_UPDATE_LOOK") == 1;
  for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
    const QString name = brightness == Brightness::Dark ? QStringLiteral("look_dark.png") : QStringLiteral("look_light.png");
    const QImage grabbed = grabStrip(brightness);
    grabbed.save(QDir(QStringLiteral(KELVO_UI_TEST_OUTPUT)).filePath(name));
    const QString stored = QStringLiteral(KELVO_UI_TEST_DATA "/") + name;
    if (update) {
      ASSERT_TRUE(grabbed.save(stored));
    }
    const QImage expected = QImage(stored).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << stored.toStdString();
    ASSERT_EQ(grabbed.size(), expected.size()) << name.toStdString();
    int differing = 0;
    for (int y = 0; y < grabbed.height(); ++y) {
      for (int x = 0; x < grabbed.width(); ++x) differing += grabbed.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << name.toStdString() << ": see the grab in " KELVO_UI_TEST_OUTPUT;
  }
  ThemeController::instance().setBrightness(Brightness::Light, false);
}

}  // namespace
}  // namespace kelvo
