// Every banner shown while a test program runs, in order. A banner closes
// by itself after a few seconds, so a test that waits for a slow step
// reads what was told here rather than what still shows once the step has
// ended (which, on a loaded machine, may already be nothing).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::testing {

// The texts of the banners shown since the program started or since
// forgetBanners(), oldest first.
QStringList bannersShown();

// The text of the last banner shown (since forgetBanners()), whether or
// not it still shows.
std::optional<QString> lastBanner();

void forgetBanners();

// Starts listening; the test main calls it once the application exists.
void listenForBanners();

}  // namespace kelvo::testing
