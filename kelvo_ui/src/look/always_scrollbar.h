// The application's scroll behaviour: every scroll area shows an always-
// visible, draggable scrollbar with its track (drawn by the kit's style),
// except inside pop-up menus, drop-down lists and other pop-up routes (the
// hints page, the image editor's own sheets), inside the date picker's
// calendar and year grids, inside the image-editor view and its editor
// screens, and under a NoScrollbars marker. Dialogs and the kit's bottom
// sheets do get bars.
//
//   ScrollBehavior::install(std::make_unique<AppScrollBehavior>());   // the application
//   ScrollBehavior::setFor(text, std::make_unique<NoScrollbarBehavior>());  // one area
//   AppScrollBehavior::addBarlessType<ImageEditorView>();
#pragma once

#include "scroll_behavior.h"

#include <QWidget>

#include <typeindex>
#include <typeinfo>

namespace kelvo {

// A marker: no scroll area below it gets bars.
class NoScrollbars : public QWidget {
  Q_OBJECT
 public:
  explicit NoScrollbars(QWidget* parent = nullptr) : QWidget(parent) {}
};

class AppScrollBehavior final : public ScrollBehavior {
 public:
  bool barless(const QWidget* context) const override;

  // Ancestors of exactly this type (subtypes do not count) hide the bars of
  // everything below them: the image-editor view and its editor screens
  // register themselves here; NoScrollbars and the calendar are always in.
  template <class T>
  static void addBarlessType() {
    addBarlessType(std::type_index(typeid(T)));
  }
  static void addBarlessType(std::type_index type);
};

// No bars, for one area.
class NoScrollbarBehavior final : public ScrollBehavior {
 public:
  bool barless(const QWidget*) const override { return true; }
};

}  // namespace kelvo
