// The transcript editors of the cards: debounced saves that keep every
// edited item, saved also when the screen goes.
#include "home_test_support.h"

#include "messages/notification_bar.h"
#include "banner_log.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

// The checks compare two views of the same words: wordEditors() is what the card shows, textsOf()
// what the roll holds.
class SpokenWords : public HomeTest {
 protected:
  // Both recordings get the same two spans, so a change saved to the wrong item would show up in
  // the other's texts.
  void storeTwoRecordings() {
    a = writeFile(soundFolder() + QStringLiteral("/a.m4a"), "a");
    b = writeFile(soundFolder() + QStringLiteral("/b.m4a"), "b");
    const Json words = {{"words", {{{"start", 0}, {"end", 900}, {"text", "hello"}},
                                   {{"start", 65000}, {"end", 66000}, {"text", "world"}}}}};
    storeRoll(Json::array({storedItem(a, "audio", "2024-05-02T10:00:00.000Z", words),
                           storedItem(b, "audio", "2024-05-01T10:00:00.000Z", words)}));
  }
  TakenCard* cardOf(const QString& path) const {
    for (TakenCard* card : page().list()->cards())
      if (card->item().path() == path) return card;
    return nullptr;
  }
  // Reads the roll's items and no widget, so it still works once the window is gone.
  QStringList textsOf(const QString& path) const {
    QStringList texts;
    for (const CameraItem& item : items())
      if (item.path() == path)
        for (const TimedWords& span : item.words()) texts << span.text();
    return texts;
  }
  QString a, b;
};

// The second edit falls within the first one's wait and must not displace it, although it belongs
// to another item.
TEST_F(SpokenWords, EditsOfTwoItemsWithinTheDebounceAreBothSaved) {
  storeTwoRecordings();
  openPage();
  ASSERT_NE(cardOf(a), nullptr);
  ASSERT_EQ(cardOf(a)->wordEditors().size(), 2u);
  // The saved text is trimmed to "hi there", while the editor keeps the spaces as typed.
  cardOf(a)->wordEditors()[0]->setPlainText(QStringLiteral("  hi there "));
  cardOf(b)->wordEditors()[1]->setPlainText(QString());
  EXPECT_EQ(textsOf(a), QStringList({"hello", "world"}));  // not yet
  ASSERT_TRUE(waitUntil([&] { return textsOf(a) == QStringList({"hi there", "world"}); }));
  ASSERT_TRUE(waitUntil([&] { return textsOf(b) == QStringList({"hello", ""}); }));  // an emptied span stays
  // The card stayed through the save, so typing goes on in it.
  ASSERT_NE(cardOf(a), nullptr);
  EXPECT_EQ(cardOf(a)->wordEditors()[0]->toPlainText(), QStringLiteral("  hi there "));
  // The emptied second span adds nothing to the transcript, not even a trailing space.
  EXPECT_EQ(page().taken().transcriptOf(cardOf(b)->item()), QStringLiteral("hello"));
}

TEST_F(SpokenWords, PendingEditsAreSavedWhenTheScreenGoes) {
  storeTwoRecordings();
  openPage();
  cardOf(a)->wordEditors()[1]->setPlainText(QStringLiteral("earth"));
  // From here on page() and cardOf() have no window to look in; only the roll can show the save.
  window.reset();  // the screen goes before the debounce ends
  ASSERT_TRUE(waitUntil([&] { return textsOf(a) == QStringList({"hello", "earth"}); }));
  EXPECT_EQ(textsOf(b), QStringList({"hello", "world"}));
}

TEST_F(SpokenWords, AWordEditThatCannotBeStoredSaysSoAndIsKeptToBeSavedWithTheNext) {
  FullStoreDisk disk(scratch.file(QStringLiteral("disk")));
  // The store is replaced before the recordings are stored and the page opens, so that both use
  // the file on the disk that can be filled.
  store = std::make_unique<Preferences>(disk.file());
  storeTwoRecordings();
  openPage();
  disk.fill();
  cardOf(a)->wordEditors()[0]->setPlainText(QStringLiteral("hi"));
  ASSERT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == "Could not keep the change: The disk is full. Make room on it and try again."; }));
  EXPECT_EQ(textsOf(a), QStringList({"hello", "world"}));
  ASSERT_NE(cardOf(a), nullptr);
  EXPECT_EQ(cardOf(a)->wordEditors()[0]->toPlainText(), QStringLiteral("hi"));
  // With room again, the next edit saves both.
  disk.makeRoom();
  // Only the second span is typed in here; "hi" can reach the roll only from the edit kept after
  // the failed save.
  cardOf(a)->wordEditors()[1]->setPlainText(QStringLiteral("earth"));
  ASSERT_TRUE(waitUntil([&] { return textsOf(a) == QStringList({"hi", "earth"}); }));
  // A second Preferences reads the file afresh, which shows that the change reached the disk and
  // not just memory.
  EXPECT_EQ(Preferences(disk.file()).getString(CameraRoll::kRollKey), store->getString(CameraRoll::kRollKey));
}

}  // namespace
}  // namespace kelvo::testing
