// The 27 presets run by real FFmpeg, and the filter page: its previews,
// its draft, Apply, and what it leaves behind.
#include "ui/filter_page.h"

#include "media_fixture.h"
#include "named_pipe.h"
#include "services/ffmpeg_media_io.h"
#include "services/media_drafts.h"
#include "stored_drafts.h"
#include "services/media_filters.h"

#include "app_folders.h"
#include "disk_conditions.h"
#include "json_files.h"
#include "services/camera_media.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "overlay_host.h"
#include "banner_log.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImageWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

class FilterPageTest : public testing::MediaTest {
 protected:
  FilterPageTest() {
    root_.resize(1000, 800);
    OverlayHost::install(&root_);
    navigator_ = new Navigator(&root_);
    navigator_->resize(root_.size());
    (void)navigator_->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root_.show();
  }
  ~FilterPageTest() override {
    // A page left open answers before the fields it answers into go.
    if (picking_ && !answered_) {
      while (navigator_->canPop()) navigator_->pop();
      waitUntil([&] { return answered_; });
    }
    // The page goes, and with it every job and probe it started: nothing of
    // this test runs on into the next.
    waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return root_.findChildren<FilterPage*>().isEmpty();
    });
    waitUntil([] { return testing::childPrograms().isEmpty(); });
  }
  // The files of the temporary folder's "camera" folder.
  static QStringList madeFiles() {
    return QDir(AppFolders::temporary() + QStringLiteral("/camera")).entryList(QDir::Files);
  }
  // Whether the page made nothing that stays: every file there now was
  // there before.
  static bool nothingMadeStays(const QStringList& before) {
    return waitUntil([&] {
      for (const QString& file : madeFiles())
        if (!before.contains(file)) return false;
      return true;
    });
  }
  // Leaves the page by Back while its work runs, and waits until it has gone.
  void leave() {
    EXPECT_TRUE(run(navigator_->maybePop())) << "Back leaves while the page works";
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page goes
      return answered_ && root_.findChildren<FilterPage*>().isEmpty();
    }));
    EXPECT_FALSE(answer_);
  }
  // A photo red on its left half, blue on its right.
  QString halvesPhoto(const QString& name) {
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 80; ++x) picture.setPixel(x, y, qRgb(220, 20, 20));
    const QString path = scratch.file(name);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(picture));
    return path;
  }
  FilterPage* open(const QString& path, bool isVideo) {
    answered_ = false;
    picking_ = std::make_unique<QCoro::Task<void>>(wait(pickFilter(navigator_->current()->content(), path, isVideo)));
    FilterPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (FilterPage* found : root_.findChildren<FilterPage*>())
        if (found->isVisible()) page = found;
      return page != nullptr;
    }));
    return page;
  }
  QCoro::Task<void> wait(QCoro::Task<std::optional<QString>> task) {
    answer_ = co_await std::move(task);
    answered_ = true;
  }

  std::unique_ptr<QCoro::Task<void>> picking_;
  std::optional<QString> answer_;
  bool answered_ = false;
  // Last, so it goes first: a page still open answers into the fields above.
  QWidget root_;
  Navigator* navigator_ = nullptr;
};

TEST_F(FilterPageTest, EveryPresetFiltersAPhotoAndOneAVideo) {
  const auto& filters = mediaFilters();
  ASSERT_EQ(filters.size(), 27u);
  EXPECT_EQ(filters.front().id, QStringLiteral("original"));
  EXPECT_TRUE(filters.front().filterText.isEmpty());
  EXPECT_EQ(filters.back().id, QStringLiteral("mirror"));
  EXPECT_EQ(findMediaFilter(QStringLiteral("faded"))->filterText, QStringLiteral("curves=all='0/0.12 1/0.88',eq=saturation=0.75"));
  const QString photo = halvesPhoto(QStringLiteral("halves.jpg"));
  for (const MediaFilter& filter : filters) {
    if (filter.filterText.isEmpty()) continue;
    SCOPED_TRACE(filter.id.toStdString());
    const QString out = run(filterPhoto(photo, filter.filterText));
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(160, 120));
    if (filter.id == QLatin1String("mirror")) {
      EXPECT_GT(image.pixelColor(10, 60).blue(), 180);
      EXPECT_GT(image.pixelColor(150, 60).red(), 180);
    }
    QFile::remove(out);
  }
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 0.5});
  const QString glowing = run(filterVideo(clip, findMediaFilter(QStringLiteral("glow"))->filterText));
  EXPECT_EQ(testing::probeEntry(glowing, QStringLiteral("stream=codec_name"), QStringLiteral("v")), QStringLiteral("mpeg4"));
}

TEST_F(FilterPageTest, PreviewsFillInAFailedStillHidesItsTileAndClosingDeletesThem) {
  const QString photo = halvesPhoto(QStringLiteral("photo.jpg"));
  testing::FakeFfmpeg failing("#!/bin/sh\ncase \"$*\" in *negate*) exit 1;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
  FilterPage* page = open(photo, false);
  EXPECT_FALSE(page->applyButton()->isEnabled()) << "nothing to apply while Original is chosen";
  // 26 FFmpeg jobs one after another, each checked by FFprobe: slow on a busy machine.
  bool done = false;
  QObject::connect(page, &FilterPage::looksDone, [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(300)));
  EXPECT_EQ(page->looks().size(), 24) << "26 filtered presets, \"sketch\" and \"negative\" failing";
  EXPECT_EQ(page->tiles().size(), 25u);
  EXPECT_EQ(page->tiles().front()->filter().id, QStringLiteral("original"));
  EXPECT_TRUE(page->hint().endsWith(QStringLiteral(": Apply makes a new photo in the list; this one stays as it is.")));
  QStringList made = page->looks().values();
  made << *page->sample();
  for (const QString& file : made) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
  navigator_->pop();
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  EXPECT_FALSE(answer_);
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed page's deletion
    return root_.findChildren<FilterPage*>().isEmpty();
  }));
  for (const QString& file : made) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
}

TEST_F(FilterPageTest, TheDraftPreselectsAPresetAndApplyMakesANewFileAndClearsIt) {
  const QString photo = halvesPhoto(QStringLiteral("kept.jpg"));
  MediaDrafts::instance().save(QStringLiteral("filter"), photo, Json{{"filter", "mirror"}});
  FilterPage* page = open(photo, false);
  ASSERT_TRUE(waitUntil([&] { return page->chosen().id == QLatin1String("mirror"); }));
  EXPECT_TRUE(page->applyButton()->isEnabled());
  // Choosing Original removes the draft; another preset replaces it.
  for (FilterTile* tile : page->tiles())
    if (tile->filter().id == QLatin1String("original")) QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !run(MediaDrafts::instance().load(QStringLiteral("filter"), photo)); }));
  for (FilterTile* tile : page->tiles())
    if (tile->filter().id == QLatin1String("mirror")) QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ((*run(MediaDrafts::instance().load(QStringLiteral("filter"), photo)))["filter"], "mirror");

  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  EXPECT_TRUE(page->isBusy());
  EXPECT_FALSE(page->applyButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return answered_; }, std::chrono::seconds(60)));
  ASSERT_TRUE(answer_);
  EXPECT_NE(*answer_, photo);
  EXPECT_GT(QImage(*answer_).pixelColor(10, 60).blue(), 180) << "the new file is mirrored";
  EXPECT_GT(QImage(photo).pixelColor(10, 60).red(), 180) << "the file itself stays";
  EXPECT_FALSE(run(MediaDrafts::instance().load(QStringLiteral("filter"), photo)));
}

// A stored draft the page cannot use, of any shape or version, is kept
// aside as it was and told; the next choice is stored in its place.
TEST_F(FilterPageTest, ADraftThePageCannotUseIsKeptAsideToldAndTheNextChoiceStored) {
  for (const auto& [name, bytes] : testing::unusableDrafts(Json{{"filter", "sepia"}})) {
    SCOPED_TRACE(name);
    const QString photo = halvesPhoto(QString::fromStdString(name) + QStringLiteral(".jpg"));
    const QString file = testing::placeDraft(QStringLiteral("filter"), photo, bytes);
    FilterPage* page = open(photo, false);
    ASSERT_TRUE(waitUntil([&] { return testing::keptCopiesOf(file).size() == 1; }));
    const QString copy = testing::keptCopiesOf(file).front();
    EXPECT_TRUE(waitUntil([&] {
      return kelvo::testing::lastBanner().value_or(QString()).contains(testing::keptAsideNotice(copy));
    })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    EXPECT_EQ(page->chosen().id, QStringLiteral("original"));
    for (FilterTile* tile : page->tiles())
      if (tile->filter().id == QLatin1String("mirror")) QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return testing::bytesOf(file) == R"({"filter":"mirror"})"; }));
    EXPECT_EQ(testing::bytesOf(copy), bytes);
    navigator_->pop();
    ASSERT_TRUE(waitUntil([&] { return answered_; }));
  }
}

// A disk that has filled up: the page says once that its choice cannot be
// kept for later, and goes on working.
TEST_F(FilterPageTest, ADraftThatCannotBeKeptIsToldOnceAndThePageGoesOn) {
  const QString photo = halvesPhoto(QStringLiteral("full disk.jpg"));
  MediaDrafts& drafts = MediaDrafts::instance();
  drafts.setTextWriterForTesting([](const QString& path, const QByteArray&) {
    throw WriteFailure(("cannot write " + path + ": No space left on device").toStdString(), true);
  });
  FilterPage* page = open(photo, false);
  QSignalSpy failures(&drafts, &MediaDrafts::notKept);
  const auto choose = [&](const char* id) {
    for (FilterTile* tile : page->tiles())
      if (tile->filter().id == QLatin1String(id)) QTest::mouseClick(tile, Qt::LeftButton);
  };
  choose("mirror");
  ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; })) << "the failed write was not told";
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("The edit cannot be kept for later: the disk is full."));
  NotificationBar::show(page, QStringLiteral("Something else."));
  choose("sepia");
  ASSERT_TRUE(waitUntil([&] { return failures.count() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Something else.")) << "told only once";
  EXPECT_EQ(page->chosen().id, QStringLiteral("sepia"));
  EXPECT_TRUE(page->applyButton()->isEnabled());
  drafts.setTextWriterForTesting(nullptr);
}

// On a video the hint speaks of the whole video; an Apply that fails says
// why in the hint line and leaves the page open with its choice and draft.
TEST_F(FilterPageTest, AVideosHintAndAFailedApplyThatKeepsThePage) {
  const QString clip = makeClip(QStringLiteral("apply.mp4"), {.seconds = 0.5});
  // Only Apply's command names both the clip and the filter.
  testing::FakeFfmpeg failing("#!/bin/sh\ncase \"$*\" in *apply.mp4*negate*) echo 'no space left' >&2; exit 1;; esac\n"
                              "exec /usr/bin/ffmpeg \"$@\"\n");
  FilterPage* page = open(clip, true);
  EXPECT_EQ(page->hint(), QStringLiteral("Original: one frame shown; Apply puts it on the whole video, as a new one in the list."));
  ASSERT_TRUE(waitUntil([&] { return page->sample().has_value(); }, std::chrono::seconds(60)));
  for (FilterTile* tile : page->tiles())
    if (tile->filter().id == QLatin1String("negative")) QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_EQ(page->chosen().id, QStringLiteral("negative"));
  const QString chosenHint = page->hint();
  EXPECT_EQ(chosenHint, QStringLiteral("Negative: one frame shown; Apply puts it on the whole video, as a new one in the list."));
  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, std::chrono::seconds(60)));
  EXPECT_FALSE(answered_) << "the page stays";
  EXPECT_EQ(page->hint(), QStringLiteral("Could not filter the video: no space left")) << "the hint line says what went wrong";
  EXPECT_TRUE(page->applyButton()->isEnabled()) << "Apply can be tried again";
  EXPECT_EQ(page->chosen().id, QStringLiteral("negative"));
  const auto draft = run(MediaDrafts::instance().load(QStringLiteral("filter"), clip));
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["filter"], "negative");
}

// Apply on a nearly full disk: the page answers nothing, says that the disk
// is full (not FFmpeg's "Conversion failed!"), and keeps its choice and its
// draft; the photo stays as it was.
TEST_F(FilterPageTest, ApplyOnAFullDiskAnswersNothingAndSaysSo) {
  const QString photo = scratch.file(QStringLiteral("IMG_1.jpg"));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=3200x2400"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                      QStringLiteral("-q:v"), QStringLiteral("2"), photo}));
  QFile original(photo);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();
  for (const qint64 free : {4 * 1024, 24 * 1024, 150 * 1024}) {
    SCOPED_TRACE(QStringLiteral("%1 KB free").arg(free / 1024).toStdString());
    FilterPage* page = open(photo, false);
    ASSERT_TRUE(waitUntil([&] { return page->sample().has_value() && !page->isBusy(); }, std::chrono::seconds(60)));
    for (FilterTile* tile : page->tiles())
      if (tile->filter().id == QLatin1String("negative")) QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(page->chosen().id, QStringLiteral("negative"));
    {
      testing::SmallDisk disk(AppFolders::temporary() + QStringLiteral("/camera"), free);
      if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here";
      QTest::mouseClick(page->applyButton(), Qt::LeftButton);
      ASSERT_TRUE(waitUntil([&] { return !page->isBusy() || answered_; }, std::chrono::seconds(60)));
    }
    EXPECT_FALSE(answered_) << "a cut-off photo was handed back";
    EXPECT_EQ(page->hint(), QString::fromLatin1(kDiskFullSentence));
    const auto draft = run(MediaDrafts::instance().load(QStringLiteral("filter"), photo));
    ASSERT_TRUE(draft);
    EXPECT_EQ((*draft)["filter"], "negative");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    original.close();
    navigator_->pop();
    ASSERT_TRUE(waitUntil([&] { return answered_; }));
  }
}

TEST_F(FilterPageTest, AnUnreadableFileSaysSoInTheHintLine) {
  const QString broken = scratch.file(QStringLiteral("broken.jpg"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  FilterPage* page = open(broken, false);
  ASSERT_TRUE(waitUntil([&] { return page->hint() == QStringLiteral("Could not read a picture from it."); },
                        std::chrono::seconds(30)));
  EXPECT_FALSE(page->sample());
}

// A named pipe in the photo's place would hold FFmpeg for good: the sample
// and Apply are refused at once with a sentence, no FFmpeg is left, and
// Back leaves.
TEST_F(FilterPageTest, ANamedPipeInThePhotosPlaceIsRefusedAtOnceAndThePageLeaves) {
  testing::NamedPipe pipe(scratch.file(QStringLiteral("pipe.jpg")));
  ASSERT_TRUE(pipe.made());
  MediaDrafts::instance().save(QStringLiteral("filter"), pipe.path(), Json{{"filter", "mirror"}});
  const QString refused = QStringLiteral("\"pipe.jpg\" is not a file: a folder, a pipe or a device is in its place.");
  FilterPage* page = open(pipe.path(), false);
  ASSERT_TRUE(waitUntil([&] { return page->hint() == refused; }));
  ASSERT_TRUE(waitUntil([&] { return page->applyButton()->isEnabled(); })) << "the drafted choice";
  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
  EXPECT_EQ(page->hint(), refused);
  EXPECT_TRUE(waitUntil([] { return testing::childPrograms().isEmpty(); }))
      << testing::childPrograms().join(' ').toStdString();
  EXPECT_FALSE(testing::waitsOnAPipe());
  EXPECT_TRUE(run(navigator_->maybePop()));
  ASSERT_TRUE(waitUntil([&] { return answered_; }));
  EXPECT_FALSE(answer_);
  run(MediaDrafts::instance().clear(QStringLiteral("filter"), pipe.path()));
}

// Back, Esc or Alt+Left while Apply runs: the page leaves, its FFmpeg is
// ended, nothing is answered and the choice stays drafted.
TEST_F(FilterPageTest, LeavingWhileApplyRunsEndsItsJobAndKeepsNothing) {
  const QString photo = halvesPhoto(QStringLiteral("slow.jpg"));
  MediaDrafts::instance().save(QStringLiteral("filter"), photo, Json{{"filter", "mirror"}});
  // Only Apply's command names both the photo and the mirror's filter.
  testing::FakeFfmpeg slow("#!/bin/sh\ncase \"$*\" in *slow.jpg*hflip*) exec sleep 600;; esac\n"
                           "exec /usr/bin/ffmpeg \"$@\"\n");
  const QStringList madeBefore = madeFiles();
  FilterPage* page = open(photo, false);
  ASSERT_TRUE(waitUntil([&] { return page->applyButton()->isEnabled(); }));
  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([] { return testing::childPrograms().contains(QStringLiteral("sleep")); }));
  ASSERT_TRUE(page->isBusy());
  leave();
  EXPECT_TRUE(waitUntil([] { return testing::childPrograms().isEmpty(); }))
      << testing::childPrograms().join(' ').toStdString();
  const auto draft = run(MediaDrafts::instance().load(QStringLiteral("filter"), photo));
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["filter"], "mirror");
  EXPECT_TRUE(nothingMadeStays(madeBefore)) << madeFiles().join(' ').toStdString();
  run(MediaDrafts::instance().clear(QStringLiteral("filter"), photo));
}

// Apply on a video writes its result as it goes: leaving meanwhile ends
// FFmpeg and takes back the part it wrote.
TEST_F(FilterPageTest, LeavingWhileApplyWritesAVideoRemovesWhatItWrote) {
  const QString clip = makeClip(QStringLiteral("slow.mp4"), {.seconds = 30, .size = QStringLiteral("320x240")});
  MediaDrafts::instance().save(QStringLiteral("filter"), clip, Json{{"filter", "mirror"}});
  // Apply's FFmpeg reads the clip at its own pace, so it runs for 30 s.
  testing::FakeFfmpeg slow("#!/bin/sh\ncase \"$*\" in *slow.mp4*hflip*) exec /usr/bin/ffmpeg -re \"$@\";; esac\n"
                           "exec /usr/bin/ffmpeg \"$@\"\n");
  const QStringList madeBefore = madeFiles();
  FilterPage* page = open(clip, true);
  ASSERT_TRUE(waitUntil([&] { return page->applyButton()->isEnabled(); }));
  QTest::mouseClick(page->applyButton(), Qt::LeftButton);
  const auto partWritten = [] {
    for (const QFileInfo& file : QDir(AppFolders::temporary() + QStringLiteral("/camera")).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files))
      if (file.size() > 0) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil(partWritten, std::chrono::seconds(25)));
  ASSERT_TRUE(page->isBusy());
  leave();
  EXPECT_TRUE(waitUntil([] { return testing::childPrograms().isEmpty(); }))
      << testing::childPrograms().join(' ').toStdString();
  EXPECT_TRUE(nothingMadeStays(madeBefore)) << madeFiles().join(' ').toStdString();
  const auto draft = run(MediaDrafts::instance().load(QStringLiteral("filter"), clip));
  ASSERT_TRUE(draft);
  EXPECT_EQ((*draft)["filter"], "mirror");
  run(MediaDrafts::instance().clear(QStringLiteral("filter"), clip));
}

// The check of a finished still asks FFprobe about it; leaving the page
// while that probe runs ends it too, and the still goes.
TEST_F(FilterPageTest, LeavingWhileAStillIsCheckedEndsTheCheckAndKeepsNothing) {
  const QString photo = halvesPhoto(QStringLiteral("checked.jpg"));
  // Every probe of a file the page made waits, as a probe of a slow disk does.
  testing::FakeFfmpeg holding("#!/bin/sh\ncase \"$*\" in */camera/*) exec sleep 600;; esac\n"
                              "exec /usr/bin/ffprobe \"$@\"\n",
                              QStringLiteral("ffprobe"));
  const QStringList madeBefore = madeFiles();
  open(photo, false);
  ASSERT_TRUE(waitUntil([] { return testing::childPrograms().contains(QStringLiteral("sleep")); }, std::chrono::seconds(30)));
  leave();
  EXPECT_TRUE(waitUntil([] { return testing::childPrograms().isEmpty(); }))
      << "the check's FFprobe runs on: " << testing::childPrograms().join(' ').toStdString();
  EXPECT_TRUE(nothingMadeStays(madeBefore)) << madeFiles().join(' ').toStdString();
}

}  // namespace
}  // namespace kelvo
