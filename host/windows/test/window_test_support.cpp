/*
 * Gives the window tests copies of the engine journal, a message pump that returns once the queue
 * is empty, and rectangles that can be compared and printed.
 */
#include "window_test_support.h"

#include "host_constants.h"

#include <ostream>

namespace kelvo::host::testing {

std::vector<std::string> Journal() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < KelvoStandInJournalSize(); ++i) lines.emplace_back(KelvoStandInJournalLine(i));
  return lines;
}

std::vector<std::string> JournalLines(const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : Journal()) {
    // Looks for a match at position 0 only; an empty prefix matches every line.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

EngineProject TestProject() { return MakeEngineProject(WidenAscii(kDataFolder), {}); }

RECT WindowBounds(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  return bounds;
}

RECT ChildBounds(HWND child) {
  RECT bounds = WindowBounds(child);
  // Treats the RECT as two points: with the parent's client origin at (100, 50), a corner at (105,
  // 55) becomes (5, 5).
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

}  // namespace kelvo::host::testing

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const RECT& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom << ")";
}
