// The edit history and its stored map form: round trips, and damaged,
// cut or newer maps refused whole.
#include "model/edit_history.h"
#include "model/editor_error.h"
#include "model/history_map.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Json = nlohmann::ordered_json;

// The default 64 by 48 matters to the callers: the crop in sampleHistory() lies inside it, while
// the 40 by 30 picture used further down is too small for that crop.
QImage plainPicture(QSize size = {64, 48}) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  return picture;
}

// Steps hold layers by shared pointer to const, so one layer can stand in many steps and pointer
// equality tells whether it is really the same object.
LayerPtr share(EditorLayer layer) { return std::make_shared<const EditorLayer>(std::move(layer)); }

// Five steps: a stroke with a break, a boxed text, a crop with a turn and a
// mirror, a tune and a filter; then one undo.
EditHistory sampleHistory() {
  // The first document is step 0 and is not pushed. The five pushes below therefore give a length
  // of 6, with positions 0 to 5.
  EditorDocument first;
  first.picture = plainPicture();
  EditHistory history(first);
  // The nullopt is the break in the stroke and sits at index 2, where the round trip test looks
  // for it after reading.
  const LayerPtr stroke = share(strokeFromPicturePoints({QPointF(1, 2), QPointF(3.5, 4), std::nullopt, QPointF(9, 9)},
                                                        {QColor(10, 20, 30, 200), 3.25}, PaintMode::highlighter));
  history.push(history.current().withLayers({stroke}));
  // The umlaut, the quotes and the line break all have to survive JSON escaping when the map is
  // dumped as text and parsed again.
  TextLayer text{QStringLiteral("Hällo \"you\"\nline"), Qt::AlignLeft, Qt::black, Qt::yellow,
                 TextBackgroundMode::backgroundAndColour, 1.5};
  EditorLayer mirroredLabel = movedLayer(textLayerAt(text, {30, 20}), {31, 22}, 1.25, -15);
  // Only the label is mirrored. The map test relies on this: it expects a "mirror" entry on layer
  // 1 and none on layer 0.
  mirroredLabel.mirror = true;
  const LayerPtr label = share(mirroredLabel);
  // The same stroke pointer goes in again. A fresh copy here would give the map a third layer and
  // break the check that each one is stored once.
  history.push(history.current().withLayers({stroke, label}));
  history.push(history.current().withFrame(mirrored(turnedClockwise({QRect(3, 5, 41, 27)}))));
  history.push(history.current().withLook({.brightness = 0.25, .warmth = -0.5}, history.current().filter));
  history.push(history.current().withLook(history.current().tune, QStringLiteral("sepia")));
  // This leaves the position at 4 of 0 to 5, so the sepia step is a redo step and the stored form
  // has to carry steps after the current one.
  history.undo();
  return history;
}

// Layers are compared by their map form, because a history that was read back holds new objects
// with other addresses. The picture is left out, as the map does not carry it. A failed ASSERT
// ends only this helper, not the test that called it.
void expectSameHistory(const EditHistory& a, const EditHistory& b) {
  // The loop indexes b with a's length, so unequal lengths must stop here before an index runs
  // past the end.
  ASSERT_EQ(a.length(), b.length());
  EXPECT_EQ(a.position(), b.position());
  for (int i = 0; i < a.length(); ++i) {
    const EditorDocument& x = a.steps()[size_t(i)];
    const EditorDocument& y = b.steps()[size_t(i)];
    EXPECT_EQ(x.frame, y.frame) << i;
    EXPECT_EQ(x.tune, y.tune) << i;
    EXPECT_EQ(x.filter, y.filter) << i;
    ASSERT_EQ(x.layers.size(), y.layers.size()) << i;
    for (size_t j = 0; j < x.layers.size(); ++j) EXPECT_EQ(layerToMap(*x.layers[j]), layerToMap(*y.layers[j]));
  }
}

TEST(EditHistoryModel, UndoRedoAndANewStepDropsTheRedoTail) {
  EditHistory history = sampleHistory();
  EXPECT_EQ(history.length(), 6);
  EXPECT_EQ(history.position(), 4);
  EXPECT_TRUE(history.current().filter.isEmpty());
  history.redo();
  EXPECT_EQ(history.current().filter, QStringLiteral("sepia"));
  // A redo at the newest step must do nothing: the position is 5 already and stays there.
  history.redo();
  EXPECT_EQ(history.position(), 5);
  history.undo();
  history.undo();
  // Two undos went from 5 to 3. The push keeps steps 0 to 3, drops 4 and 5 and adds the new one,
  // which makes 5 steps.
  history.push(history.current().withLayers({}));
  EXPECT_EQ(history.length(), 5);
  EXPECT_FALSE(history.canRedo());
  history.push(history.current());  // nothing changed: no step
  EXPECT_EQ(history.length(), 5);
}

TEST(EditHistoryMap, RoundTripsThroughTextAndSharesEachLayerOnce) {
  const EditHistory history = sampleHistory();
  const Json map = historyToMap(history);
  EXPECT_EQ(map["version"], kEditHistoryVersion);
  EXPECT_EQ(map["layers"].size(), 2u) << "a layer kept over steps is stored once";
  EXPECT_EQ(map["layers"][1]["mirror"], true);
  EXPECT_FALSE(map["layers"][0].contains("mirror")) << "an unmirrored layer is stored as before";
  const EditHistory back = historyFromText(map.dump());
  expectSameHistory(history, back);
  EXPECT_TRUE(back.steps()[2].layers[1]->mirror);
  // This compares addresses, not contents: the reader has to hand the same layer object to each
  // step that names its index.
  EXPECT_EQ(back.steps()[2].layers[0], back.steps()[5].layers[0]);
  // A history read from a map has no picture until attachPicture() gives it one.
  EXPECT_TRUE(back.current().picture.isNull());
  const EditHistory attached = attachPicture(back, plainPicture());
  EXPECT_EQ(attached.current().pictureSize(), QSize(64, 48));
  // A layer alone round trips too, a break included.
  const LayerPtr stroke = history.steps()[1].layers[0];
  const EditorLayer read = layerFromMap(layerToMap(*stroke));
  EXPECT_EQ(layerToMap(read), layerToMap(*stroke));
  EXPECT_FALSE(read.stroke()->points[2].has_value());
}

// Each case spoils one thing in a map that is otherwise good, so a throw can only come from that
// one change.
TEST(EditHistoryMap, RefusesDamagedMapsWhole) {
  const Json good = historyToMap(sampleHistory());
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
  };
  // The indexes follow sampleHistory(): steps[3] is the first with the crop, steps[4] with the
  // tune and steps[5] with the filter, while layers[0] is the stroke and layers[1] the label. Six
  // steps allow positions 0 to 5, so 6 is the first one outside.
  const std::vector<Case> cases = {
      {"not an object", [](Json& m) { m = Json::array({1, 2}); }},
      {"another format", [](Json& m) { m["format"] = "other"; }},
      {"no steps", [](Json& m) { m["steps"] = Json::array(); }},
      {"a position past the end", [](Json& m) { m["position"] = 6; }},
      {"a real position", [](Json& m) { m["position"] = 1.5; }},
      {"a layer index outside", [](Json& m) { m["steps"][2]["layers"][0] = 7; }},
      {"a negative layer index", [](Json& m) { m["steps"][2]["layers"][0] = -1; }},
      {"a missing field", [](Json& m) { m["steps"][1].erase("flip"); }},
      {"five turns", [](Json& m) { m["steps"][3]["turns"] = 5; }},
      {"a short crop", [](Json& m) { m["steps"][3]["crop"] = Json::array({1, 2, 3}); }},
      {"an empty crop", [](Json& m) { m["steps"][3]["crop"] = Json::array({1, 2, 0, 3}); }},
      {"a tune out of range", [](Json& m) { m["steps"][4]["tune"]["warmth"] = 7; }},
      {"an unknown filter", [](Json& m) { m["steps"][5]["filter"] = "sparkle"; }},
      {"an unknown layer kind", [](Json& m) { m["layers"][0]["kind"] = "sticker"; }},
      {"a point of three numbers", [](Json& m) { m["layers"][0]["points"][0] = Json::array({1, 2, 3}); }},
      {"a point as text", [](Json& m) { m["layers"][0]["points"][1] = Json::array({"1", 2}); }},
      {"a bad colour", [](Json& m) { m["layers"][1]["colour"] = "red"; }},
      {"no width", [](Json& m) { m["layers"][0].erase("width"); }},
      {"a zero scale", [](Json& m) { m["layers"][1]["scale"] = 0; }},
      {"an empty id", [](Json& m) { m["layers"][1]["id"] = ""; }},
      {"a mirror that is not a truth value", [](Json& m) { m["layers"][1]["mirror"] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps the damage of one from reaching the next.
    Json damaged = good;
    c.damage(damaged);
    EXPECT_THROW(historyFromMap(damaged), ImageEditorError);
  }
}

TEST(EditHistoryMap, RefusesCutTextNewerVersionsAndCropsOutsideThePicture) {
  const std::string text = historyToMap(sampleHistory()).dump();
  // The cuts give an empty text, a lone opening brace, half the map, and the map without its
  // closing brace, which is the smallest possible loss.
  for (size_t cut : {size_t(0), size_t(1), text.size() / 2, text.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(historyFromText(std::string_view(text).substr(0, cut)), ImageEditorError);
  }
  Json newer = historyToMap(sampleHistory());
  newer["version"] = kEditHistoryVersion + 1;
  try {
    historyFromMap(newer);
    // FAIL ends the test at once, so a reader that quietly accepts the newer map cannot pass by
    // never reaching the catch.
    FAIL() << "a newer map was read";
  } catch (const ImageEditorError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("This edit was stored by a newer version of the app."));
  }
  // Reading succeeds here because no picture is known yet. The crop is checked against the picture
  // only on attaching, and its side of 41 pixels is longer than both sides of a 40 by 30 picture.
  const EditHistory stored = historyFromText(text);
  EXPECT_THROW(attachPicture(stored, plainPicture({40, 30})), ImageEditorError);
  EXPECT_THROW(attachPicture(stored, QImage()), ImageEditorError);
}

// Hand-made layers far outside the picture are refused with the history;
// ones the user could have moved a little off the picture are not.
TEST(EditHistoryMap, RefusesLayersFarOutsideThePicture) {
  struct Case {
    const char* name;
    QPointF position;
    double scale;
    std::vector<std::optional<QPointF>> points;
    bool fits;
  };
  // Points are relative to the position and multiplied by the scale. Points at 32 with scale 50
  // reach 1600 pixels to each side and still fit, while points at 10 with scale 1000 reach 10000
  // and do not.
  const std::vector<Case> cases = {
      {"on the picture", {32, 24}, 1, {QPointF(-10, 0), QPointF(10, 0)}, true},
      {"half off its edge", {70, 24}, 2, {QPointF(-20, 0), QPointF(20, 5)}, true},
      {"across the picture, scaled as far as the editor goes", {32, 24}, 50, {QPointF(-32, -24), QPointF(32, 24)}, true},
      {"placed a million pixels away", {1e6, 24}, 1, {QPointF(-1, 0), QPointF(1, 0)}, false},
      {"points a million pixels out", {32, 24}, 1, {QPointF(-1e6, 0), QPointF(1e6, 0)}, false},
      {"a small stroke scaled a thousand times", {32, 24}, 1000, {QPointF(-10, 0), QPointF(10, 0)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The helper supplies a complete layer, then position, scale and content are set directly so
    // that the case's numbers are used exactly as they stand.
    EditorLayer layer = strokeFromPicturePoints({QPointF(0, 0), QPointF(1, 1)}, {Qt::red, 2}, PaintMode::pen);
    layer.position = c.position;
    layer.scale = c.scale;
    layer.content = StrokeLayer{c.points, {Qt::red, 2}, PaintMode::pen};
    EXPECT_EQ(layerFitsPicture(layer, {64, 48}), c.fits);
    EditorDocument first;
    EditHistory history(first);
    history.push(history.current().withLayers({share(layer)}));
    // Writing and reading must both accept the layer, even one that does not fit: the refusal
    // belongs to attachPicture(), the first call that knows the picture's size.
    const EditHistory stored = historyFromMap(historyToMap(history));
    if (c.fits) EXPECT_NO_THROW(attachPicture(stored, plainPicture()));
    else EXPECT_THROW(attachPicture(stored, plainPicture()), ImageEditorError);
  }
  EditorLayer huge = textLayerAt({QStringLiteral("big"), Qt::AlignHCenter, Qt::white, Qt::black,
                                  TextBackgroundMode::colourOnly, 100}, {32, 24});
  // The text's own scale of 100 and the layer's 1000 multiply to 100000. Both factors have to
  // count in the fit.
  huge.scale = 1000;
  EXPECT_FALSE(layerFitsPicture(huge, {64, 48})) << "a text a hundred thousand times its size";
}

// What is written reads back: a session longer than the reader takes keeps
// its newest steps, and a step too large to read is not written at all.
TEST(EditHistoryMap, WritesOnlyWhatItsReaderTakes) {
  EditorDocument first;
  EditHistory history(first);
  for (int i = 1; i <= 10050; ++i) {
    EditorDocument next = history.current();
    // Neighbouring steps must differ, as push() ignores an unchanged document. The brightness runs
    // from 0 to 0.995 and starts again at every 200th step, and the filter alternates as well.
    next.tune.brightness = (i % 200) / 200.0;
    next.filter = i % 2 ? QStringLiteral("sepia") : QString();
    history.push(std::move(next));
  }
  // The position is now 10049 of 0 to 10050. The 10000 steps written are 50 to 10049, so the redo
  // step is given up and the current step becomes the last one, at 9999.
  history.undo();
  ASSERT_EQ(history.length(), 10051);
  const Json map = historyToMap(history);
  EXPECT_EQ(map["steps"].size(), 10000u);
  const EditHistory back = historyFromMap(map);
  EXPECT_EQ(back.length(), 10000);
  EXPECT_EQ(back.position(), 9999) << "the newest steps up to the current one";
  // The current step is the one made with i = 10049: brightness 49 / 200 = 0.245 and, as i is odd,
  // the sepia filter.
  EXPECT_EQ(back.current().tune, history.current().tune);
  EXPECT_EQ(back.current().filter, history.current().filter);

  // Over four million points on an old step: the step goes, the newer one stays.
  std::vector<std::optional<QPointF>> many(4000001, QPointF(1, 1));
  const LayerPtr heavy = share(strokeFromPicturePoints(std::move(many), {Qt::red, 2}, PaintMode::pen));
  EditHistory large(first);
  large.push(large.current().withLayers({heavy}));
  // This step replaces the layers instead of adding to them, so it does not carry the heavy stroke
  // and can be written by itself.
  large.push(large.current().withLayers({share(strokeFromPicturePoints({QPointF(1, 1), QPointF(5, 5)}, {Qt::red, 2},
                                                                        PaintMode::pen))}));
  const Json trimmed = historyToMap(large);
  // One of three steps is left. The empty first step is light enough, but it lies before the heavy
  // one and goes with it.
  EXPECT_EQ(trimmed["steps"].size(), 1u);
  EXPECT_EQ(historyFromMap(trimmed).current().layers.size(), 1u);
  // Now the heavy step is the current one. It cannot be dropped without losing what is shown, so
  // writing has to throw.
  large.undo();
  EXPECT_THROW(historyToMap(large), ImageEditorError) << "the shown step alone is more than a reader takes";
  EditHistory worded(first);
  worded.push(worded.current().withLayers({share(textLayerAt(
      {QString(40001, QLatin1Char('a')), Qt::AlignHCenter, Qt::white, Qt::black, TextBackgroundMode::colourOnly, 1},
      {1, 1}))}));
  EXPECT_THROW(historyToMap(worded), ImageEditorError) << "a caption longer than a reader takes";
}

}  // namespace
}  // namespace kelvo
