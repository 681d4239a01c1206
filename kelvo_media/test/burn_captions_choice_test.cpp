/*
 * Checks that askBurnCaptions gives the same answer, a present but empty string, with and without
 * a burner set.
 */
#include "ui/burn_captions_choice.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(BurnCaptionsChoice, SharesTheFileUnchangedEvenWithABurnerInstalled) {
  QWidget screen;
  EXPECT_EQ(testing::run(askBurnCaptions(&screen, QStringLiteral("/videos/a.mp4"), QStringLiteral("share"))),
            std::optional<QString>(QString()));
  bool burned = false;
  captionBurner() = [&burned](QString path) -> QCoro::Task<QString> {
    burned = true;
    co_return path + QStringLiteral(".captioned.mp4");
  };
  EXPECT_EQ(testing::run(askBurnCaptions(&screen, QStringLiteral("/videos/a.mp4"), QStringLiteral("share"))),
            std::optional<QString>(QString()));
  EXPECT_FALSE(burned);
  // The burner outlives this test as shared state, and the lambda refers to the local burned, so
  // it must be cleared.
  captionBurner() = nullptr;
}

}  // namespace
}  // namespace kelvo
