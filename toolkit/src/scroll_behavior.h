// The application-wide scroll behaviour: decides, for every scroll area as
// it is shown, whether it gets scrollbars. Bars are drawn by the kit's style
// (always visible with their track, draggable, 8 thick vertical with 10 kept
// beside the content, 4 thick horizontal with 6 kept below it).
//
//   ScrollBehavior::install(std::make_unique<AppScrollBehavior>());
//   ScrollBehavior::setFor(area, std::make_unique<NoScrollbarBehavior>());
#pragma once

#include <QAbstractScrollArea>

#include <memory>

namespace kelvo {

class ScrollBehavior {
 public:
  virtual ~ScrollBehavior() = default;

  // Whether the scroll area (or anything below it) at `context` shows no bars.
  virtual bool barless(const QWidget* context) const = 0;
  // Gives `area` its bars, or turns them off when barless.
  void apply(QAbstractScrollArea* area) const;

  // The behaviour of every scroll area from now on (replaces the one before).
  static void install(std::unique_ptr<ScrollBehavior> behavior);
  static const ScrollBehavior* installed();
  // A behaviour for one area alone, kept with it.
  static void setFor(QAbstractScrollArea* area, std::unique_ptr<ScrollBehavior> behavior);
};

}  // namespace kelvo
