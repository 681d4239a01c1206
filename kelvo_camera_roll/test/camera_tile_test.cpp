// The gallery tile with real widgets offscreen over real files: photos
// written by Qt, clips made with FFmpeg, lengths and last frames through
// the real media service.
#include "ui/camera_tile.h"
#include "ui/roll_picture.h"

#include "services/media_facts.h"

#include "named_pipe.h"
#include "pool_latch.h"
#include "roll_test_support.h"
#include "turned_clip.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::MediaRollTest;
using testing::run;
using testing::storedItem;
using testing::waitUntil;
using testing::writeFile;

// How long a video's first frame or its length may take to be learnt on a busy machine.
constexpr auto kFramePatience = 30s;

// Writes a JPEG of one colour and makes its folder if needed. The size is what the tests recognise
// a picture by: decoded 300 wide, 1200 by 900 becomes 300 by 225. Writing to a path in use
// replaces the photo there.
QString writePhoto(const QString& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(image.save(path, "JPEG"));
  return path;
}

// An item made directly from a path, not taken from the roll, with the same fixed time for every
// file. Tests of pairs, trash and renaming take their items from the loaded roll instead.
CameraItem itemOf(const QString& path, CameraKind kind) {
  return CameraItem(path, lastComponent(path), QString(), kind, 1'700'000'000'000'000);
}

// Shows tiles in one window and finds their parts by object name. The tiles are children of the
// window, which belongs to this class, so they are destroyed before the roll of the base class
// that they were given.
class CameraTileTest : public MediaRollTest {
 protected:
  CameraTileTest() { window.resize(400, 400); }

  // A tile of `item`, 140 square, shown.
  CameraTile* show(const CameraItem& item, std::function<void()> onTap = {}, std::function<void()> onLongPress = {}) {
    // The window owns the tile. Earlier tiles stay where they are, and a later one at the same
    // place lies on top, so a press reaches the newest.
    auto* tile = new CameraTile(CameraEntry::roll(item), std::move(onTap), std::move(onLongPress), roll.get(), &window);
    tile->setGeometry(0, 0, 140, 140);
    window.show();
    tile->show();
    return tile;
  }
  // The pointer at `at` of the window, delivered to the widget there as the
  // window system would.
  void press(QTest::MouseAction action, QPoint at) {
    // childAt passes over widgets that are transparent for the mouse, so a badge or inset that
    // failed to let taps through would be the target here and the tile would count none.
    QWidget* target = window.childAt(at);
    ASSERT_TRUE(target);
    QTest::mouseEvent(action, target, Qt::LeftButton, {}, target->mapFrom(&window, at));
  }
  // The tile's own picture (not the inset's).
  static RollPicture* pictureOf(CameraTile* tile) {
    // The search is limited to direct children because the inset of a pair has a RollPicture of
    // its own deeper down, and an unlimited search could return that one.
    return tile->findChild<QWidget*>(QStringLiteral("tile"))->findChild<RollPicture*>(QString(), Qt::FindDirectChildrenOnly);
  }
  static QLabel* label(QWidget* within, const char* name) { return within->findChild<QLabel*>(QLatin1String(name)); }
  // The text of a badge, or nothing when it shows its icon alone.
  static std::optional<QString> badgeText(QWidget* badge) {
    QLabel* text = label(badge, "badgeText");
    // Asks whether the label itself is hidden within the badge, whatever the state of the window
    // around it.
    if (!text->isVisibleTo(badge)) return std::nullopt;
    return text->text();
  }

  // Parent of every tile, and wide enough for two of them side by side.
  QWidget window;
};

TEST(CameraTileLength, WholeSecondsUnderAnHourAsMinutesFromAnHourWithHours) {
  // Parts of a second are cut off, not rounded: 59:59.9 stays 59:59 and does not become an hour.
  // With hours the minutes take two digits, so twelve hours and 30 seconds read 12:00:30.
  const std::vector<std::pair<std::chrono::microseconds, const char*>> cases{
      {0s, "0:00"},
      {4min + 5s + 999ms, "4:05"},
      {59min + 59s + 900ms, "59:59"},
      {1h, "1:00:00"},
      {1h + 2min + 3s, "1:02:03"},
      {12h + 30s, "12:00:30"},
  };
  for (const auto& [length, text] : cases) EXPECT_EQ(lengthText(length), QLatin1String(text)) << text;
}

// The length and the frame arrive separately and later, so the tile is checked first without them
// and then after a wait for each.
TEST_F(CameraTileTest, AVideoShowsItsLastFrameAndItsLengthOnceKnownAtOnce) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .sound = false});
  CameraTile* first = show(itemOf(clip, CameraKind::video));
  auto* badge = first->findChild<QWidget*>(QStringLiteral("lengthBadge"));
  ASSERT_TRUE(badge);
  EXPECT_EQ(label(badge, "badgeIcon")->text(), "play_arrow");
  EXPECT_FALSE(badgeText(badge));  // asked for, not known yet
  EXPECT_TRUE(pictureOf(first)->image().isNull());
  ASSERT_TRUE(waitUntil([&] { return badgeText(badge).has_value(); }));
  EXPECT_EQ(badgeText(badge), "0:02");
  ASSERT_TRUE(waitUntil([&] { return !pictureOf(first)->pending(); }, kFramePatience));
  EXPECT_EQ(pictureOf(first)->image().width(), 300);  // the media service's frame, decoded 300 wide
  // A QRect's bottom is its top plus its height less one, so a badge 4 from the lower edge of a
  // 140 tile ends at 135.
  EXPECT_EQ(badge->geometry().bottomLeft(), QPoint(4, 140 - 4 - 1));

  // Another tile of the same video: the length at once.
  CameraTile* second = show(itemOf(clip, CameraKind::video));
  // Read without a wait, so the length must have been remembered from the first tile's question
  // instead of being asked for again.
  EXPECT_EQ(badgeText(second->findChild<QWidget*>(QStringLiteral("lengthBadge"))), "0:02");
  EXPECT_FALSE(first->dual());
}

TEST_F(CameraTileTest, AVideoTaggedAsTurnedShowsItsFrameUpright) {
  const std::optional<testing::TurnedClip> clip = testing::makeTurnedClip(scratch.path());
  ASSERT_TRUE(clip);
  CameraTile* tile = show(itemOf(clip->path, CameraKind::video));
  ASSERT_TRUE(waitUntil([&] { return !pictureOf(tile)->pending(); }, kFramePatience));
  const QImage frame = pictureOf(tile)->image();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.width(), 300);
  // Upright, a frame 300 wide is about 533 high, a ratio of 1.78. Left unturned, it would be wider
  // than high, and the ratio would be 0.56.
  EXPECT_NEAR(double(frame.height()) / frame.width(), 320.0 / 180.0, 0.02);
  EXPECT_TRUE(clip->looksUpright(frame));
  // The tile shows it so (the square cut from its middle keeps both sides).
  const QImage shown = pictureOf(tile)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // One row through the middle, sampled 10 pixels in from each side, is enough to see which colour
  // is on which side. The clip says which one to expect on the left.
  const int y = shown.height() / 2;
  EXPECT_TRUE(clip->redOnLeft ? testing::isRed(shown.pixel(10, y)) && testing::isBlue(shown.pixel(shown.width() - 10, y))
                              : testing::isBlue(shown.pixel(10, y)) && testing::isRed(shown.pixel(shown.width() - 10, y)));
}

TEST_F(CameraTileTest, AVideoThatCannotBeReadShowsThePlayIconAloneAndThePlaceholder) {
  const QString broken = writeFile(scratch.file(QStringLiteral("broken.mp4")), "not a video");
  CameraTile* tile = show(itemOf(broken, CameraKind::video));
  // Asks the service directly and waits for its answer, which must be no length, before looking at
  // what the tile made of the same file.
  EXPECT_FALSE(run(MediaFacts::instance().length(broken)));
  ASSERT_TRUE(waitUntil([&] { return !pictureOf(tile)->pending(); }));
  // The condition is never true, so this just lets 100 ms pass. The badge has no text before the
  // answer and none after it, so there is no change to wait for.
  waitUntil([] { return false; }, 100ms);  // the tile's own question settles too
  EXPECT_TRUE(pictureOf(tile)->image().isNull());
  EXPECT_EQ(RollPicture::glyphOf(CameraKind::video), "videocam");
  auto* badge = tile->findChild<QWidget*>(QStringLiteral("lengthBadge"));
  // The badge stays, with its icon alone: an unknown length hides the text, not the badge.
  EXPECT_TRUE(badge->isVisibleTo(tile));
  EXPECT_FALSE(badgeText(badge));
}

// Opening a named pipe to read waits until something opens it to write, and here nothing does. A
// loader that opened it like a photo would hold its thread, so an ordinary photo beside it must
// still get its picture.
TEST_F(CameraTileTest, ANamedPipeUnderAPhotosNameShowsThePlaceholderAndHoldsNoThread) {
  ASSERT_TRUE(QDir().mkpath(cameraFolder()));
  testing::NamedPipe pipe(inCamera(QStringLiteral("pipe.jpg")));
  ASSERT_TRUE(pipe.made());
  const QString photo = writePhoto(inCamera(QStringLiteral("photo.jpg")), {1200, 900});
  CameraTile* piped = show(itemOf(pipe.path(), CameraKind::photo));
  CameraTile* shown = show(itemOf(photo, CameraKind::photo));
  // show() puts each tile in the same corner, so the second is moved aside and both are in view.
  shown->setGeometry(150, 0, 140, 140);
  ASSERT_TRUE(waitUntil([&] { return !pictureOf(piped)->pending() && !pictureOf(shown)->pending(); }))
      << "a tile's picture never came";
  EXPECT_TRUE(pictureOf(piped)->image().isNull());
  EXPECT_EQ(pictureOf(shown)->image().size(), QSize(300, 225));
  // Checked last, when both pictures have settled: a thread left waiting on the pipe would still
  // be there.
  EXPECT_FALSE(testing::waitsOnAPipe());
}

// A photo written anew under its old name (by another program) shows its
// new picture, not the one decoded from the file it replaced.
TEST_F(CameraTileTest, APhotoWrittenAgainUnderItsNameShowsItsNewPicture) {
  const QString path = writePhoto(inCamera(QStringLiteral("again.jpg")), {1200, 900});
  const auto shown = [&] {
    // A new widget on every call, gone when the call returns, so an old picture could come only
    // from something kept outside the widget.
    RollPicture picture(path, CameraKind::photo, 300, 0, &window);
    picture.setGeometry(0, 0, 140, 140);
    window.show();
    picture.show();
    EXPECT_TRUE(waitUntil([&] { return !picture.pending(); })) << "no picture came";
    return picture.image().size();
  };
  EXPECT_EQ(shown(), QSize(300, 225));
  writePhoto(path, {400, 1200});
  QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  // 400 by 1200 decoded 300 wide is 300 by 900, a shape that cannot be mistaken for the first
  // photo's 300 by 225.
  EXPECT_EQ(shown(), QSize(300, 900)) << "the picture of the replaced file was shown";
}

TEST_F(CameraTileTest, TheBackHalfOfAPairShowsItsFrontHalfUntilTheFrontIsTrashed) {
  const QString back = writePhoto(inCamera(QStringLiteral("Kelvo back.jpg")), {1200, 900});
  const QString front = writePhoto(inCamera(QStringLiteral("Kelvo front.jpg")), {300, 400});
  // The two halves belong together by their common pairId, and side tells which is which. They are
  // stored a millisecond apart.
  storeRoll(Json::array({storedItem(back, "photo", "2024-05-01T10:00:00.000Z", {{"pairId", "p1"}, {"side", "back"}}),
                         storedItem(front, "photo", "2024-05-01T10:00:00.001Z", {{"pairId", "p1"}, {"side", "front"}})}));
  CameraRoll& made = loadedRoll();
  ASSERT_EQ(items().size(), 2u);
  // The order of the roll is not taken for granted: the half found first decides which index is
  // the back.
  const bool backFirst = items()[0].side() == QStringLiteral("back");
  const CameraItem backItem = items()[backFirst ? 0 : 1];
  const CameraItem frontItem = items()[backFirst ? 1 : 0];
  ASSERT_EQ(backItem.side(), "back");

  int taps = 0;
  // Holds back decoding until release(), so that the pictures can be seen pending. Without it they
  // might be decoded before the checks run.
  testing::PoolLatch held;
  CameraTile* tile = show(backItem, [&taps] { ++taps; });
  EXPECT_TRUE(tile->dual());
  EXPECT_TRUE(pictureOf(tile)->pending());  // decoded off the application thread
  auto* inset = tile->findChild<QWidget*>(QStringLiteral("dualInset"));
  auto* badge = tile->findChild<QWidget*>(QStringLiteral("dualBadge"));
  ASSERT_TRUE(inset && badge);
  // The inset is 44 square and 6 from the lower right corner: 140 - 6 - 44 puts its left and top
  // at 90.
  EXPECT_EQ(inset->geometry(), QRect(140 - 6 - 44, 140 - 6 - 44, 44, 44));
  EXPECT_EQ(badge->geometry().topRight(), QPoint(140 - 4 - 1, 4));
  EXPECT_EQ(badgeText(badge), "DUAL");
  EXPECT_EQ(label(badge, "badgeIcon")->text(), "switch_video");
  // The picture of a pair is drawn in by 3 on each side, leaving 134 of 140. A tile without a
  // partner fills the whole square, as checked at the end.
  EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("tile"))->geometry(), QRect(3, 3, 134, 134));
  auto* insetPicture = inset->findChild<RollPicture*>();
  EXPECT_TRUE(insetPicture->pending());
  held.release();
  ASSERT_TRUE(waitUntil([&] { return !insetPicture->pending() && !pictureOf(tile)->pending(); }));
  // The different shapes prove which file is where: 300 by 400 at 120 wide is 160 high, and 1200
  // by 900 at 300 wide is 225 high.
  EXPECT_EQ(insetPicture->image().size(), QSize(120, 160));     // the front half, 120 wide
  EXPECT_EQ(pictureOf(tile)->image().size(), QSize(300, 225));  // the back half, 300 wide
  // The inset and the badge let taps through to the tile.
  press(QTest::MouseClick, inset->geometry().center());
  press(QTest::MouseClick, badge->geometry().center());
  EXPECT_EQ(taps, 2);

  // Only the back half shows its partner; the front half is an ordinary tile even while both are
  // in the roll.
  EXPECT_FALSE(show(frontItem)->dual());
  ASSERT_TRUE(run(made.trash(frontItem)));
  // The same item as before, still with its pairId. The new tile is single because its partner has
  // left the roll, so the item alone does not decide it.
  CameraTile* alone = show(backItem);
  EXPECT_FALSE(alone->dual());
  EXPECT_FALSE(alone->findChild<QWidget*>(QStringLiteral("dualInset")));
  EXPECT_EQ(alone->findChild<QWidget*>(QStringLiteral("tile"))->geometry(), QRect(0, 0, 140, 140));
}

TEST_F(CameraTileTest, TheSizeTagShowsTheSizeAndAnUnreadableSizeShowsNone) {
  const QString photo = writePhoto(scratch.file(QStringLiteral("photo.jpg")), {64, 48});
  CameraTile* tile = show(itemOf(photo, CameraKind::photo));
  auto* tag = tile->findChild<QLabel*>(QStringLiteral("SizeTag"));
  ASSERT_TRUE(tag);
  EXPECT_TRUE(tag->isVisibleTo(tile));
  EXPECT_EQ(tag->text(), formatBytes(QFileInfo(photo).size()));
  EXPECT_EQ(tag->pos(), QPoint(4, 4));
  EXPECT_FALSE(tile->findChild<QWidget*>(QStringLiteral("lengthBadge")));

  CameraTile* gone = show(itemOf(scratch.file(QStringLiteral("gone.jpg")), CameraKind::photo));
  // The tag still exists for a file that is not there, but it is hidden, so no made-up size is
  // shown.
  EXPECT_FALSE(gone->findChild<QLabel*>(QStringLiteral("SizeTag"))->isVisibleTo(gone));
  // A missing photo also has to end its loading: pending turns false and the image stays null,
  // which leaves the placeholder.
  ASSERT_TRUE(waitUntil([&] { return !pictureOf(gone)->pending(); }));
  EXPECT_TRUE(pictureOf(gone)->image().isNull());
}

TEST_F(CameraTileTest, ASoundShowsTheWaveformPlaceholderWithItsNameInAtMostTwoLines) {
  const QString sound = writeFile(scratch.file(QStringLiteral("Birds.m4a")), "sound");
  CameraTile* tile = show(itemOf(sound, CameraKind::audio));
  // Checked at once, without a wait: a sound has no picture to decode, so nothing is ever started
  // for it.
  EXPECT_FALSE(pictureOf(tile)->pending());
  EXPECT_TRUE(pictureOf(tile)->image().isNull());
  EXPECT_EQ(RollPicture::glyphOf(CameraKind::audio), "graphic_eq");
  QLabel* name = label(tile, "name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text(), "Birds.m4a");
  // 4 above the lower edge, which is 135 as the last row of a 140 tile. The height of exactly one
  // line shows that a short name takes no more room than it needs.
  EXPECT_EQ(name->geometry().bottom(), 140 - 4 - 1);
  EXPECT_EQ(name->height(), name->fontMetrics().lineSpacing());
  EXPECT_FALSE(tile->findChild<QWidget*>(QStringLiteral("lengthBadge")));

  const QString longName = scratch.file(QStringLiteral("A recording of the morning birds in the garden by the lake.m4a"));
  QLabel* cut = label(show(itemOf(writeFile(longName, "sound"), CameraKind::audio)), "name");
  // The height is measured in lines of the label's own font, so the check holds whatever font the
  // machine has.
  EXPECT_EQ(cut->height(), 2 * cut->fontMetrics().lineSpacing());
}

TEST_F(CameraTileTest, ATapAndALongPressCallBackAndATileWithoutThemIgnoresThePointer) {
  const QString photo = writePhoto(scratch.file(QStringLiteral("photo.jpg")), {64, 48});
  int taps = 0;
  int holds = 0;
  CameraTile* tile = show(itemOf(photo, CameraKind::photo), [&taps] { ++taps; }, [&holds] { ++holds; });
  // The middle of the 140 square tile, away from the size tag in its corner.
  press(QTest::MouseClick, QPoint(70, 70));
  EXPECT_EQ(taps, 1);
  // Held until the hold is told (a starved test process may see its timer
  // late): the release after it is no tap.
  press(QTest::MousePress, QPoint(70, 70));
  ASSERT_TRUE(waitUntil([&holds] { return holds > 0; }, std::chrono::seconds(60)));
  press(QTest::MouseRelease, QPoint(70, 70));
  EXPECT_EQ(holds, 1);
  // Still 1 from the click before: the release that ends a long press must not count as a tap as
  // well.
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(tile->findChild<QWidget*>(QStringLiteral("tilePress"))->isEnabled());

  CameraTile* still = show(itemOf(photo, CameraKind::photo));
  // Without callbacks the press area is transparent for the mouse, so the pointer goes on to
  // whatever lies beneath the tile.
  EXPECT_TRUE(still->findChild<QWidget*>(QStringLiteral("tilePress"))->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(CameraTileTest, APictureGivenAnotherItemKeepsTheOldOneUntilTheNewOneComes) {
  const QString wide = writePhoto(scratch.file(QStringLiteral("wide.jpg")), {1200, 900});
  const QString tall = writePhoto(scratch.file(QStringLiteral("tall.jpg")), {200, 400});
  auto* picture = new RollPicture(wide, CameraKind::photo, 300, 8, &window);
  picture->setGeometry(0, 0, 100, 100);
  window.show();
  picture->show();
  ASSERT_TRUE(waitUntil([&] { return !picture->pending(); }));
  EXPECT_EQ(picture->image().size(), QSize(300, 225));
  // Keeps the new picture from coming, so the time between the two can be looked at for certain.
  testing::PoolLatch held;
  picture->setSource(tall, CameraKind::photo);
  EXPECT_TRUE(picture->pending());
  // The old picture is still up although the source is another file, so the widget does not flash
  // empty in between.
  EXPECT_EQ(picture->image().size(), QSize(300, 225));
  held.release();
  ASSERT_TRUE(waitUntil([&] { return !picture->pending(); }));
  // A photo narrower than the 300 asked for keeps its own 200 by 400; it is not scaled up.
  EXPECT_EQ(picture->image().size(), QSize(200, 400));
  // The change to a sound clears the picture at once instead of keeping the old one, since no new
  // one will come to replace it. No file of that name was written, and none is needed.
  picture->setSource(scratch.file(QStringLiteral("Birds.m4a")), CameraKind::audio);
  EXPECT_TRUE(picture->image().isNull());
}

// A tile shows the facts of the file now at its item's path: a clip moved
// to the trash frees its name, another clip renamed into it shows its own
// size and length, and the first one put back beside it shows its own.
TEST_F(CameraTileTest, TheTileOfAFileInAFreedNameShowsItsOwnSizeAndLength) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 3, .sound = false});
  // Differs from the first clip in length and in picture size, so that both facts on a tile tell
  // the two files apart.
  const QString other = makeClip(QStringLiteral("other.mp4"), {.seconds = 1, .size = QStringLiteral("320x240"), .sound = false});
  const qint64 clipSize = QFileInfo(clip).size(), otherSize = QFileInfo(other).size();
  // The tag shows a rounded text, so it is the texts that must differ; two sizes that read alike
  // would prove nothing.
  ASSERT_NE(formatBytes(clipSize), formatBytes(otherSize));
  storeRoll(Json::array({storedItem(clip, "video", "2024-05-01T10:00:00.000Z"),
                         storedItem(other, "video", "2024-05-01T09:00:00.000Z")}));
  CameraRoll& made = loadedRoll();
  // Looks the item up anew at each call, because trashing, renaming and restoring change what is
  // at a path.
  const auto itemAt = [&](const QString& path) {
    for (const CameraItem& item : items())
      if (item.path() == path) return item;
    ADD_FAILURE() << "no item at " << path.toStdString();
    // Gives the lambda something to return after the failure has been recorded.
    return items().front();
  };
  // The facts a tile of the item at `path` shows once they have come.
  const auto facts = [&](const QString& path) {
    CameraTile* tile = show(itemAt(path));
    QWidget* badge = tile->findChild<QWidget*>(QStringLiteral("lengthBadge"));
    // The length comes later than the tile, so it is waited for; the size tag is read after that.
    EXPECT_TRUE(waitUntil([&] { return badgeText(badge).has_value(); }, kFramePatience)) << "no length came";
    return std::make_pair(tile->findChild<QLabel*>(QStringLiteral("SizeTag"))->text(), badgeText(badge).value_or(""));
  };
  EXPECT_EQ(facts(clip), std::make_pair(formatBytes(clipSize), QStringLiteral("0:03")));

  const std::optional<TrashEntry> trashed = run(made.trash(itemAt(clip)));
  ASSERT_TRUE(trashed);
  ASSERT_EQ(run(made.rename(itemAt(other), QStringLiteral("clip"))).path(), clip);
  // The same path as before but another file: facts remembered by path alone would still say 0:03
  // here.
  EXPECT_EQ(facts(clip), std::make_pair(formatBytes(otherSize), QStringLiteral("0:01")));

  const std::optional<CameraItem> back = run(made.restore(*trashed));
  ASSERT_TRUE(back);
  // Its old name is taken by the renamed clip, so the restored one gets a number instead of
  // replacing it.
  EXPECT_EQ(lastComponent(back->path()), QStringLiteral("clip (2).mp4"));
  EXPECT_EQ(facts(back->path()), std::make_pair(formatBytes(clipSize), QStringLiteral("0:03")));
  // Asked again after the restore, to show that the clip coming back did not change the facts of
  // the file that now has its name.
  EXPECT_EQ(facts(clip), std::make_pair(formatBytes(otherSize), QStringLiteral("0:01")));
}

}  // namespace
}  // namespace kelvo
