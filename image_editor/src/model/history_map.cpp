/*
 * Turns an edit history into JSON and back, and puts a history read back onto its picture. Layers
 * are pooled by object, so a layer shared by many steps is written once and the steps refer to it
 * by index; reading rebuilds the pool first and restores that sharing. The writer trims the
 * history to the limits the reader enforces. Range checks that need no picture happen while
 * reading; attachPicture then checks crops and layers against the real size, so it must run before
 * the steps have pixels to draw.
 */
#include "model/history_map.h"

#include "model/editor_error.h"
#include "model/picture_look.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <set>

namespace kelvo {
namespace {

using Json = nlohmann::ordered_json;

// Reader and writer share these limits. Lowering one makes stored edits above it unreadable, and
// the writer trims sooner.
constexpr size_t kMaxSteps = 10000;
constexpr size_t kMaxLayers = 100000;
constexpr size_t kMaxPoints = 4000000;  // over all strokes
constexpr size_t kMaxText = 10000;
constexpr double kMaxCoordinate = 1e6;
// How far beyond the picture's edges a layer may lie or reach, in picture
// sizes: far more than the editor's own moves and scales can give.
constexpr double kReach = 100;

// Being noreturn, it lets the readers below use a value straight after its check and end on a
// failed match without a return.
[[noreturn]] void fail(const char* what) {
  throw ImageEditorError(QStringLiteral("The stored edit is damaged (%1).").arg(QLatin1String(what)));
}

const Json& field(const Json& map, const char* key) {
  if (!map.is_object()) fail("not an object");
  const auto found = map.find(key);
  if (found == map.end()) fail(key);
  return *found;
}

// Whole numbers are accepted too. The finite check is needed beside the range, because a NaN
// compares false with both bounds and would pass.
double number(const Json& value, const char* what, double low, double high) {
  if (!value.is_number()) fail(what);
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < low || v > high) fail(what);
  return v;
}

// Takes only numbers written as integers, so 2.0 fails. The result is narrowed to int, so a
// caller's bounds must fit in one.
int integer(const Json& value, const char* what, long long low, long long high) {
  if (!value.is_number_integer()) fail(what);
  const long long v = value.get<long long>();
  if (v < low || v > high) fail(what);
  return int(v);
}

QString text(const Json& value, const char* what, size_t maximum) {
  if (!value.is_string()) fail(what);
  const std::string& s = value.get_ref<const std::string&>();
  // The limit is in UTF-8 bytes, four for each of `maximum`, as a character takes at most four: a
  // maximum of 64 allows 256 bytes. Checking before the conversion avoids building a huge string.
  if (s.size() > maximum * 4) fail(what);
  return QString::fromStdString(s);
}

bool boolean(const Json& value, const char* what) {
  if (!value.is_boolean()) fail(what);
  return value.get<bool>();
}

QString colourText(const QColor& colour) { return colour.name(QColor::HexArgb); }

QColor colour(const Json& value, const char* what) {
  const QString name = text(value, what, 16);
  // QColor also parses colour names and shorter hex forms; requiring nine characters and the #
  // leaves just #aarrggbb, as colourText writes it.
  if (name.size() != 9 || !name.startsWith(QLatin1Char('#'))) fail(what);
  const QColor c = QColor::fromString(name);
  if (!c.isValid()) fail(what);
  return c;
}

const char* modeName(PaintMode mode) {
  switch (mode) {
    case PaintMode::pen: return "pen";
    case PaintMode::highlighter: return "highlighter";
    case PaintMode::eraser: return "eraser";
    case PaintMode::moveAndZoom: return "moveAndZoom";
  }
  return "pen";
}

PaintMode modeFrom(const Json& value) {
  const QString name = text(value, "mode", 32);
  if (name == QLatin1String("pen")) return PaintMode::pen;
  if (name == QLatin1String("highlighter")) return PaintMode::highlighter;
  fail("mode");
}

// Tests single flags, so a vertical alignment combined with them does not matter. Without left or
// right the result is "center".
const char* alignName(Qt::Alignment alignment) {
  if (alignment & Qt::AlignLeft) return "left";
  if (alignment & Qt::AlignRight) return "right";
  return "center";
}

Qt::Alignment alignFrom(const Json& value) {
  const QString name = text(value, "align", 16);
  if (name == QLatin1String("left")) return Qt::AlignLeft;
  if (name == QLatin1String("right")) return Qt::AlignRight;
  if (name == QLatin1String("center")) return Qt::AlignHCenter;
  fail("align");
}

// `pointBudget` is what remains for all strokes of one read. Each stroke takes its share, so many
// medium strokes are stopped just like one huge one.
EditorLayer readLayer(const Json& map, size_t& pointBudget) {
  EditorLayer layer;
  layer.id = text(field(map, "id"), "id", 64);
  if (layer.id.isEmpty()) fail("id");
  layer.position = QPointF(number(field(map, "x"), "x", -kMaxCoordinate, kMaxCoordinate),
                           number(field(map, "y"), "y", -kMaxCoordinate, kMaxCoordinate));
  // The lower bound keeps zero and negative scales out, so a layer cannot collapse to a point or
  // turn over through its scale.
  layer.scale = number(field(map, "scale"), "scale", 0.001, 1000);
  layer.rotation = number(field(map, "rotation"), "rotation", -1e5, 1e5);
  // Optional, since layerToMap writes it only when true; absent means not mirrored. The field
  // calls above have already made sure that `map` is an object.
  if (const auto mirror = map.find("mirror"); mirror != map.end()) layer.mirror = boolean(*mirror, "mirror");
  const QString kind = text(field(map, "kind"), "kind", 16);
  if (kind == QLatin1String("stroke")) {
    StrokeLayer stroke;
    stroke.mode = modeFrom(field(map, "mode"));
    stroke.paint.colour = colour(field(map, "colour"), "colour");
    stroke.paint.width = number(field(map, "width"), "width", 0.01, 1e5);
    const Json& points = field(map, "points");
    // Breaks count as points here, as they do in withinReadLimits. The check comes before the
    // reserve, so the count is bounded before memory is taken for it.
    if (!points.is_array() || points.size() > pointBudget) fail("points");
    pointBudget -= points.size();
    stroke.points.reserve(points.size());
    for (const Json& point : points) {
      if (point.is_null()) {
        stroke.points.push_back(std::nullopt);
        continue;
      }
      if (!point.is_array() || point.size() != 2) fail("point");
      stroke.points.push_back(QPointF(number(point[0], "point", -kMaxCoordinate, kMaxCoordinate),
                                      number(point[1], "point", -kMaxCoordinate, kMaxCoordinate)));
    }
    layer.content = std::move(stroke);
  } else if (kind == QLatin1String("text")) {
    TextLayer t;
    t.text = text(field(map, "text"), "text", kMaxText);
    t.alignment = alignFrom(field(map, "align"));
    t.textColour = colour(field(map, "colour"), "colour");
    t.backgroundColour = colour(field(map, "background"), "background");
    const QString mode = text(field(map, "backgroundMode"), "backgroundMode", 32);
    if (mode == QLatin1String("backgroundAndColour")) t.backgroundMode = TextBackgroundMode::backgroundAndColour;
    else if (mode == QLatin1String("colourOnly")) t.backgroundMode = TextBackgroundMode::colourOnly;
    else fail("backgroundMode");
    t.fontScale = number(field(map, "fontScale"), "fontScale", 0.01, 100);
    layer.content = std::move(t);
  } else {
    fail("kind");
  }
  return layer;
}

// `pool` must already hold every layer of the step, keyed by its address; at() throws for one that
// is absent.
Json stepToMap(const EditorDocument& step, const std::map<const EditorLayer*, size_t>& pool) {
  Json map = Json::object();
  if (step.frame.crop.isEmpty()) {
    map["crop"] = nullptr;
  } else {
    const QRect c = step.frame.crop;
    map["crop"] = Json::array({c.x(), c.y(), c.width(), c.height()});
  }
  map["turns"] = step.frame.turns;
  map["flip"] = step.frame.flip;
  Json tune = Json::object();
  // The control table supplies both the key and the member to read, and stepFromMap walks the same
  // table. A control added there becomes a required key, and drafts stored without it will fail to
  // read.
  for (const TuneControl& control : tuneControls()) tune[control.key] = step.tune.*control.field;
  map["tune"] = std::move(tune);
  map["filter"] = step.filter.toStdString();
  Json indices = Json::array();
  for (const LayerPtr& layer : step.layers) indices.push_back(pool.at(layer.get()));
  map["layers"] = std::move(indices);
  return map;
}

// Leaves the picture null, so the crop is checked here only against fixed bounds; whether it lies
// inside the picture is decided in attachPicture.
EditorDocument stepFromMap(const Json& map, const std::vector<LayerPtr>& pool) {
  EditorDocument step;
  const Json& crop = field(map, "crop");
  if (!crop.is_null()) {
    if (!crop.is_array() || crop.size() != 4) fail("crop");
    const int x = integer(crop[0], "crop", 0, 1000000);
    const int y = integer(crop[1], "crop", 0, 1000000);
    const int w = integer(crop[2], "crop", 1, 1000000);
    const int h = integer(crop[3], "crop", 1, 1000000);
    step.frame.crop = QRect(x, y, w, h);
  }
  step.frame.turns = integer(field(map, "turns"), "turns", 0, 3);
  step.frame.flip = boolean(field(map, "flip"), "flip");
  const Json& tune = field(map, "tune");
  for (const TuneControl& control : tuneControls()) step.tune.*control.field = number(field(tune, control.key), "tune", -1, 1);
  step.filter = text(field(map, "filter"), "filter", 64);
  // An id that findFilter does not know fails the whole read, so removing or renaming a preset
  // makes drafts that use it unreadable.
  if (!step.filter.isEmpty() && !findFilter(step.filter)) fail("filter");
  const Json& indices = field(map, "layers");
  if (!indices.is_array() || indices.size() > kMaxLayers) fail("layers");
  for (const Json& index : indices) {
    // With three pooled layers the indices 0 to 2 pass. With an empty pool the upper bound is -1,
    // so no index passes.
    const int i = integer(index, "layer index", 0, (long long)pool.size() - 1);
    // Copies the pointer, not the layer: steps naming the same index share one object, which
    // comparisons by layer pointer rely on.
    step.layers.push_back(pool[size_t(i)]);
  }
  return step;
}

}  // namespace

Json layerToMap(const EditorLayer& layer) {
  Json map = Json::object();
  map["id"] = layer.id.toStdString();
  map["kind"] = layer.isStroke() ? "stroke" : "text";
  map["x"] = layer.position.x();
  map["y"] = layer.position.y();
  map["scale"] = layer.scale;
  map["rotation"] = layer.rotation;
  if (layer.mirror) map["mirror"] = true;
  if (const StrokeLayer* stroke = layer.stroke()) {
    map["mode"] = modeName(stroke->mode);
    map["colour"] = colourText(stroke->paint.colour).toStdString();
    map["width"] = stroke->paint.width;
    Json points = Json::array();
    for (const auto& point : stroke->points) {
      if (point) points.push_back(Json::array({point->x(), point->y()}));
      else points.push_back(nullptr);
    }
    map["points"] = std::move(points);
  } else {
    const TextLayer& t = *layer.text();
    map["text"] = t.text.toStdString();
    map["align"] = alignName(t.alignment);
    map["colour"] = colourText(t.textColour).toStdString();
    map["background"] = colourText(t.backgroundColour).toStdString();
    map["backgroundMode"] =
        t.backgroundMode == TextBackgroundMode::backgroundAndColour ? "backgroundAndColour" : "colourOnly";
    map["fontScale"] = t.fontScale;
  }
  return map;
}

// A layer read alone gets the full point budget to itself.
EditorLayer layerFromMap(const Json& map) {
  size_t budget = kMaxPoints;
  return readLayer(map, budget);
}

namespace {

// Whether steps [first, last] stay within what the reader takes: their
// layers, counted once, and those layers' points.
bool withinReadLimits(const std::vector<EditorDocument>& steps, size_t first, size_t last) {
  if (last - first + 1 > kMaxSteps) return false;
  std::set<const EditorLayer*> seen;
  size_t points = 0;
  for (size_t i = first; i <= last; ++i) {
    // The length of each step's list is checked apart from the distinct layers, because
    // stepFromMap limits the list itself, repeats included.
    if (steps[i].layers.size() > kMaxLayers) return false;
    for (const LayerPtr& layer : steps[i].layers) {
      // A layer counts once however many steps share it: a stroke of 1000 points present in 50
      // steps adds 1000, not 50000.
      if (!seen.insert(layer.get()).second) continue;
      if (const StrokeLayer* stroke = layer->stroke()) points += stroke->points.size();
      if (const TextLayer* t = layer->text(); t && size_t(t->text.toUtf8().size()) > kMaxText * 4) return false;
      if (seen.size() > kMaxLayers || points > kMaxPoints) return false;
    }
  }
  return true;
}

}  // namespace

Json historyToMap(const EditHistory& history) {
  // A long session keeps its newest steps: what is written must read back.
  const std::vector<EditorDocument>& all = history.steps();
  const size_t position = size_t(history.position());
  size_t first = 0;
  size_t last = all.empty() ? 0 : all.size() - 1;
  if (last - first + 1 > kMaxSteps) {
    // Keeps the current step and up to 9999 before it, then fills what room is left with later
    // ones. With 20000 steps and position 15000, `first` is 5001 and `last` is 15000; with
    // position 3 they are 0 and 9999.
    first = position - std::min(position, kMaxSteps - 1);
    last = std::min(last, first + kMaxSteps - 1);
  }
  while (!all.empty() && !withinReadLimits(all, first, last)) {
    // Drops the oldest steps first and touches the redo steps only when none older than the
    // current one remain. Each pass cuts an eighth of the distance: from first 20 and position 100
    // it moves to 30. The minimum of one guarantees progress, and the current step is never
    // dropped.
    if (first < position) {
      first += std::max<size_t>(1, (position - first) / 8);
    } else if (last > position) {
      last -= std::max<size_t>(1, (last - position) / 8);
    } else {
      throw ImageEditorError("The edit is too large to be kept as a draft.");
    }
  }
  std::map<const EditorLayer*, size_t> pool;
  Json layers = Json::array();
  Json steps = Json::array();
  for (size_t i = first; !all.empty() && i <= last; ++i) {
    for (const LayerPtr& layer : all[i].layers) {
      // The pool's size before the insertion becomes the index, which equals the layer's place in
      // `layers` because both grow together. A repeated layer is not inserted and so is not
      // written again.
      if (pool.emplace(layer.get(), pool.size()).second) layers.push_back(layerToMap(*layer));
    }
  }
  for (size_t i = first; !all.empty() && i <= last; ++i) steps.push_back(stepToMap(all[i], pool));
  Json map = Json::object();
  map["format"] = "kelvo.image-edit";
  map["version"] = kEditHistoryVersion;
  // The position counts from the first step kept: position 15000 with `first` 5001 is stored as
  // 9999.
  map["position"] = position - first;
  map["layers"] = std::move(layers);
  map["steps"] = std::move(steps);
  return map;
}

EditHistory historyFromMap(const Json& map) {
  if (!map.is_object()) fail("not an object");
  if (text(field(map, "format"), "format", 64) != QLatin1String("kelvo.image-edit")) fail("format");
  const Json& version = field(map, "version");
  if (!version.is_number_integer() || version.get<long long>() < 1) fail("version");
  // Checked before layers and steps are read, so a newer form gets its own message instead of
  // being reported as damaged.
  if (version.get<long long>() > kEditHistoryVersion)
    throw ImageEditorError("This edit was stored by a newer version of the app.");
  const Json& layerMaps = field(map, "layers");
  if (!layerMaps.is_array() || layerMaps.size() > kMaxLayers) fail("layers");
  std::vector<LayerPtr> pool;
  pool.reserve(layerMaps.size());
  size_t budget = kMaxPoints;
  for (const Json& layer : layerMaps) pool.push_back(std::make_shared<const EditorLayer>(readLayer(layer, budget)));
  const Json& stepMaps = field(map, "steps");
  if (!stepMaps.is_array() || stepMaps.empty() || stepMaps.size() > kMaxSteps) fail("steps");
  std::vector<EditorDocument> steps;
  steps.reserve(stepMaps.size());
  for (const Json& step : stepMaps) steps.push_back(stepFromMap(step, pool));
  const int position = integer(field(map, "position"), "position", 0, (long long)steps.size() - 1);
  return EditHistory(std::move(steps), position);
}

EditHistory historyFromText(std::string_view text) {
  // With exceptions turned off, a syntax error yields a discarded value, which is then reported as
  // an ImageEditorError like other bad input.
  Json map = Json::parse(text.begin(), text.end(), nullptr, false);
  if (map.is_discarded()) fail("not JSON");
  return historyFromMap(map);
}

bool layerFitsPicture(const EditorLayer& layer, QSize pictureSize) {
  // For 4000 x 3000 the reach is 400000, so x may run from -400000 to 404000. The floor of 16
  // still gives tiny pictures a reach of 1600.
  const double reach = kReach * std::max({pictureSize.width(), pictureSize.height(), 16});
  const QRectF around = QRectF(QPointF(0, 0), QSizeF(pictureSize)).adjusted(-reach, -reach, reach, reach);
  if (!around.contains(layer.position)) return false;
  double extent = 0;
  if (const StrokeLayer* stroke = layer.stroke()) {
    extent = stroke->paint.width;
    for (const auto& point : stroke->points)
      if (point) extent = std::max({extent, std::abs(point->x()), std::abs(point->y())});
  } else {
    extent = layer.text()->fontScale * textBaseSize(pictureSize);
  }
  // A stroke's extent is its width or its farthest coordinate, whichever is larger. At the reach
  // of 400000, a point 2000 from the origin passes at scale 200 and fails at 300.
  return extent * layer.scale <= reach;
}

EditHistory attachPicture(const EditHistory& stored, const QImage& picture) {
  if (picture.isNull()) throw ImageEditorError("The picture is not decoded yet.");
  const QRect whole(QPoint(0, 0), picture.size());
  std::set<const EditorLayer*> checked;
  std::vector<EditorDocument> steps;
  steps.reserve(size_t(stored.length()));
  for (const EditorDocument& step : stored.steps()) {
    if (!step.frame.crop.isEmpty() && !whole.contains(step.frame.crop))
      throw ImageEditorError("The stored edit does not fit this picture.");
    for (const LayerPtr& layer : step.layers) {
      // The insert comes first so that a layer shared by several steps is measured once; after a
      // failure the throw ends the whole call.
      if (checked.insert(layer.get()).second && !layerFitsPicture(*layer, picture.size()))
        throw ImageEditorError("The stored edit does not fit this picture.");
    }
    // Works on a copy, so `stored` keeps its null pictures and can be attached again.
    EditorDocument attached = step;
    attached.picture = picture;
    steps.push_back(std::move(attached));
  }
  return EditHistory(std::move(steps), stored.position());
}

}  // namespace kelvo
