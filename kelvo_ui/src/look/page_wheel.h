// The mouse wheel over a scroll area scrolls it: a choice box, a slider or
// a number box under the pointer takes the wheel only while it has the
// keyboard focus (a click or Tab gives it; the wheel never does), so no
// value changes because the page scrolled a control under the pointer.
// One event filter of the application serves every scroll area of the
// program, also the controls built later; the application installs it
// once, before its first page.
//
//   installPageWheel();
#pragma once

namespace kelvo {

void installPageWheel();
bool pageWheelInstalled();

}  // namespace kelvo
