// Which scroll areas get bars, and the bars' sizes, with real widgets.
#include "look/always_scrollbar.h"
#include "kit_style.h"
#include "look/theme.h"
#include "navigator.h"
#include "overlay_host.h"
#include "theme_controller.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Adds nothing to its base. It is there to show that the policy goes by the exact type of an
// ancestor and not by inheritance.
class SubclassOfNoScrollbars : public NoScrollbars {};

// Stands for the image-editor view, which registers its own type.
class EditorView : public QWidget {};

// 200 rows are far more than the 400 pixel high window can show, so a missing bar comes from the
// policy and not from a list that fits.
QListWidget* longList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("Row %1").arg(i));
  return list;
}

class Scrolling : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    // The installed behaviour acts on the real widgets, while the member behavior is a second
    // object that the tests ask directly. The barless type is registered through a static call, so
    // the member knows of EditorView too.
    ScrollBehavior::install(std::make_unique<AppScrollBehavior>());
    AppScrollBehavior::addBarlessType<EditorView>();
    window.resize(500, 400);
    OverlayHost::install(&window);
    navigator = new Navigator(&window);
    navigator->resize(window.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    window.show();
  }

  // Takes the first route and not the current one, so it still gives the page while pop-ups are
  // open above it.
  QWidget* page() const { return navigator->routes().front()->content(); }

  // Leaves its route open, so calls stack up. The content must be read right after the push, while
  // that route is the current one.
  QWidget* popupContent(Route::Kind kind) {
    PopupRoute::Options options;
    options.kind = kind;
    (void)navigator->push(std::make_unique<PopupRoute>([] { return new QWidget; }, options));
    return navigator->current()->content();
  }

  QWidget window;
  Navigator* navigator = nullptr;
  AppScrollBehavior behavior;
};

TEST_F(Scrolling, ThePolicyTable) {
  auto* marker = new NoScrollbars(page());
  auto* subMarker = new SubclassOfNoScrollbars;
  subMarker->setParent(page());
  auto* calendar = new QCalendarWidget(page());
  auto* editor = new EditorView;
  editor->setParent(page());
  struct Case {
    const char* where;
    QWidget* parent;
    bool barless;
  };
  // The rows are evaluated in order, so the last three leave a dialog, a sheet and a pop-up open
  // at once.
  const Case cases[] = {
      {"a page", page(), false},
      {"under NoScrollbars", marker, true},
      {"under a subclass of NoScrollbars", subMarker, false},
      {"in the calendar", calendar, true},
      {"in the image-editor view", editor, true},
      {"a dialog", popupContent(Route::Kind::Dialog), false},
      {"a kit sheet", popupContent(Route::Kind::Sheet), false},
      {"a pop-up menu or the hints page", popupContent(Route::Kind::Popup), true},
  };
  for (const Case& c : cases) {
    auto* list = longList(c.parent);
    // The lists are alike and differ just in where they hang, so the answer has to come from their
    // ancestors or from the kind of route around them.
    EXPECT_EQ(behavior.barless(list), c.barless) << c.where;
  }
}

TEST_F(Scrolling, ALongListOnAPageShowsItsBarAndAPopupsListHasNone) {
  auto* layout = new QVBoxLayout(page());
  auto* list = longList(page());
  layout->addWidget(list);
  page()->show();
  // The layout must have run before the bar's visibility and width mean anything.
  QCoreApplication::processEvents();
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  EXPECT_EQ(list->verticalScrollBar()->width(), 10);  // 8 thick, 2 kept free beside the content
  EXPECT_EQ(scrollbarMetrics(Qt::Vertical).thickness, 8);
  EXPECT_EQ(scrollbarMetrics(Qt::Horizontal).thickness, 4);
  EXPECT_EQ(scrollbarMetrics(Qt::Horizontal).room, 6);

  QWidget* menu = popupContent(Route::Kind::Popup);
  auto* menuList = longList(menu);
  menuList->resize(200, 100);
  menuList->show();
  // The policy is checked and not the visibility: 200 rows in 100 pixels would call for a bar if
  // it were allowed.
  EXPECT_EQ(menuList->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Scrolling, DropDownListsHaveNoBarAndOneAreaCanOptOut) {
  auto* combo = new QComboBox(page());
  for (int i = 0; i < 100; ++i) combo->addItem(QStringLiteral("Choice %1").arg(i));
  page()->show();
  combo->showPopup();
  QCoreApplication::processEvents();
  EXPECT_EQ(combo->view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  combo->hidePopup();

  auto* heard = longList(page());
  // Set before the list is shown, and for this list alone. As a plain list on a page it would
  // otherwise get a bar.
  ScrollBehavior::setFor(heard, std::make_unique<NoScrollbarBehavior>());
  heard->show();
  EXPECT_EQ(heard->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

}  // namespace
}  // namespace kelvo

