// What the host's window tests share: the stand-in engine's journal, the
// message pump, and the project the host hands the engine.
#pragma once

#include "engine_project.h"
#include "stand_in_engine_control.h"
#include "win32_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::host::testing {

// Resets the stand-in engine for each test.
class StandInTest : public ::testing::Test {
 protected:
  StandInTest() { KelvoStandInReset(); }
  ~StandInTest() override { KelvoStandInReset(); }
};

std::vector<std::string> Journal();
// The journal lines that start with `prefix`.
std::vector<std::string> JournalLines(const std::string& prefix);

// Handles every message waiting for this thread.
void PumpMessages();

// The project of the entry, with no arguments.
EngineProject TestProject();

// The window's rectangle in screen coordinates, and a child's rectangle in
// its parent's client coordinates.
RECT WindowBounds(HWND window);
RECT ChildBounds(HWND child);

}  // namespace kelvo::host::testing

// For readable expectations on rectangles.
bool operator==(const RECT& a, const RECT& b);
void PrintTo(const RECT& rect, std::ostream* out);
