// Writes gallery_light.png and gallery_dark.png into the given folder (the
// current one by default): the kit's controls, a tooltip and a banner.
#include "look/always_scrollbar.h"
#include "gallery_page.h"
#include "look/theme.h"
#include "messages/notification_bar.h"
#include "overlay_host.h"
#include "theme_controller.h"
#include "tooltips.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <cstdio>

// Renders one window per brightness and saves each as a PNG, printing its path. The first failed
// save ends the run with 1, so a failure on the light picture leaves the dark one unwritten.
int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first; a
  // value already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  using namespace kelvo;
  ThemeController& themes = ThemeController::instance();
  themes.setThemes(AppTheme::light(), AppTheme::dark());
  Tooltips::install();
  ScrollBehavior::install(std::make_unique<AppScrollBehavior>());
  for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
    // Must precede the page, whose constructor reads the current styles.
    themes.setBrightness(brightness, false);
    QWidget window;
    window.resize(960, 640);
    OverlayHost::install(&window);
    auto* page = new GalleryPage(&window);
    page->resize(window.size());
    window.show();
    window.activateWindow();
    for (auto* field : page->findChildren<QLineEdit*>()) {
      // Done after the window is shown and activated, as a widget holds the keyboard focus only in
      // an active window.
      if (field->property("galleryFocus").toBool()) field->setFocus();
    }
    NotificationBar::show(page, QStringLiteral("A banner: the kit's one channel for short messages."),
                          {.action = NotificationBar::Action{QStringLiteral("Undo"), {}}});
    auto buttons = page->findChildren<QWidget*>();
    for (QWidget* w : buttons) {
      if (w->toolTip() == QStringLiteral("Show hints")) Tooltips::showFor(w);
    }
    // Lets pending layout, focus and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QString name = brightness == Brightness::Dark ? QStringLiteral("gallery_dark.png") : QStringLiteral("gallery_light.png");
    if (!window.grab().save(out.filePath(name))) {
      std::fprintf(stderr, "kit gallery: cannot write %s\n", qPrintable(out.filePath(name)));
      return 1;
    }
    std::printf("%s\n", qPrintable(out.filePath(name)));
    // The bubble belongs to a button that is destroyed with the window at the end of this pass.
    Tooltips::hide();
  }
  return 0;
}
