// A window for the kit's widget tests: the application's themes and wheel
// rule, an overlay host and a navigator with one page, shown and active
// offscreen.
#pragma once

#include "navigator.h"
#include "look/page_wheel.h"
#include "look/theme.h"
#include "overlay_host.h"
#include "theme_controller.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace kelvo::testing {

class KitWindow {
 public:
  explicit KitWindow(std::function<QWidget*()> page = {}, QSize size = QSize(800, 600)) {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    installPageWheel();
    root.resize(size);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    navigator->resize(root.size());
    auto build = page ? std::move(page) : [] { return new QWidget; };
    (void)navigator->push(std::make_unique<PageRoute>(std::move(build)));
    root.show();
    QApplication::setActiveWindow(&root);
  }

  QWidget* page() const { return navigator->routes().front()->content(); }
  // The content of the route on top.
  QWidget* top() const { return navigator->current()->content(); }
  std::size_t depth() const { return navigator->routes().size(); }

  QWidget root;
  Navigator* navigator = nullptr;
};

}  // namespace kelvo::testing
