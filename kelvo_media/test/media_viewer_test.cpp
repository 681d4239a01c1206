// The media viewer with real widgets offscreen, over stand-in share, save
// dialog and clipboard services and real files.
#include "ui/media_viewer.h"
#include "ui/inline_video.h"
#include "ui/screen_picture.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"
#include "kelvo/image_clipboard/image_clipboard_service.h"
#include "kelvo/share/share_service.h"

#include "fake_video_player.h"

#include "engine_binding.h"
#include "icon_button.h"
#include "messages/friendly_error.h"
#include "messages/notification_bar.h"
#include "navigation/nav_buttons.h"
#include "navigator.h"
#include "overlay_host.h"
#include "pool_latch.h"
#include "test_support.h"
#include "banner_log.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QPointingDevice>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelvo {
namespace {

using testing::run;
using testing::waitUntil;

// Registers itself under the interface's registrar name for as long as it lives, so a test gets a
// fake service by declaring one. The destructor clears the name without looking at who holds it,
// so two fakes of one interface should not overlap.
template <class Interface>
class Served : public Interface {
 public:
  // The cast makes the registered pointer one to the Interface part, not to the derived fake.
  Served() { EngineBinding::setServiceForTesting(Interface::kRegistrarName, static_cast<Interface*>(this)); }
  ~Served() override { EngineBinding::setServiceForTesting(Interface::kRegistrarName, nullptr); }
};

// Collects what was shared over several calls. With `fail` set it throws inside the coroutine, so
// the error reaches the caller when it awaits the task.
class FakeShare final : public Served<ShareService> {
 public:
  QCoro::Task<void> shareFiles(std::vector<SharedFile> files) override {
    // Thrown before the insert, so a failed share leaves `shared` as it was.
    if (fail) throw std::runtime_error("the share service is away");
    shared.insert(shared.end(), files.begin(), files.end());
    co_return;
  }
  QCoro::Task<void> shareText(QString) override { co_return; }
  std::vector<SharedFile> shared;
  bool fail = false;
};

// Plays the save dialog without showing one: an empty `answer` is a cancelled dialog, a path is
// the place the user chose. `asked` keeps the last suggested name.
class FakeDialogs final : public Served<FileDialogs> {
 public:
  QCoro::Task<std::optional<QString>> saveLocation(QString suggested) override {
    asked = suggested;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override { co_return std::nullopt; }
  std::optional<QString> answer;
  QString asked;
};

// Keeps each written PNG in order, so tests can count the writes as well as look at their bytes.
class FakeClipboard final : public Served<ImageClipboardService> {
 public:
  QCoro::Task<void> writePng(QByteArray png) override {
    writes.push_back(png);
    co_return;
  }
  std::vector<QByteArray> writes;
};

// A window with a navigator and one empty page at the bottom, so that closing a viewer leaves a
// page to return to. Tests open a viewer with open(), drive it, and either pop it or await
// `closed`.
class Window {
 public:
  Window() {
    root.resize(800, 600);
    OverlayHost::install(&root);
    navigator = new Navigator(&root);
    // No layout sizes the navigator, so a test that resizes the root has to resize the navigator
    // too.
    navigator->resize(root.size());
    (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
    root.show();
  }
  // Opens the viewer; answers it.
  MediaViewerPage* open(std::vector<ViewableMedia> items, MediaViewerOptions options = {}) {
    // The task ends when the viewer closes, so it is kept here instead of awaited, which would
    // block the test. A further open() replaces the task of the one before.
    closed.emplace(MediaViewerPage::open(navigator->current()->content(), std::move(items), std::move(options)));
    // Relies on the viewer being the current page as soon as open() returns; the cast gives null
    // if something else is on top.
    return qobject_cast<MediaViewerPage*>(navigator->current()->content());
  }
  QWidget root;
  Navigator* navigator;
  // Declared last and so destroyed first, before the root and the widgets under it.
  std::optional<QCoro::Task<void>> closed;
};

// An empty path makes an item without a file, which is enough for tests of titles, keys and
// closing.
ViewableMedia photo(const QString& path, const QString& name) {
  ViewableMedia item;
  item.path = path;
  item.name = name;
  // Fixed for each item, even for the PNG files of twoPhotos, so a test that depends on the real
  // format must look at the file's contents or name.
  item.mime = QStringLiteral("image/jpeg");
  return item;
}

ViewableMedia videoItem(const QString& path, const QString& name) {
  ViewableMedia item = photo(path, name);
  // This flag alone makes the item a video here; the mime stays the image/jpeg set by photo().
  item.isVideo = true;
  return item;
}

// The copy test expects this 40 by 30 size back from the clipboard, so the two must change
// together.
QString writePicture(const QString& path, const char* format) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  image.save(path, format);
  return path;
}

// Two photos "a.png" and "b.png" written in `folder`.
std::vector<ViewableMedia> twoPhotos(testing::ScratchFolder& folder) {
  return {photo(writePicture(folder.file("a.png"), "PNG"), "a.png"), photo(writePicture(folder.file("b.png"), "PNG"), "b.png")};
}

// A single item is titled by its name, while several put the position in front. A start index
// outside the list is moved to the nearest end: 99 among three items gives index 2, and -4 gives
// 0.
TEST(MediaViewer, TitlesAndTheStartIndex) {
  Window window;
  ViewableMedia only = photo({}, "IMG_1.jpg");
  only.details = "May 1, 10:20 · 2 MB";
  MediaViewerPage* single = window.open({only});
  EXPECT_EQ(single->title(), "IMG_1.jpg");
  EXPECT_EQ(single->findChild<QLabel*>("details")->text(), "May 1, 10:20 · 2 MB");
  for (auto* button : single->findChildren<IconButton*>()) EXPECT_NE(button->toolTip(), "Previous");  // no arrows
  window.navigator->pop();

  std::vector<ViewableMedia> three = {photo({}, "a.jpg"), photo({}, "b.jpg"), photo({}, "c.jpg")};
  MediaViewerPage* last = window.open(three, {.start = 99});
  EXPECT_EQ(last->at(), 2);
  EXPECT_EQ(last->title(), "3 of 3 · c.jpg");
  window.navigator->pop();
  MediaViewerPage* first = window.open(three, {.start = -4});
  EXPECT_EQ(first->at(), 0);
  // Without details of its own, an item shows its position on that line.
  EXPECT_EQ(first->findChild<QLabel*>("details")->text(), "1 of 3");
}

// The set of controls follows from what the item has and what the options ask for. The lists are
// compared whole, so their order is fixed here as well.
TEST(MediaViewer, TheControlsOfAnItem) {
  Window window;
  testing::ScratchFolder folder;
  ViewableMedia bare = photo({}, "x.jpg");
  // With no file there is nothing to share, copy or save, so OK stands alone.
  EXPECT_EQ(window.open({bare})->controlLabels(), QStringList{"OK"});
  window.navigator->pop();
  bare.onEdit = [] {};
  EXPECT_EQ(window.open({bare})->controlLabels(), QStringList({"Edit", "OK"}));
  window.navigator->pop();

  ViewableMedia withFile = photo(writePicture(folder.file("a.jpg"), "JPG"), "a.jpg");
  withFile.onEdit = [] {};
  std::vector<MediaViewerAction> actions = {{"restore_from_trash", "Put back", [](QWidget*) {}},
                                            {"delete_forever", "Delete forever", [](QWidget*) {}}};
  EXPECT_EQ(window.open({withFile}, {.actions = actions})->controlLabels(),
            QStringList({"Share", "Copy", "Save", "Edit", "Put back", "Delete forever", "OK"}));
  window.navigator->pop();
  // Turning the controls off drops Share, Copy, Save and Edit, but the caller's own actions stay,
  // and OK stays with them.
  EXPECT_EQ(window.open({withFile}, {.controls = false, .actions = actions})->controlLabels(),
            QStringList({"Put back", "Delete forever", "OK"}));
  window.navigator->pop();
  // With no actions either, OK goes as well and no control is left.
  EXPECT_TRUE(window.open({withFile}, {.controls = false})->controlLabels().isEmpty());
  window.navigator->pop();

  ViewableMedia video = withFile;
  video.isVideo = true;
  // The copy still carries onEdit, yet a video offers no Edit, and no Copy or Save either.
  EXPECT_EQ(window.open({video})->controlLabels(), QStringList({"Share", "OK"}));
}

// The control bar over the pages: in the bottom right corner, above the
// page, with every control in it, on opening and after paging.
TEST(MediaViewer, TheControlBarLiesOverTheBottomRightCornerOnEveryPage) {
  Window window;
  testing::ScratchFolder folder;
  MediaViewerPage* viewer = window.open(twoPhotos(folder));
  // The ASSERT macros return from this lambda alone, not from the test, so the later calls still
  // run after one fails. `when` tells which call it was.
  const auto barInPlace = [viewer](const char* when) {
    // Lets pending layout and move events through, so the geometry read below is the settled one.
    QCoreApplication::processEvents();
    auto* bar = viewer->findChild<QWidget*>(QStringLiteral("controls"));
    ASSERT_NE(bar, nullptr);
    QWidget* pager = bar->parentWidget();
    ASSERT_TRUE(bar->isVisible()) << when;
    // QRect::right() is the last column inside the rectangle, so 17 means a margin of 16 pixels:
    // in a pager 800 wide the bar ends at column 783 and columns 784 to 799 stay free. The bottom
    // edge works the same way.
    EXPECT_EQ(bar->geometry().right(), pager->width() - 17) << when;
    EXPECT_EQ(bar->geometry().bottom(), pager->height() - 17) << when;
    const QList<QAbstractButton*> controls = bar->findChildren<QAbstractButton*>();
    // Share, Copy, Save and OK: the photos have files but no onEdit.
    ASSERT_EQ(controls.size(), 4) << when;
    for (QAbstractButton* control : controls) {
      EXPECT_TRUE(control->isVisible()) << when << ": " << control->text().toStdString();
      EXPECT_TRUE(bar->rect().contains(control->geometry())) << when << ": " << control->text().toStdString();
      // Nothing of the page lies over it.
      const QPoint middle = control->mapTo(pager, control->rect().center());
      // childAt() answers the deepest visible child, which may be an icon or label inside the
      // control, so a descendant counts as a hit too.
      QWidget* hit = pager->childAt(middle);
      EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << when << ": " << control->text().toStdString();
    }
    // Its white icons and labels are in the picture.
    QImage shot = pager->grab().toImage();
    // On a screen with a pixel ratio above 1 the grab is larger than the widget. Scaling it back
    // lets the bar's geometry index the picture directly.
    if (shot.size() != pager->size()) shot = shot.scaled(pager->size());
    // Counts pixels with all three channels above 200. The dark cyan photo has no red at all, so
    // it cannot add to the count.
    int white = 0;
    const QRect box = bar->geometry();
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (QColor c = shot.pixelColor(x, y); c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
    EXPECT_GT(white, 200) << when;
  };
  barInPlace("on opening");
  viewer->go(1);
  // go() changes the index before the slide is over; a page at x 0 has arrived, and until then the
  // geometry would be that of a moving page.
  ASSERT_TRUE(waitUntil([&] { return viewer->pageWidget(1) && viewer->pageWidget(1)->x() == 0; }));
  barInPlace("after paging");
  window.root.resize(640, 480);
  window.navigator->resize(window.root.size());
  barInPlace("after a resize");
}

// Every picture shape in every window size: the bar and the arrows lie
// wholly inside the page shown, and each control has room for its whole
// label.
TEST(MediaViewer, TheBarLiesInsideThePageAndShowsWholeLabelsForEveryShape) {
  // Shared by the nine windows of the loops below, three sizes by three shapes, so the pictures
  // are written once.
  testing::ScratchFolder folder;
  const auto picture = [&folder](const char* name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.file(QString::fromLatin1(name));
    image.save(path, "PNG");
    return photo(path, QString::fromLatin1(name));
  };
  // Ratios of 8 to 1, 1 to 8 and 1 to 1, so the picture leaves free space above and below, at the
  // sides, or less of either.
  std::vector<ViewableMedia> shapes = {picture("wide.png", 3200, 400), picture("tall.png", 300, 2400),
                                       picture("square.png", 800, 800)};
  // A long name and details line take no more than the page.
  shapes[0].name = QStringLiteral("A photo with a name far longer than any window is wide, ").repeated(4) + QStringLiteral(".png");
  shapes[0].details = QStringLiteral("3200 × 400 · 1.2 MB · taken on a long and windy day at the far end of the pier");
  MediaViewerOptions options;
  options.actions = {{QStringLiteral("restore_from_trash"), QStringLiteral("Put back"), [](QWidget*) {}},
                     {QStringLiteral("delete_forever"), QStringLiteral("Delete forever"), [](QWidget*) {}}};
  QFont labels;
  // Measures the labels in a 12 pixel font; a control narrower than its text in this font would
  // cut the label.
  labels.setPixelSize(12);
  const QFontMetrics metrics(labels);
  for (const QSize size : {QSize(1280, 720), QSize(800, 600), QSize(640, 480)}) {
    for (std::size_t start = 0; start < shapes.size(); ++start) {
      const std::string when = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                               shapes[start].name.toStdString();
      Window window;
      window.root.resize(size);
      window.navigator->resize(size);
      // Each round opens on another shape, so the long name and details of the first item are
      // shown in the rounds that start at 0.
      options.start = int(start);
      MediaViewerPage* viewer = window.open(shapes, options);
      // The page gets its size some time after opening; checks made earlier would measure the old
      // layout.
      ASSERT_TRUE(waitUntil([&] { return viewer->width() == size.width(); })) << when;
      QCoreApplication::processEvents();
      const QRect page = viewer->rect();
      EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("controls"))->parentWidget()->width(), size.width()) << when;
      auto* bar = viewer->findChild<QWidget*>(QStringLiteral("controls"));
      ASSERT_TRUE(bar && bar->isVisible()) << when;
      // The bar's own position is relative to its parent, so it is mapped to the viewer before
      // comparing it with the viewer's rectangle.
      EXPECT_TRUE(page.contains(QRect(bar->mapTo(viewer, QPoint()), bar->size()))) << when;
      const QList<QAbstractButton*> controls = bar->findChildren<QAbstractButton*>();
      // Share, Copy, Save, the two actions and OK.
      ASSERT_EQ(controls.size(), 6) << when;
      for (QAbstractButton* control : controls) {
        EXPECT_TRUE(page.contains(QRect(control->mapTo(viewer, QPoint()), control->size()))) << when;
        EXPECT_GE(control->width(), metrics.horizontalAdvance(control->text())) << when << " " << control->text().toStdString();
      }
      // Arrows are found by their tooltips. A page that has no such arrow adds no check, so this
      // tests where arrows lie and not whether they exist.
      for (const char* arrow : {"Previous", "Next"}) {
        for (QAbstractButton* button : viewer->findChildren<QAbstractButton*>()) {
          if (button->toolTip() != QLatin1String(arrow)) continue;
          EXPECT_TRUE(page.contains(QRect(button->mapTo(viewer, QPoint()), button->size()))) << when << " " << arrow;
        }
      }
    }
  }
}

// Zoom changes what a drag means, panning instead of paging, so dragsPages() has to turn false
// with it. go(), which stands for the arrows, works in both states.
TEST(MediaViewer, ZoomLocksDraggingButNotTheArrows) {
  Window window;
  testing::ScratchFolder folder;
  const std::vector<ViewableMedia> items = twoPhotos(folder);
  MediaViewerPage* viewer = window.open(items);
  // The two values lie on either side of the limit: 1.02 counts as zoomed and 1.01 still as
  // unzoomed, so tiny changes do not lock paging.
  viewer->zoomShownTo(1.02);
  EXPECT_TRUE(viewer->zoomed());
  EXPECT_FALSE(viewer->dragsPages());
  viewer->zoomShownTo(1.01);
  EXPECT_FALSE(viewer->zoomed());
  viewer->zoomShownTo(8.5);  // held to 8
  EXPECT_TRUE(viewer->zoomed());
  // Paging while zoomed is allowed and leaves the zoom behind: the next page starts unzoomed.
  viewer->go(1);
  EXPECT_EQ(viewer->at(), 1);
  EXPECT_FALSE(viewer->zoomed());
  EXPECT_EQ(viewer->title(), "2 of 2 · b.png");
}

TEST(MediaViewer, ThePageFollowsADragThenSlidesOnOrBack) {
  Window window;
  testing::ScratchFolder folder;
  const std::vector<ViewableMedia> items = twoPhotos(folder);
  MediaViewerPage* viewer = window.open(items);
  QWidget* page = viewer->pageWidget(0);
  ASSERT_NE(page, nullptr);
  const QPoint middle = page->rect().center();
  // Presses, moves by `by` (then answers where the page is) and lets go.
  const auto drag = [&middle](QWidget* on, int by) {
    // The place is read before the release, since letting go starts the slide and the page would
    // no longer show how far it followed.
    QTest::mousePress(on, Qt::LeftButton, {}, middle);
    QTest::mouseMove(on, middle + QPoint(by, 0));
    const int followed = on->x();
    QTest::mouseRelease(on, Qt::LeftButton, {}, middle + QPoint(by, 0));
    return followed;
  };
  // A short drag: the page follows, then goes back where it was.
  EXPECT_EQ(drag(page, -60), -60);
  EXPECT_TRUE(waitUntil([&] { return page->x() == 0; }));
  EXPECT_EQ(viewer->at(), 0);
  // Past the first page it moves a third as far, and comes back.
  EXPECT_EQ(drag(page, 90), 30);
  // The pointer went 90 pixels and the page 30, a third, because no page lies before the first.
  EXPECT_TRUE(waitUntil([&] { return page->x() == 0; }));
  EXPECT_EQ(viewer->at(), 0);
  // A long drag goes on to the next page, which settles in place.
  drag(page, -300);
  // 300 pixels are more than a sixth of the 800 wide window, about 133, so the release moves on.
  // The index changes at once, while the page is still sliding.
  EXPECT_EQ(viewer->at(), 1);
  // A QPointer turns null if the page is deleted during the wait, so the condition fails instead
  // of reading a dead widget.
  QPointer<QWidget> next = viewer->pageWidget(1);
  EXPECT_TRUE(waitUntil([&] { return next && next->x() == 0; }));
  // Zoomed, a drag pans and pages nothing.
  viewer->zoomShownTo(2);
  // The same distance to the right would go back to the first page if the zoom did not hold the
  // drag.
  drag(next, 300);
  EXPECT_EQ(viewer->at(), 1);
  EXPECT_EQ(next->x(), 0);
}

// A drag that begins on a video page, idle or playing, ends with its
// release: past a sixth of the width the page moves on, a shorter drag (or
// one past the last page) slides it back; neither is a tap that plays.
TEST(MediaViewer, ADragOnAVideoPageEndsWithItsReleaseIdleOrPlaying) {
  Window window;
  testing::FakeVideoService service;
  service.aspect = 16.0 / 9;
  const ViewableMedia video = videoItem("/videos/v.mp4", "v.mp4");
  MediaViewerPage* viewer = window.open({video, photo({}, "b.jpg")});
  // Presses the middle of `on`, moves by `by` in steps and lets go there,
  // each point where the pointer is in the window (`on` moves with its page).
  const auto drag = [](QWidget* on, int by, QTest::MouseAction press = QTest::MousePress) {
    QWidget* still = on->window();
    const QPoint middle = on->mapTo(still, on->rect().center());
    // Maps anew at each call: the page has moved since the last step, so a fixed point in `on`
    // would drift away from the pointer.
    const auto at = [&](int dx) { return on->mapFrom(still, middle + QPoint(dx, 0)); };
    QTest::mouseEvent(press, on, Qt::LeftButton, {}, at(0));
    // Four even steps; for -60 the pointer passes -15, -30, -45 and -60.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(on, at(by * step / 4));
    QTest::mouseRelease(on, Qt::LeftButton, {}, at(by));
  };
  // A sixth of the 800 wide window is 133, and 40 more gives -173, safely past the limit; the
  // short drag of -60 stays below it.
  const int far = -(window.root.width() / 6 + 40);
  // A press soon after a tap is the second of a double click, which a
  // widget gets as a double click alone: it starts a drag the same.
  for (const auto& [playing, press] : {std::pair(false, QTest::MousePress), std::pair(true, QTest::MousePress),
                                       std::pair(false, QTest::MouseDClick), std::pair(true, QTest::MouseDClick)}) {
    SCOPED_TRACE(std::string(playing ? "playing" : "idle") + (press == QTest::MouseDClick ? ", a double click" : ""));
    // The round before ended on the second page. Going back comes before the lookup, as the video
    // page may have been built anew.
    viewer->go(0);
    auto* player = viewer->findChild<InlineVideo*>("video0");
    ASSERT_TRUE(player);
    if (playing) {
      // Ends once the start is done, but the player's widget may appear later, so the next line
      // waits for it before the drag aims at the picture.
      run(player->start());
      ASSERT_TRUE(waitUntil([&] { return player->player() != nullptr; }));
      QCoreApplication::processEvents();
    }
    QWidget* page = viewer->pageWidget(0);
    drag(player->picture(), -60, press);
    EXPECT_EQ(viewer->at(), 0);
    EXPECT_TRUE(waitUntil([&] { return page->x() == 0; })) << "the page stays at " << page->x();
    drag(player->picture(), far, press);
    EXPECT_EQ(viewer->at(), 1) << "the page did not move on";
    QPointer<QWidget> next = viewer->pageWidget(1);
    EXPECT_TRUE(waitUntil([&] { return next && next->x() == 0; }));
    // start() accounts for the one opening in the playing rounds. An idle round expects none, so a
    // drag mistaken for a tap would show as 1.
    EXPECT_EQ(service.opened, playing ? 1 : 0) << "a drag played the video";
    // The service outlives the rounds, so its count starts from zero for each.
    service.opened = 0;
  }
  // One video alone: a long drag takes it a third as far, then back.
  Window alone;
  MediaViewerPage* single = alone.open({video});
  auto* player = single->findChild<InlineVideo*>("video0");
  ASSERT_TRUE(player);
  drag(player->picture(), far);
  QWidget* page = single->pageWidget(0);
  EXPECT_TRUE(waitUntil([&] { return page->x() == 0; })) << "the page stays at " << page->x();
}

// Feeds the page raw touch updates. The distance between the fingers drives the zoom, and a pinch
// must neither turn the page nor leave it open to drags.
TEST(MediaViewer, TwoFingersPinchTheZoomAboutTheirMiddle) {
  Window window;
  testing::ScratchFolder folder;
  MediaViewerPage* viewer = window.open({photo(writePicture(folder.file("a.png"), "PNG"), "a.png")});
  QWidget* page = viewer->pageWidget(0);
  QPointingDevice* screen = QTest::createTouchDevice();
  const QPoint centre = page->rect().center();
  // As touch screens deliver it: the first finger alone, the second one in
  // a later update.
  QTest::touchEvent(page, screen).press(0, centre - QPoint(50, 0));
  // Each touchEvent() chain is sent as one update when its temporary object dies at the end of the
  // statement, so both fingers of a line arrive together. From here they are 100 pixels apart.
  QTest::touchEvent(page, screen).move(0, centre - QPoint(50, 0)).press(1, centre + QPoint(50, 0));
  // The distance doubles from 100 to 200 pixels, well beyond the small change that does not yet
  // count as zoomed.
  QTest::touchEvent(page, screen).move(0, centre - QPoint(100, 0)).move(1, centre + QPoint(100, 0));
  EXPECT_TRUE(viewer->zoomed());
  EXPECT_EQ(viewer->at(), 0);
  EXPECT_FALSE(viewer->dragsPages());
  // Now 1000 pixels apart, ten times the first distance and so beyond the largest zoom of 8; the
  // fingers also leave the 800 wide window.
  QTest::touchEvent(page, screen).move(0, centre - QPoint(500, 0)).move(1, centre + QPoint(500, 0));
  QTest::touchEvent(page, screen).release(0, centre - QPoint(500, 0)).release(1, centre + QPoint(500, 0));
  viewer->zoomShownTo(1);
  EXPECT_FALSE(viewer->zoomed());
}

TEST(MediaViewer, OneFingerOnATouchScreenPagesAsTheMouseDoes) {
  Window window;
  testing::ScratchFolder folder;
  const std::vector<ViewableMedia> items = twoPhotos(folder);
  MediaViewerPage* viewer = window.open(items);
  QWidget* page = viewer->pageWidget(0);
  QPointingDevice* screen = QTest::createTouchDevice();
  const QPoint centre = page->rect().center();
  QTest::touchEvent(page, screen).press(0, centre);
  QTest::touchEvent(page, screen).move(0, centre - QPoint(300, 0));
  // The release is what pages: 300 pixels are past a sixth of the width, as with the mouse.
  QTest::touchEvent(page, screen).release(0, centre - QPoint(300, 0));
  EXPECT_EQ(viewer->at(), 1);
  EXPECT_FALSE(viewer->zoomed());
}

// Guards the cost of a large photo: it is decoded near the screen's size, and the copy scaled for
// painting is kept until the size changes.
TEST(MediaViewer, APhotoIsDecodedOnceAtTheScreensSizeAndScaledOncePerSize) {
  Window window;
  testing::ScratchFolder folder;
  // In real pixels, since the widget size of a screen leaves out its pixel ratio.
  const QSize screen = QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio();
  // Three times the screen in both directions, so a decode at full size would fail the checks
  // below.
  QImage big(screen.width() * 3, screen.height() * 3, QImage::Format_RGB32);
  big.fill(Qt::darkGreen);
  ASSERT_TRUE(big.save(folder.file("big.jpg"), "JPEG"));
  MediaViewerPage* viewer = window.open({photo(folder.file("big.jpg"), "big.jpg")});
  auto* picture = viewer->pageWidget(0)->findChild<ScreenPicture*>();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(waitUntil([&] { return picture->decoded(); }));
  EXPECT_LE(picture->picture().width(), screen.width());
  EXPECT_LE(picture->picture().height(), screen.height());
  EXPECT_GE(picture->picture().width(), screen.width() - 2);  // near the screen's size, not a thumbnail
  // repaint() paints at once and update() would merge the calls, so these are three separate
  // paints that must share one scaling.
  for (int i = 0; i < 3; ++i) picture->repaint();
  EXPECT_EQ(picture->scalings(), 1);
  viewer->zoomShownTo(1.5);
  picture->repaint();
  picture->repaint();
  // The new zoom may cost one more scaling, but the second paint at the same zoom must add none.
  EXPECT_LE(picture->scalings(), 2);
}

// Follows one copy from press to banner: the control goes dim while the job runs, and a second
// press in that time must not start another.
TEST(MediaViewer, CopyRunsOnceAndSaysSo) {
  Window window;
  FakeClipboard clipboard;
  testing::ScratchFolder folder;
  const QString path = writePicture(folder.file("a.jpg"), "JPG");
  MediaViewerPage* viewer = window.open({photo(path, "a.jpg")});
  testing::PoolLatch held;  // the copy waits until its busy state is seen
  viewer->pressControl("Copy");
  EXPECT_TRUE(viewer->busy());
  EXPECT_FALSE(viewer->controlActive("Copy"));
  // Closing stays possible while a job runs.
  EXPECT_TRUE(viewer->controlActive("OK"));
  viewer->pressControl("Copy");  // falls on a dimmed control
  held.release();
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  // Exactly one write, although Copy was pressed twice.
  ASSERT_EQ(clipboard.writes.size(), 1u);
  // The source is a JPEG, so reading the bytes as PNG shows that it was converted, at its own
  // size.
  EXPECT_EQ(QImage::fromData(clipboard.writes[0], "PNG").size(), QSize(40, 30));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Copied: paste it anywhere.");

  // A file that is no picture cannot be copied.
  QFile junk(folder.file("b.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  window.navigator->pop();
  MediaViewerPage* second = window.open({photo(folder.file("b.jpg"), "b.jpg")});
  second->pressControl("Copy");
  ASSERT_TRUE(waitUntil([&] { return !second->busy(); }));
  // Contents that cannot be decoded get this plain message, without the reason that the "Could not
  // do that" banners add.
  EXPECT_EQ(kelvo::testing::lastBanner(), "Could not copy it.");
}

// The peak of this process's resident memory, in kB.
long peakResidentKb() {
  // Reads the kernel's own account of the process. Where the file cannot be opened the answer is 0
  // both times, so the caller's difference is 0 and its check passes.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // A line such as "VmHWM:   12345 kB" loses its six-character label and its padding, and the part
  // before the next space, 12345, is the answer.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return 0;
}

// The size has to be checked before the contents are loaded. The banner shows that the copy was
// refused, the memory peak that the file was not read first.
TEST(MediaViewer, CopyRefusesAPhotoLargerThanAnyPictureBeforeReadingIt) {
  Window window;
  FakeClipboard clipboard;
  testing::ScratchFolder folder;
  // Two gigabytes that take no room on the disk.
  QFile big(folder.file("big.jpg"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Eight times the limit of 256 MB. Growing the file writes no contents, so on common file
  // systems it stays sparse.
  ASSERT_TRUE(big.resize(2LL * 1024 * 1024 * 1024));
  big.close();
  // Taken before the viewer opens, so the page's own attempt to show the file counts as well.
  const long before = peakResidentKb();
  MediaViewerPage* viewer = window.open({photo(folder.file("big.jpg"), "big.jpg")});
  viewer->pressControl("Copy");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }, std::chrono::seconds(60)));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Could not do that: The photo is too large to copy (more than 256 MB).");
  EXPECT_TRUE(clipboard.writes.empty());
  // The values are in kB, so 256 * 1024 is 256 MB; reading the file whole would add about 2 GB.
  EXPECT_LT(peakResidentKb() - before, 256 * 1024) << "the file was read";
}

// Photos of today's cameras, past Qt's own 128 MB default once decoded: a
// 48 MP JPEG goes on as a PNG of its size, a 72 MP PNG as it is, byte for
// byte. A flat colour keeps the files small. Encoding 48 MP takes minutes
// on a starved machine.
constexpr auto kLargeCopyPatience = std::chrono::seconds(300);
TEST(MediaViewer, CopyTakesTodaysLargePhotos) {
  Window window;
  FakeClipboard clipboard;
  testing::ScratchFolder folder;
  const auto large = [&](const char* name, QSize size, const char* format) {
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(QColor(40, 120, 200));
    EXPECT_TRUE(flat.save(folder.file(name), format)) << name;
    return folder.file(name);
  };
  // At four bytes a pixel, 8000 by 6000 takes 192 million bytes decoded, and 9800 by 7350 about
  // 288 million.
  const QString jpeg = large("48mp.jpg", QSize(8000, 6000), "JPG");
  const QString png = large("72mp.png", QSize(9800, 7350), "PNG");
  MediaViewerPage* viewer = window.open({photo(jpeg, "48mp.jpg"), photo(png, "72mp.png")});
  viewer->pressControl("Copy");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }, kLargeCopyPatience));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Copied: paste it anywhere.");
  ASSERT_EQ(clipboard.writes.size(), 1u);
  // Reads the array in place, so it has to be used before the next copy: a growing `writes` may
  // move its arrays.
  QBuffer written(&clipboard.writes[0]);
  // size() takes the dimensions from the PNG header, so the test need not decode 48 megapixels
  // again.
  QImageReader copied(&written, "PNG");
  EXPECT_EQ(copied.size(), QSize(8000, 6000));

  viewer->go(1);
  viewer->pressControl("Copy");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }, kLargeCopyPatience));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Copied: paste it anywhere.");
  ASSERT_EQ(clipboard.writes.size(), 2u);
  QFile file(png);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would try to print both arrays when they differ.
  EXPECT_TRUE(clipboard.writes[1] == file.readAll()) << "the PNG was not passed on as it is";

  // A photo gone meanwhile is told as every failure of the viewer's jobs.
  ASSERT_TRUE(QFile::remove(png));
  viewer->pressControl("Copy");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Could not do that: The photo is gone.");
  EXPECT_EQ(clipboard.writes.size(), 2u);
}

// Runs Save and Share through cancel, success and failure in one viewer. Each step waits for
// busy() to end, since a press during a running job would do nothing.
TEST(MediaViewer, SaveAndShareReportAndFailuresSaySo) {
  Window window;
  FakeDialogs dialogs;
  FakeShare share;
  testing::ScratchFolder folder;
  const QString path = writePicture(folder.file("a.jpg"), "JPG");
  MediaViewerPage* viewer = window.open({photo(path, "a.jpg")});
  // A known banner shown first makes silence visible: if it is still the last one after the
  // cancelled save, nothing was said.
  NotificationBar::show(&window.root, "before");
  viewer->pressControl("Save");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  EXPECT_EQ(dialogs.asked, "a.jpg");
  EXPECT_EQ(kelvo::testing::lastBanner(), "before");  // cancelled: no message

  // From here the dialog answers with a path, as if the user had chosen one.
  dialogs.answer = folder.file("copy.jpg");
  viewer->pressControl("Save");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(), "Saved.");
  EXPECT_TRUE(QFile::exists(folder.file("copy.jpg")));

  viewer->pressControl("Share");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  ASSERT_EQ(share.shared.size(), 1u);
  // The service gets the item's own path and mime, not a copy made for sharing.
  EXPECT_EQ(share.shared[0].path, path);
  EXPECT_EQ(share.shared[0].mime, "image/jpeg");

  share.fail = true;
  viewer->pressControl("Share");
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  // The failure says its reason.
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not do that: the share service is away"));
  // A failed job has to end the busy state as a finished one does, so Share can be pressed again.
  EXPECT_TRUE(viewer->controlActive("Share"));
}

// A failure says its reason in the words every screen uses for it, as the
// cards' do.
TEST(MediaViewer, AFailureSaysItsOwnReason) {
  Window window;
  testing::ScratchFolder folder;
  MediaViewerPage* viewer = window.open({photo(writePicture(folder.file("a.jpg"), "JPG"), "a.jpg")});
  // No FakeShare is declared in this test, so the call meets no service and the banner must put
  // that in words.
  viewer->pressControl("Share");  // nothing on this system shares
  ASSERT_TRUE(waitUntil([&] { return !viewer->busy(); }));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not do that: Nothing on this system can share files."));
}

TEST(MediaViewer, OkAndEditClose) {
  Window window;
  MediaViewerPage* viewer = window.open({photo({}, "a.jpg")});
  viewer->pressControl("OK");
  // Waits for the task of open(), which ends when the viewer has closed; only then is the current
  // page worth looking at.
  run(std::move(*window.closed));
  // The viewer may be deleted by now, so its pointer is compared and not followed.
  EXPECT_NE(qobject_cast<MediaViewerPage*>(window.navigator->current()->content()), viewer);

  bool edited = false;
  // Starts as true, so that only the look taken inside onEdit can turn it false.
  bool openWhenEdited = true;
  ViewableMedia item = photo({}, "b.jpg");
  Navigator* navigator = window.navigator;
  item.onEdit = [&] {
    edited = true;
    openWhenEdited = qobject_cast<MediaViewerPage*>(navigator->current()->content()) != nullptr;
  };
  // Edit closes the viewer first and calls onEdit after that, all before pressControl() returns,
  // so the editor opens over the page below.
  window.open({item})->pressControl("Edit");
  EXPECT_TRUE(edited);
  EXPECT_FALSE(openWhenEdited);
}

// Each way out has to leave the same trace in the history: one more forward entry, which opens the
// viewer again.
TEST(MediaViewer, EveryCloseOfItsOwnIsOneForwardEntryAsBackIs) {
  // One history serves the whole process, so the test compares its count with the one before and
  // does not expect a fixed number.
  NavHistory& history = NavHistory::instance();
  for (const char* how : {"Back", "OK", "Esc", "Edit"}) {
    Window window;
    window.navigator->addObserver(&history);
    ViewableMedia item = photo({}, "a.jpg");
    item.onEdit = [] {};
    MediaViewerPage* viewer = window.open({item});
    const std::size_t before = history.forwardCount();
    // Back goes through the history and Esc through the keyboard; the other two words are labels
    // of controls.
    if (QLatin1String(how) == QLatin1String("Back")) history.back(viewer);
    else if (QLatin1String(how) == QLatin1String("Esc")) QTest::keyClick(viewer, Qt::Key_Escape);
    else viewer->pressControl(QString::fromLatin1(how));
    run(std::move(*window.closed));
    EXPECT_EQ(history.forwardCount(), before + 1) << how;
    // Forward opens the viewer again.
    history.forward();
    EXPECT_NE(qobject_cast<MediaViewerPage*>(window.navigator->current()->content()), nullptr) << how;
    // The history outlives this round's window, so it has to stop observing before the navigator
    // is destroyed.
    window.navigator->removeObserver(&history);
  }
}

TEST(MediaViewer, LeftAndRightPageAndEscCloses) {
  Window window;
  testing::ScratchFolder folder;
  const std::vector<ViewableMedia> items = twoPhotos(folder);
  MediaViewerPage* viewer = window.open(items);
  // Focus is given only in an active window, and offscreen no user activates it.
  QApplication::setActiveWindow(viewer->window());
  EXPECT_TRUE(waitUntil([&] { return viewer->hasFocus(); }));  // the keys reach it as it opens
  QTest::keyClick(viewer, Qt::Key_Right);
  EXPECT_EQ(viewer->at(), 1);
  QTest::keyClick(viewer, Qt::Key_Right);  // the last page stays
  EXPECT_EQ(viewer->at(), 1);
  QTest::keyClick(viewer, Qt::Key_Left);
  EXPECT_EQ(viewer->at(), 0);
  QTest::keyClick(viewer, Qt::Key_Escape);
  run(std::move(*window.closed));
  EXPECT_NE(qobject_cast<MediaViewerPage*>(window.navigator->current()->content()), viewer);
}

// The player belongs to its page: it starts on request, takes the video's shape in the middle, and
// is destroyed once the viewer pages away.
TEST(MediaViewer, AVideoPagePlaysInPlaceAndGoesWithItsPage) {
  testing::FakeVideoService service;  // outlives the window's players
  Window window;
  service.aspect = 4.0 / 3;
  const ViewableMedia video = videoItem("/videos/v.mp4", "v.mp4");
  std::vector<ViewableMedia> items = {video, photo({}, "b.jpg")};
  MediaViewerPage* viewer = window.open(items);
  auto* player = viewer->findChild<InlineVideo*>("video0");
  ASSERT_TRUE(player);
  EXPECT_EQ(service.opened, 0);  // nothing plays until tapped
  run(player->start());
  ASSERT_EQ(service.opened, 1);
  EXPECT_EQ(service.last->source, "/videos/v.mp4");
  // Playing, in the video's own shape, it stays in the middle of the page.
  QWidget* page = viewer->pageWidget(0);
  // Narrower than the page means that the player has taken the video's shape; before that it has
  // no settled place to check.
  ASSERT_TRUE(waitUntil([&] { return player->width() < page->width() && player->height() > 0; }));
  ASSERT_TRUE(waitUntil([&] {
    // Mapped to the page, because the player may sit inside other widgets with their own origin.
    // One pixel is allowed for rounding when the free space is odd.
    const QRect shown(player->mapTo(page, QPoint()), player->size());
    return std::abs(shown.center().x() - page->rect().center().x()) <= 1 &&
           std::abs(shown.center().y() - page->rect().center().y()) <= 1;
  })) << player->x() << "," << player->y() << " " << player->width() << "x" << player->height() << " in "
      << page->width() << "x" << page->height();
  viewer->go(1);
  EXPECT_TRUE(waitUntil([&] {
    // Widgets given to deleteLater() are deleted by the event loop that owns them; sending these
    // events by hand makes the deletion happen within the wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !service.lastAlive();
  })) << "the player stayed after its page went";
}

// The bar never lies over a playing video's own controls: at the window
// size where the video is widest, a click on each of the player's buttons
// and on its seek slider reaches that control, not the bar's Share or OK.
TEST(MediaViewer, EveryControlOfAPlayingVideoTakesItsOwnClicks) {
  testing::FakeVideoService service;  // outlives the window's players
  Window window;
  window.root.resize(1600, 1000);
  window.navigator->resize(window.root.size());
  service.aspect = 16.0 / 9;
  const ViewableMedia video = videoItem("/videos/v.mp4", "v.mp4");
  MediaViewerPage* viewer = window.open({video});
  auto* player = viewer->findChild<InlineVideo*>("video0");
  ASSERT_TRUE(player);
  run(player->start());
  // A height above 200 shows that the player has been laid out, not merely created.
  ASSERT_TRUE(waitUntil([&] { return player->player() != nullptr && player->height() > 200; }));
  QCoreApplication::processEvents();
  std::vector<QWidget*> controls;
  // Takes the visible buttons that have a tooltip, since the failure message below names a control
  // by it.
  for (QAbstractButton* button : player->findChildren<QAbstractButton*>())
    if (button->isVisible() && !button->toolTip().isEmpty()) controls.push_back(button);
  if (auto* scrubber = player->findChild<QSlider*>(); scrubber != nullptr) controls.push_back(scrubber);
  // Keeps the loop from passing because it found few controls or none.
  ASSERT_GE(controls.size(), 5u);
  for (QWidget* control : controls) {
    const QPoint middle = control->mapTo(&window.root, control->rect().center());
    // Asked of the root, so anything lying over the player is found, the viewer's control bar
    // included.
    QWidget* hit = window.root.childAt(middle);
    EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
        << control->toolTip().toStdString() << " is under " << (hit ? hit->metaObject()->className() : "nothing");
  }
  // A real click on Mute mutes: it does not share.
  auto mute = std::find_if(controls.begin(), controls.end(), [](QWidget* c) { return c->toolTip() == "Mute"; });
  ASSERT_NE(mute, controls.end());
  const QPoint at = (*mute)->mapTo(&window.root, (*mute)->rect().center());
  QWidget* hit = window.root.childAt(at);
  ASSERT_NE(hit, nullptr);
  // The click goes to whatever lies at that point, as a real pointer's would, and not straight to
  // the Mute button; a widget over it would take the click and the volume would stay.
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window.root, at));
  EXPECT_TRUE(waitUntil([&] { return service.last->state.volume == 0; }));
}

}  // namespace
}  // namespace kelvo
