// Fold cards and the remembered folds with a real preferences store in a
// temporary folder: the stored states, the single load, the writes of a
// toggle, a reading cut short by a value that is not a boolean, and the
// owner's imposed state.
#include "cards/fold_card.h"
#include "look/theme.h"
#include "preferences.h"
#include "theme_controller.h"

#include "test_support.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

class Folds : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    path = folder.file(QStringLiteral("preferences.json"));
  }
  void TearDown() override { KelvoFolds::resetForTesting(nullptr); }

  // A store on a file holding `json`, which the folds read at their next load.
  Preferences& storeWith(const QByteArray& json) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    store = std::make_unique<Preferences>(path);
    KelvoFolds::resetForTesting(store.get());
    return *store;
  }

  std::unique_ptr<KelvoFoldCard> card(const QString& id, std::optional<bool> open = std::nullopt) {
    auto made = std::make_unique<KelvoFoldCard>(KelvoFoldCard::Params{
        id, QStringLiteral("tune"), QStringLiteral("Card"), QStringLiteral("summary"), new QLabel(QStringLiteral("body")),
        false, open});
    made->resize(360, 240);
    made->show();
    return made;
  }

  testing::ScratchFolder folder;
  QString path;
  std::unique_ptr<Preferences> store;
};

TEST_F(Folds, AnEmptyStoreShowsCardsClosedAndTheBrowseCardOpen) {
  storeWith("{}");
  auto settings = card(QStringLiteral("camera.settings.interface"));
  testing::run(KelvoFolds::load());
  EXPECT_TRUE(KelvoFolds::loaded());
  EXPECT_FALSE(settings->isOpen());
  EXPECT_TRUE(KelvoFolds::isOpen(QStringLiteral("camera.home.browse")));
}

TEST_F(Folds, ACardBuiltBeforeTheLoadSwitchesToItsStoredStateWithoutWriting) {
  Preferences& prefs = storeWith(R"({"kelvo.fold.camera.settings.dual": true})");
  auto dual = card(QStringLiteral("camera.settings.dual"));
  EXPECT_FALSE(dual->isOpen());  // not read yet
  ASSERT_TRUE(testing::waitUntil([&] { return dual->isOpen(); }));
  EXPECT_TRUE(dual->panel()->open());
  EXPECT_EQ(prefs.keys(), QStringList{QStringLiteral("kelvo.fold.camera.settings.dual")});
  // A card built later reads the known state at once.
  auto again = card(QStringLiteral("camera.settings.dual"));
  EXPECT_TRUE(again->isOpen());
}

TEST_F(Folds, TogglingWritesExactlyTheCardsPreference) {
  Preferences& prefs = storeWith(R"({"camera.openCountdownOn": true})");
  auto burst = card(QStringLiteral("camera.settings.photo_burst"));
  testing::run(KelvoFolds::load());
  QTest::mouseClick(burst->panel()->header(), Qt::LeftButton);
  EXPECT_TRUE(burst->isOpen());
  testing::run(prefs.flush());
  EXPECT_EQ(prefs.getBool(QStringLiteral("kelvo.fold.camera.settings.photo_burst")), true);
  QTest::mouseClick(burst->panel()->header(), Qt::LeftButton);
  EXPECT_FALSE(burst->isOpen());
  testing::run(prefs.flush());
  EXPECT_EQ(prefs.getBool(QStringLiteral("kelvo.fold.camera.settings.photo_burst")), false);
  EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("camera.openCountdownOn"),
                                       QStringLiteral("kelvo.fold.camera.settings.photo_burst")}));
  // A new run reads it back from the file.
  Preferences reread(path);
  EXPECT_EQ(reread.getBool(QStringLiteral("kelvo.fold.camera.settings.photo_burst")), false);
}

TEST_F(Folds, AValueThatIsNotABooleanEndsTheReading) {
  storeWith(R"({"kelvo.fold.a": true, "x.kelvo.fold.z": "ignored", "kelvo.fold.b": true,)"
            R"( "kelvo.fold.bad": "yes", "kelvo.fold.c": true})");
  testing::run(KelvoFolds::load());
  EXPECT_TRUE(KelvoFolds::loaded());
  EXPECT_TRUE(KelvoFolds::isOpen(QStringLiteral("a"), false));
  EXPECT_TRUE(KelvoFolds::isOpen(QStringLiteral("b"), false));
  EXPECT_FALSE(KelvoFolds::isOpen(QStringLiteral("c"), false));  // after the bad value: not stored
  EXPECT_FALSE(KelvoFolds::isOpen(QStringLiteral("z"), false));
  auto c = card(QStringLiteral("c"));
  EXPECT_FALSE(c->isOpen());
}

TEST_F(Folds, ANullValueIsNoValueAndTheReadingGoesOn) {
  storeWith(R"({"kelvo.fold.a": null, "kelvo.fold.b": true})");
  testing::run(KelvoFolds::load());
  EXPECT_FALSE(KelvoFolds::isOpen(QStringLiteral("a"), false));
  EXPECT_TRUE(KelvoFolds::isOpen(QStringLiteral("a"), true));  // not stored
  EXPECT_TRUE(KelvoFolds::isOpen(QStringLiteral("b"), false));
}

TEST_F(Folds, EveryLoadSharesTheOneReading) {
  Preferences& prefs = storeWith(R"({"kelvo.fold.a": true})");
  auto first = KelvoFolds::load();
  // Changed after the reading began but before it ran: read as it is then.
  testing::run(prefs.setBool(QStringLiteral("kelvo.fold.a"), false));
  testing::run(std::move(first));
  testing::run(prefs.setBool(QStringLiteral("kelvo.fold.a"), true));
  testing::run(KelvoFolds::load());  // not read again
  EXPECT_FALSE(KelvoFolds::isOpen(QStringLiteral("a")));
}

TEST_F(Folds, AnImposedStateShowsAndTogglesStillStore) {
  Preferences& prefs = storeWith("{}");
  testing::run(KelvoFolds::load());
  auto imposed = card(QStringLiteral("camera.settings.permissions"), true);
  EXPECT_TRUE(imposed->isOpen());
  EXPECT_FALSE(prefs.containsKey(QStringLiteral("kelvo.fold.camera.settings.permissions")));
  QTest::mouseClick(imposed->panel()->header(), Qt::LeftButton);
  EXPECT_FALSE(imposed->isOpen());
  testing::run(prefs.flush());
  EXPECT_EQ(prefs.getBool(QStringLiteral("kelvo.fold.camera.settings.permissions")), false);
  imposed->setImposedOpen(true);  // unchanged: the toggled state stays
  EXPECT_FALSE(imposed->isOpen());
  imposed->setImposedOpen(false);
  imposed->setImposedOpen(true);  // changed: taken
  EXPECT_TRUE(imposed->isOpen());
}

// A title too long for a narrow card breaks its lines: the card stays as
// narrow as it is given, and the header is as high as every line needs; in
// a wide card again the title asks for one line only.
TEST_F(Folds, ALongTitleBreaksItsLinesInANarrowCardAndAllOfThemShow) {
  storeWith("{}");
  KelvoFoldCard made(KelvoFoldCard::Params{QStringLiteral("camera.settings.interface"), QStringLiteral("tune"),
                                           QStringLiteral("A title of many words that a narrow card cannot hold on one line"),
                                           QStringLiteral("summary"), new QLabel(QStringLiteral("body")), false,
                                           std::nullopt});
  made.resize(220, 400);
  made.show();
  testing::run(KelvoFolds::load());  // the card's own wait for the store ends before the store does
  QLabel* title = made.panel()->titleLabel();
  const int oneLine = title->fontMetrics().height();
  const auto allShown = [&] {
    return title->width() <= made.width() && title->height() >= title->heightForWidth(title->width());
  };
  EXPECT_TRUE(testing::waitUntil([&] { return allShown() && title->height() > 2 * oneLine; }))
      << title->width() << " wide, " << title->height() << " high, needs " << title->heightForWidth(title->width());
  EXPECT_LE(made.minimumSizeHint().width(), 220);
  made.resize(1400, 400);
  EXPECT_TRUE(testing::waitUntil([&] { return allShown() && title->minimumHeight() < 2 * oneLine; }))
      << title->width() << " wide, " << title->minimumHeight() << " high at least";
}

// A title broken in a narrow card keeps every line at its least height,
// so no layout above that may shrink it (a squeezed page) cuts its lower
// lines; and the card asks no layout above it for a height per width (a
// question every layout of a long page would pass on for every width
// tried, before the first frame too).
TEST_F(Folds, ATitleBrokenInANarrowCardKeepsEveryLineAtItsLeastAndAsksNoHeightForWidth) {
  storeWith("{}");
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* made = new KelvoFoldCard(KelvoFoldCard::Params{
      QStringLiteral("camera.settings.interface"), QStringLiteral("tune"),
      QStringLiteral("A title of many words that a narrow card cannot hold on one line"), QStringLiteral("summary"),
      new QLabel(QStringLiteral("body")), false, std::nullopt});
  column->addWidget(made);
  window.resize(240, 400);
  window.show();
  testing::run(KelvoFolds::load());
  EXPECT_FALSE(made->hasHeightForWidth());
  EXPECT_FALSE(window.layout()->hasHeightForWidth());
  QLabel* title = made->panel()->titleLabel();
  ASSERT_TRUE(testing::waitUntil([&] { return title->height() > 2 * title->fontMetrics().height(); }))
      << "the title shows " << title->height() << " high in a narrow card";
  EXPECT_GE(title->minimumSizeHint().height(), title->height());
  EXPECT_LE(title->minimumSizeHint().width(), title->width());
}

}  // namespace
}  // namespace kelvo
