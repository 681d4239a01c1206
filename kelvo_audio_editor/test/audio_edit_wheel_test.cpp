// The wheel over the sound editor's settings scrolls the page: Volume and
// Speed, under the pointer or scrolled under it, keep their values and
// the draft keeps them too, until the slider is given the focus.
#include "audio_edit_fixture.h"
#include "wheel_turn.h"

#include "cards/fold_card.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST_F(AudioEditPageTest, TheWheelScrollsThePageAndLeavesVolumeAndSpeedAsTheyWere) {
  root.resize(700, 420);
  navigator->resize(root.size());
  QApplication::setActiveWindow(&root);
  AudioEditPage* page = open(sound);
  ASSERT_TRUE(page->sound());
  for (KelvoFoldCard* card : page->findChildren<KelvoFoldCard*>())
    card->setImposedOpen(true);
  page->setVolume(1.1, true);
  auto* volume = qobject_cast<QSlider*>(page->findControl(QStringLiteral("volume")));
  auto* speed = qobject_cast<QSlider*>(page->findControl(QStringLiteral("speed")));
  ASSERT_TRUE(volume && speed);
  QScrollArea* list = nullptr;
  for (QScrollArea* area : page->findChildren<QScrollArea*>())
    if (area->isAncestorOf(volume)) list = area;
  ASSERT_NE(list, nullptr);
  QCoreApplication::processEvents();
  ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the page does not scroll here";
  // The first draft's mark takes the sound's fingerprint once it is read.
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<Json> draft = run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound));
    return draft && (*draft)["source"].contains("content");
  }));
  const Json stored = *run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound));

  for (QSlider* slider : {volume, speed}) {
    SCOPED_TRACE(slider->objectName().toStdString());
    list->ensureWidgetVisible(slider, 0, 200);
    QCoreApplication::processEvents();
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    testing::turnWheel(slider, -5);
    QCoreApplication::processEvents();
    EXPECT_LT(list->verticalScrollBar()->value(), scrolled) << "the page did not scroll";
    EXPECT_EQ(page->volume(), 1.1);
    EXPECT_EQ(page->speed(), 1.0);
    EXPECT_EQ(*run(MediaDrafts::instance().load(QStringLiteral("audio_edit"), sound)), stored);
  }
  // Given the focus, the slider takes the wheel.
  list->ensureWidgetVisible(speed, 0, 200);
  speed->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(speed->hasFocus());
  testing::turnWheel(speed, -1);
  EXPECT_NE(page->speed(), 1.0);
}

}  // namespace
}  // namespace kelvo
