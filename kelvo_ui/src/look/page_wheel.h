// The mouse wheel in a scrolling page scrolls the page: a choice box, a
// slider or a number box under the pointer takes the wheel only while it
// has the keyboard focus (a click or Tab gives it; the wheel never does).
// One event filter of the application serves every marked page, also the
// controls a page builds anew later.
//
//   scroll_ = new QScrollArea;
//   wheelScrollsPage(scroll_);
#pragma once

class QAbstractScrollArea;

namespace kelvo {

void wheelScrollsPage(QAbstractScrollArea* area);

}  // namespace kelvo
