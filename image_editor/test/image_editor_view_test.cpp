// The view offscreen, driven by real mouse and touch events: a whole
// editing session, and the state interface a page relies on.
#include "image_editor_view.h"
#include "model/editor_error.h"
#include "model/history_map.h"
#include "ui/editor_canvas.h"

#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPointingDevice>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The picture is an even mid grey, so whatever differs from 128 in an export was drawn there. JPEG
// does not keep values exactly, which is why the tests allow a difference of 6 even on untouched
// pixels.
QByteArray greyJpeg(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(128, 128, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(95);
  writer.write(picture);
  return bytes;
}

// Finds a button by object name anywhere below the view. ASSERT cannot be used in a function that
// returns a value, so a missing button is reported here and the null pointer goes back to the
// caller.
QAbstractButton* button(QWidget* view, const char* key) {
  auto* found = view->findChild<QAbstractButton*>(QString::fromLatin1(key));
  EXPECT_NE(found, nullptr) << key;
  return found;
}

// Requires the button to be visible and enabled first, so that a click a user could not make is a
// failure. The ASSERT leaves only this function, and the test goes on.
void click(QWidget* view, const char* key) {
  QAbstractButton* b = button(view, key);
  ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Collects what the view reports through its callbacks: the exported bytes, the parts closed in
// their order, and how often a text was asked for.
struct Session {
  std::optional<QByteArray> done;
  std::vector<EditorPart> closed;
  int textsAsked = 0;
};

// The callbacks keep the bare pointer, so the session has to outlive the view they are given to.
ImageEditorCallbacks callbacksFor(Session* session) {
  ImageEditorCallbacks callbacks;
  callbacks.onDone = [session](QByteArray bytes) { session->done = bytes; };
  callbacks.onClose = [session](EditorPart part) { session->closed.push_back(part); };
  // A coroutine lambda reads its captures through the lambda object, not through a copy in its
  // frame. The callbacks that hold it must therefore live as long as the task runs.
  callbacks.createTextLayer = [session]() -> QCoro::Task<std::optional<TextLayer>> {
    ++session->textsAsked;
    co_return TextLayer{QStringLiteral("Hello"), Qt::AlignHCenter, Qt::white, Qt::black,
                        TextBackgroundMode::backgroundAndColour, 1.0};
  };
  // The layer is taken by value, so it lives in the coroutine's own frame and may be changed and
  // returned from there.
  callbacks.editTextLayer = [](TextLayer layer) -> QCoro::Task<std::optional<TextLayer>> {
    layer.text = QStringLiteral("Changed");
    co_return layer;
  };
  return callbacks;
}

class ImageEditorViewTest : public ::testing::Test {
 protected:
  // Size and show come before decoding, so the canvas has its place when the picture arrives, and
  // the pending events are handled before a test maps any points. Tests that open a second view
  // reset view_ first, so that two views never share the key and the session.
  void open(QSize pictureSize, ImageEditorConfig config = {}) {
    view_ = std::make_unique<ImageEditorView>(greyJpeg(pictureSize), std::move(config), callbacksFor(&session_), &key_);
    view_->resize(1280, 800);
    view_->show();
    testing::run(view_->decodeImage());
    QCoreApplication::processEvents();
  }
  // Uses the transform of the moment, so a point has to be mapped after any zoom or change of
  // frame. Rounding to a whole canvas pixel can shift it slightly in the picture, hence the
  // tolerances in the position checks.
  QPoint onCanvas(QPointF picture) const { return view_->canvas()->pictureToCanvas().map(picture).toPoint(); }
  QColor outputPixel(const QImage& out, QPointF picture) const {
    return out.pixelColor(picture.toPoint());
  }

  // The order of these three matters. Members are destroyed last to first, so the view goes while
  // the session and the key it points to still exist.
  Session session_;
  ImageEditorKey key_;
  std::unique_ptr<ImageEditorView> view_;
};


// Opening a tool bar from the keyboard or a click leaves no slider of the
// new bar focused: the arrow keys and the wheel move a slider only once the
// user has chosen it.
TEST_F(ImageEditorViewTest, OpeningABarGivesNoSliderTheFocus) {
  open({640, 480});
  // Without an active window no widget has the keyboard focus, and the checks below would have
  // nothing to look at.
  QApplication::setActiveWindow(view_.get());
  for (const char* key : {"open-tune-editor-btn", "open-paint-editor-btn"}) {
    SCOPED_TRACE(key);
    QAbstractButton* opener = button(view_.get(), key);
    ASSERT_NE(opener, nullptr);
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasFocus());
    QTest::keyClick(opener, Qt::Key_Space);
    // Shows that the space key really opened a part. Otherwise the focus would still be on the
    // opener and the slider check would pass for no reason.
    ASSERT_NE(key_.state()->openPart(), EditorPart::main);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<QSlider*>(focused), nullptr) << "the focus went to " << focused->objectName().toStdString();
    // Back to the main editor, where the next opener of the loop has to take the focus.
    key_.state()->cancelEditor();
  }
}

TEST_F(ImageEditorViewTest, AScriptedSessionDrawsErasesAddsAndMovesTextCropsUndoesAndSaves) {
  open({800, 600});
  ASSERT_EQ(key_.state(), view_.get());
  EditorCanvas* canvas = view_->canvas();

  // Draw a red line across the middle with the mouse.
  click(view_.get(), "open-paint-editor-btn");
  ASSERT_NE(view_->paintEditor(), nullptr);
  EXPECT_TRUE(button(view_.get(), "paint-mode-pen")->isChecked()) << "the pen is chosen on opening";
  click(view_.get(), "paint-colour-f44336");
  int changes = 0;
  QObject::connect(view_.get(), &ImageEditorView::changed, [&] { ++changes; });
  QTest::mousePress(canvas, Qt::LeftButton, {}, onCanvas({200, 300}));
  for (int x = 220; x <= 600; x += 20) QTest::mouseMove(canvas, onCanvas({double(x), 300}));
  // Read before the release, so that only signals sent during the drag count. The drag makes 20
  // moves, of which at least 10 must be told.
  const int whileDrawing = changes;
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, onCanvas({600, 300}));
  EXPECT_GE(whileDrawing, 10) << "the view tells of a stroke while it is drawn";
  ASSERT_EQ(view_->paintEditor()->layers().size(), 1u);

  // Erase its right half with a finger.
  click(view_.get(), "paint-mode-eraser");
  QPointingDevice* finger = QTest::createTouchDevice();
  // A touch sequence is sent when the temporary object is destroyed, at the end of each statement,
  // so press, moves and release arrive as separate events.
  QTest::touchEvent(canvas, finger).press(0, onCanvas({420, 300}));
  for (int x = 440; x <= 640; x += 20) QTest::touchEvent(canvas, finger).move(0, onCanvas({double(x), 300}));
  QTest::touchEvent(canvas, finger).release(0, onCanvas({640, 300}));
  const PaintSession* paint = view_->paintEditor();
  // The three entries are the state on opening, the stroke and the erasing. The whole sweep of the
  // finger counts as one step.
  ASSERT_EQ(paint->historyLength(), 3);
  ASSERT_EQ(paint->layers().size(), 1u);
  // The shape is in the layer's own coordinates, and layerMatrix brings it into picture pixels.
  // The line still begins near 200, and its right end must lie between 370 and 415: the eraser
  // came down at 420 and takes a little more than the point it touches.
  const QRectF left = layerMatrix(*paint->layers()[0]).mapRect(layerShape(*paint->layers()[0], {800, 600}).boundingRect());
  EXPECT_LT(left.left(), 205);
  EXPECT_LT(left.right(), 415);
  EXPECT_GT(left.right(), 370);
  click(view_.get(), "image-editor-apply");
  EXPECT_EQ(view_->paintEditor(), nullptr);
  // Applying puts the whole paint session into the main history as one step, though it had two
  // steps of its own.
  EXPECT_EQ(view_->historyLength(), 2);

  // A text through the caller's callback, then moved with the mouse.
  click(view_.get(), "open-text-editor-btn");
  // The text comes from a coroutine callback, so the layer may appear only after the event loop
  // has run.
  ASSERT_TRUE(testing::waitUntil([&] { return view_->document().layers.size() == 2; }));
  const LayerPtr text = view_->document().layers[1];
  // A new text is placed at the middle of the picture, (400, 300) for 800 by 600, and is selected
  // at once.
  EXPECT_EQ(text->position, QPointF(400, 300));
  EXPECT_EQ(view_->selectedLayerId(), text->id);
  QTest::mousePress(canvas, Qt::LeftButton, {}, onCanvas({400, 300}));
  QTest::mouseMove(canvas, onCanvas({400, 200}));
  QTest::mouseMove(canvas, onCanvas({400, 120}));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, onCanvas({400, 120}));
  EXPECT_NEAR(view_->document().layers[1]->position.y(), 120, 2);

  // Two fingers spread apart double it.
  const QPoint middle = onCanvas({400, 120});
  // Both presses are in one statement and so reach the canvas as one event with two points. The
  // fingers start 80 pixels apart and end 160 apart, which gives a factor of 2 whatever the canvas
  // scale is.
  QTest::touchEvent(canvas, finger).press(0, middle - QPoint(40, 0)).press(1, middle + QPoint(40, 0));
  QTest::touchEvent(canvas, finger).move(0, middle - QPoint(60, 0)).move(1, middle + QPoint(60, 0));
  QTest::touchEvent(canvas, finger).move(0, middle - QPoint(80, 0)).move(1, middle + QPoint(80, 0));
  QTest::touchEvent(canvas, finger).release(0, middle - QPoint(80, 0)).release(1, middle + QPoint(80, 0));
  EXPECT_NEAR(view_->document().layers[1]->scale, 2, 0.05);
  EXPECT_EQ(view_->document().layers.size(), 2u) << "a pinch draws nothing";

  // Crop to 16*9.
  click(view_.get(), "open-crop-rotate-editor-btn");
  click(view_.get(), "crop-ratio-16*9");
  click(view_.get(), "image-editor-apply");
  // The full width stays: 800 * 9 / 16 = 450 rows, and the 150 left over are shared evenly, so the
  // crop starts at row 75.
  EXPECT_EQ(view_->document().frame.crop, QRect(0, 75, 800, 450));
  // Six entries: the opened picture, the paint session, the text, its move, the pinch and the
  // crop. A drag or a pinch adds one step, however many events it took.
  ASSERT_EQ(view_->historyLength(), 6);

  click(view_.get(), "image-editor-undo");
  click(view_.get(), "image-editor-undo");
  click(view_.get(), "image-editor-redo");
  // From 5 the two undos lead to 3 and the redo to 4, the pinch step. That is the last one before
  // the crop, so the frame is empty again.
  EXPECT_EQ(view_->historyPosition(), 4);
  EXPECT_TRUE(view_->document().frame.crop.isEmpty());

  click(view_.get(), "image-editor-done");
  ASSERT_TRUE(testing::waitUntil([&] { return session_.done.has_value(); }));
  const QImage out = QImage::fromData(*session_.done, "jpeg");
  // The crop is undone, so the export has the full size and the picture coordinates used above can
  // be read from it directly.
  ASSERT_EQ(out.size(), QSize(800, 600));
  const QColor stroke = outputPixel(out, {250, 300});
  EXPECT_GT(stroke.red(), 200);
  EXPECT_LT(stroke.green(), 90);
  EXPECT_NEAR(outputPixel(out, {550, 300}).red(), 128, 6) << "the erased half is gone";
  // Sixteen pixels below the line, so that the stroke, which may still reach to x = 400, is not
  // taken for remains of the text.
  EXPECT_NEAR(outputPixel(out, {400, 316}).red(), 128, 6) << "the text left its first place";
  // Eighty pixels left of the text's middle. Only the distance from grey counts, so the check
  // holds for a lighter and for a darker box.
  const QColor box = outputPixel(out, {400 - 80, 120});
  EXPECT_GT(std::abs(box.red() - 128), 60) << "the doubled text reaches out from its new place";
  // Parts are reported in the order they were closed, with the main editor last, once the export
  // is done.
  EXPECT_EQ(session_.closed,
            (std::vector<EditorPart>{EditorPart::paint, EditorPart::text, EditorPart::cropRotate, EditorPart::main}));
}

// A text added after the picture was mirrored (and turned) reads as it does
// on a picture turned the same way but not mirrored: on a plain grey picture
// the two exports match, while a mirrored caption would not.
TEST_F(ImageEditorViewTest, TextAddedOnAMirroredPictureReadsLeftToRight) {
  // Opens a new view for each export, turns and flips first and adds the text afterwards, since
  // the text has to be placed on an already mirrored frame.
  const auto exportWith = [&](int turns, bool flip) {
    open({400, 300});
    click(view_.get(), "open-crop-rotate-editor-btn");
    for (int i = 0; i < turns; ++i) click(view_.get(), "crop-rotate");
    if (flip) click(view_.get(), "crop-flip");
    click(view_.get(), "image-editor-apply");
    EXPECT_EQ(view_->document().frame.flip, flip);
    click(view_.get(), "open-text-editor-btn");
    EXPECT_TRUE(testing::waitUntil([&] { return view_->document().layers.size() == 1; }));
    // The session outlasts the view. Without the reset the wait below would end at once with the
    // bytes of the export before.
    session_.done.reset();
    click(view_.get(), "image-editor-done");
    EXPECT_TRUE(testing::waitUntil([&] { return session_.done.has_value(); }));
    // If no export came, the empty bytes give a null image, which the caller's check on isNull()
    // reports. Both results are brought to one format before their pixels are compared.
    const QImage out = QImage::fromData(session_.done.value_or(QByteArray()), "jpeg").convertToFormat(QImage::Format_RGB32);
    view_.reset();
    return out;
  };
  // Mean difference in grey per pixel. Both pictures must have the same size, as b is read at a's
  // coordinates, so the sizes are asserted before the first use on two exports.
  const auto difference = [](const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
  };
  // One quarter turn swaps the sides, so a caption righted along the wrong axis would show only in
  // the second round.
  for (int turns : {0, 1}) {
    const QImage plain = exportWith(turns, false);
    const QImage flipped = exportWith(turns, true);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(flipped.size(), plain.size()) << turns;
    const QImage mirroredPlain = plain.mirrored(true, false);
    // If the caption looked the same mirrored, the comparison below could not tell right from
    // wrong, so the test first makes sure that the two differ.
    ASSERT_GT(difference(plain, mirroredPlain), 0.2) << "the caption is not symmetric";
    // The exports need not match to the pixel. The flipped one only has to be at least four times
    // closer to the plain caption than to its mirror image.
    EXPECT_LT(difference(flipped, plain), difference(flipped, mirroredPlain) / 4) << "turns " << turns;
  }
}

TEST_F(ImageEditorViewTest, AStrokeDrawnOnAZoomedViewLandsWhereItWasDrawn) {
  open({800, 600});
  click(view_.get(), "open-paint-editor-btn");
  click(view_.get(), "paint-colour-f44336");
  EditorCanvas* canvas = view_->canvas();
  // Taken before the zoom: the picture point that lies under the start of the stroke in the
  // unzoomed view. It is needed at the end to show that the stroke did not land there.
  const QPointF unzoomed = canvas->pictureToCanvas().inverted().map(QPointF(canvas->width() * 0.3, canvas->height() * 0.3));
  const QPointF wheelAt(canvas->width() * 0.25, canvas->height() * 0.25);
  for (int i = 0; i < 4; ++i) {
    // An angle of 120 is one notch of an ordinary wheel. Four notches have to bring the zoom above
    // 2, or the two views would be too alike for the test to tell them apart.
    QWheelEvent wheel(wheelAt, canvas->mapToGlobal(wheelAt), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
  }
  ASSERT_GT(canvas->zoom(), 2);
  const QPoint from(int(canvas->width() * 0.3), int(canvas->height() * 0.3));
  // The middle of the stroke, which runs 40 canvas pixels to the right. It has to be mapped while
  // the view is zoomed, because applying sets the zoom back to 1.
  const QPointF picture = canvas->pictureToCanvas().inverted().map(QPointF(from) + QPointF(20, 0));
  QTest::mousePress(canvas, Qt::LeftButton, {}, from);
  QTest::mouseMove(canvas, from + QPoint(20, 0));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(40, 0));
  click(view_.get(), "image-editor-apply");
  EXPECT_EQ(canvas->zoom(), 1) << "the main editor shows the whole picture again";
  click(view_.get(), "image-editor-done");
  ASSERT_TRUE(testing::waitUntil([&] { return session_.done.has_value(); }));
  const QImage out = QImage::fromData(*session_.done, "jpeg");
  EXPECT_GT(outputPixel(out, picture).red(), 200);
  EXPECT_LT(outputPixel(out, picture).green(), 90);
  // If the stroke had been mapped with the unzoomed transform, it would start at this point and
  // run to the right, so ten pixels further on would be red.
  EXPECT_NEAR(outputPixel(out, unzoomed + QPointF(10, 0)).red(), 128, 6) << "not where the unzoomed view had it";
}

TEST_F(ImageEditorViewTest, TheStateInterfaceExportsImportsAndReportsThePaintEditor) {
  open({640, 480});
  ImageEditorView* state = key_.state();
  // The layer goes through its map form and back before it is added, so the id "kept" has to
  // survive that trip for the checks below.
  state->addLayer(ImageEditorView::readLayer(layerToMap(
      strokeFromPicturePoints({QPointF(10, 10), QPointF(100, 100)}, {Qt::blue, 5}, PaintMode::pen, QStringLiteral("kept")))));
  EXPECT_EQ(state->historyLength(), 2);
  EXPECT_TRUE(state->selectedLayerId().isEmpty()) << "an added layer is not selected";

  // The paint editor's own history and what it was opened with.
  state->openPaintEditor();
  ASSERT_NE(state->paintEditor(), nullptr);
  EXPECT_EQ(state->paintEditor()->openedWithIds(), QStringList{QStringLiteral("kept")});
  QTest::mousePress(state->canvas(), Qt::LeftButton, {}, onCanvas({300, 300}));
  QTest::mouseMove(state->canvas(), onCanvas({400, 320}));
  QTest::mouseRelease(state->canvas(), Qt::LeftButton, {}, onCanvas({400, 320}));
  EXPECT_EQ(state->paintEditor()->historyLength(), 2);
  EXPECT_EQ(state->paintEditor()->historyPosition(), 1);
  // Only the stroke just drawn counts as new. The layer that was there on opening is listed by
  // openedWithIds() instead.
  ASSERT_EQ(state->paintEditor()->newLayers().size(), 1u);
  EXPECT_EQ(ImageEditorView::layerMap(*state->paintEditor()->newLayers()[0])["kind"], "stroke");
  state->cancelEditor();
  EXPECT_EQ(session_.closed, std::vector<EditorPart>{EditorPart::paint});
  EXPECT_EQ(state->historyLength(), 2) << "a cancelled editor leaves no step";

  // Neither a cancelled tune editor nor a filter editor applied without a choice may add a step.
  // The length of 2 after the export confirms both.
  state->openTuneEditor();
  state->cancelEditor();
  state->openFilterEditor();
  EXPECT_EQ(state->openPart(), EditorPart::filter);
  state->applyEditor();

  // Export, then import into a fresh view of the same photo.
  EditHistory exported = testing::run(state->exportHistory());
  EXPECT_EQ(state->historyLength(), 2) << "exporting leaves the history in place";
  EXPECT_EQ(exported.length(), 2);
  const nlohmann::ordered_json map = testing::run(ImageEditorView::historyToMap(exported));
  // The view is destroyed, which must clear the key. The local pointer state is dangling from here
  // on, so the rest of the test goes through key_.state().
  view_.reset();
  EXPECT_EQ(key_.state(), nullptr);
  open({640, 480});
  testing::run(key_.state()->importHistory(ImageEditorView::readHistory(map)));
  EXPECT_EQ(key_.state()->historyLength(), 2);
  EXPECT_EQ(key_.state()->document().layers.front()->id, QStringLiteral("kept"));

  // A damaged or newer map, or one made on another picture, changes nothing.
  nlohmann::ordered_json newer = map;
  newer["version"] = kEditHistoryVersion + 1;
  EXPECT_THROW(ImageEditorView::readHistory(newer), ImageEditorError);
  nlohmann::ordered_json cropped = map;
  // The crop would reach to 700 by 500 in a picture of 640 by 480. readHistory() knows no picture
  // and accepts it, so the refusal has to come from importHistory().
  cropped["steps"][1]["crop"] = nlohmann::ordered_json::array({600, 400, 100, 100});
  const EditHistory misfit = ImageEditorView::readHistory(cropped);
  EXPECT_THROW(testing::run(key_.state()->importHistory(misfit)), ImageEditorError);
  // The failed import must leave both the steps and the position as they were.
  EXPECT_EQ(key_.state()->historyLength(), 2);
  EXPECT_EQ(key_.state()->historyPosition(), 1);

  // Another picture under the same edits.
  QImage white(640, 480, QImage::Format_RGB32);
  white.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  white.save(&buffer, "PNG");
  testing::run(key_.state()->replaceBackground(bytes));
  EXPECT_EQ(key_.state()->document().picture.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(key_.state()->historyLength(), 2);
  EXPECT_THROW(testing::run(key_.state()->replaceBackground(QByteArray("nope"))), ImageEditorError);
}

TEST_F(ImageEditorViewTest, TheCallersBottomBarGetsTheStateARebuildSignalAndTheKey) {
  int rebuilds = 0;
  ImageEditorView* given = nullptr;
  ImageEditorConfig config;
  // The key that is handed over becomes part of the widget's name. Finding that name in the view
  // later proves both that the key was right and that the widget was put into the view.
  config.mainBottomBar = [&](ImageEditorView& state, ImageEditorRebuild* rebuild, const QString& key) -> QWidget* {
    given = &state;
    QObject::connect(rebuild, &ImageEditorRebuild::rebuild, [&] { ++rebuilds; });
    auto* widget = new QWidget;
    widget->setObjectName(key + QStringLiteral("-mine"));
    return widget;
  };
  config.mainTools = {EditorTool::text, EditorTool::cropRotate, EditorTool::paint};
  open({320, 240}, config);
  EXPECT_EQ(given, view_.get());
  EXPECT_NE(view_->findChild<QWidget*>(QStringLiteral("image-editor-bottom-bar-mine")), nullptr);
  // Paint is among the main tools, yet its button must be missing, because the caller's bar takes
  // the place of the built-in one.
  EXPECT_EQ(view_->findChild<QWidget*>(QStringLiteral("open-paint-editor-btn")), nullptr);
  // Opening the view may already have sent rebuild signals, so only those after this point are
  // counted.
  const int before = rebuilds;
  view_->openCropRotateEditor();
  view_->applyEditor();
  EXPECT_GT(rebuilds, before);
}

TEST_F(ImageEditorViewTest, AnUnreadablePictureShowsItsErrorAndOffersNoTools) {
  // Built by hand, since open() runs the decoding itself and its exception would end the test
  // there.
  view_ = std::make_unique<ImageEditorView>(QByteArray("broken"), ImageEditorConfig{}, callbacksFor(&session_), &key_);
  view_->show();
  EXPECT_THROW(testing::run(view_->decodeImage()), ImageEditorError);
  view_->openPaintEditor();
  EXPECT_EQ(view_->paintEditor(), nullptr);
  EXPECT_FALSE(button(view_.get(), "image-editor-done")->isEnabled());
  // Calls the export directly, past the disabled button: without a picture the request itself must
  // do nothing.
  view_->requestDone();
  EXPECT_FALSE(session_.done);
}

}  // namespace
}  // namespace kelvo
