// The photo editor's face hooks as the application fills them.
#include "kelvo_camera_faces.h"

#include "face_look.h"
#include "navigator.h"
#include "overlay_host.h"
#include "services/photo_editor_hooks.h"
#include "test_support.h"
#include "ui/faces_page.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Runs the apply hook with an empty look, a real one and JSON that is no look; each must give the
// photo back, though its bytes are no picture.
TEST(CameraFaces, TheToolIsNeverOfferedAndAStoredLookLeavesThePhoto) {
  KelvoCamera::attachFacesToPhotoEditor();
  ASSERT_TRUE(PhotoEditorFaces::open);
  ASSERT_TRUE(PhotoEditorFaces::apply);
  EXPECT_FALSE(PhotoEditorFaces::shown());

  const QByteArray photo("not even a photo");
  const QByteArray none = testing::run(PhotoEditorFaces::apply(photo, FaceLook().toJson()));
  // Comparing the pointers asks for more than equal bytes: the answer must share the photo's own
  // buffer, so a copy or a re-encoded picture would fail.
  EXPECT_EQ(none.constData(), photo.constData());
  // A look with a filter gets past the hook's early return for empty looks and reaches the drawing
  // step.
  const Json crown = FaceLook({FaceFilter::crown}, QColor::fromRgba(FaceLook::defaultLipColour), 0.6).toJson();
  EXPECT_EQ(testing::run(PhotoEditorFaces::apply(photo, crown)).constData(), photo.constData());
  EXPECT_EQ(testing::run(PhotoEditorFaces::apply(photo, Json("garbage"))).constData(), photo.constData());
}

// The faces page needs a navigator and an overlay host around it, so the test builds a small
// window with both.
TEST(CameraFaces, OpenAnswersNoLookWhenNoFilterIsLeft) {
  KelvoCamera::attachFacesToPhotoEditor();
  QWidget root;
  root.resize(480, 800);
  OverlayHost::install(&root);
  auto* navigator = new Navigator(&root);
  navigator->resize(root.size());
  (void)navigator->push(std::make_unique<PageRoute>([] { return new QWidget; }));
  root.show();
  const QByteArray photo("photo bytes");
  const Json stored = FaceLook({FaceFilter::googly}, QColor::fromRgba(FaceLook::defaultLipColour), 0.6).toJson();
  // The task stays open while the page is shown, so it is only run to its end after Done is
  // clicked.
  auto opening = PhotoEditorFaces::open(navigator, photo, stored);
  ASSERT_TRUE(testing::waitUntil([&] {
    auto* page = root.findChild<FacesPage*>();
    return page && !page->loading();
  }));
  QTest::mouseClick(root.findChild<FacesPage*>()->doneButton(), Qt::LeftButton);
  const auto answer = testing::run(std::move(opening));
  // Done gives an answer even without a look: the photo's bytes are unchanged and the stored
  // googly filter is gone, so the second part is empty.
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, photo);
  EXPECT_FALSE(answer->second);
}

}  // namespace
}  // namespace kelvo
