#include "services/photo_search/clip_model.h"
#include "services/photo_search/photo_searcher.h"

#include "engine_binding.h"
#include "onnx_runtime_service_impl.h"

#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;
using testing::ScratchFolder;

// The macro must expand to a string literal, because it is joined with the slash at compile time.
QString standIn(const QString& name) { return QStringLiteral(KELVO_STAND_IN_MODELS "/") + name; }

// The real inference service, counting the sessions it makes.
class CountingService final : public OnnxRuntimeService {
 public:
  // The member `real` is built before this body runs, so the service can already forward calls
  // once it is reachable under the registrar name.
  CountingService() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<OnnxRuntimeService*>(this)); }
  // Unregisters the service, so that no later lookup reaches a destroyed object.
  ~CountingService() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  QCoro::Task<std::shared_ptr<OnnxSession>> createSession(QString path, int threads) override {
    // Counted before the real service tries, so a session that fails to load counts too.
    ++sessions;
    return real->createSession(path, threads);
  }
  int sessions = 0;

 private:
  std::unique_ptr<OnnxRuntimeService> real = makeOnnxRuntimeService();
};

// For PNG the 95 affects compression only and the pixels survive exactly, which the one-pixel test
// relies on. JPEG loses detail, so tests using it compare with a tolerance or by ranking.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 95);
  return bytes;
}

QByteArray colourJpeg(QColor colour, int width = 400, int height = 300) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return encoded(image, "JPG");
}

class ClipModelTest : public ::testing::Test {
 protected:
  // Must stay declared ahead of `assets` and `models`, whose initialisers call it.
  ScratchFolder scratch;
  QString assets = scratch.file(QStringLiteral("assets"));
  QString models = scratch.file(QStringLiteral("models"));
  CountingService inference;

  // Only the assets folder is made; the models folder is left for ensure() to create.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(assets)); }

  // Puts a stand-in file into the assets under `name`; answers its table entry.
  ClipModelFile asset(const QString& name, const QString& from) {
    // QFile::copy does not overwrite, so an earlier file of this name has to go first. This lets a
    // test call asset() or files() again to mend or restore an asset.
    QFile::remove(QDir(assets).filePath(name));
    EXPECT_TRUE(QFile::copy(standIn(from), QDir(assets).filePath(name)));
    return {name, QFileInfo(standIn(from)).size()};
  }
  ClipModelFiles files(const QString& vision = QStringLiteral("vision.onnx"),
                       const QString& text = QStringLiteral("text.onnx"),
                       const QString& tokenizer = QStringLiteral("tokenizer.json")) {
    return {asset(QStringLiteral("v.onnx"), vision), asset(QStringLiteral("t.onnx"), text),
            asset(QStringLiteral("tok.json"), tokenizer), assets, models};
  }
};

TEST_F(ClipModelTest, CopiesMissingFilesThenLoadsOnceForTheRun) {
  ClipModel model(files());
  QSignalSpy changed(&model, &ClipModel::changed);
  EXPECT_TRUE(run(model.ensure()));
  EXPECT_FALSE(model.problem().has_value());
  EXPECT_EQ(changed.count(), 1);
  for (const char* name : {"v.onnx", "t.onnx", "tok.json"})
    EXPECT_EQ(QFileInfo(QDir(models).filePath(QString::fromLatin1(name))).size(),
              QFileInfo(QDir(assets).filePath(QString::fromLatin1(name))).size());
  EXPECT_EQ(QDir(models).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);

  // The second call finds everything loaded: no further signal, and still two sessions, one for
  // pictures and one for text.
  EXPECT_TRUE(run(model.ensure()));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(inference.sessions, 2);
}

TEST_F(ClipModelTest, UsesACopyOfTheRightLengthUnchangedAndReplacesOneOfAnotherLength) {
  ClipModelFiles table = files();
  ASSERT_TRUE(QDir().mkpath(models));
  // A text model copy of the right length but other content (the vision
  // model padded to that length) is taken as it is, and fails to run on ids.
  QFile wrong(QDir(models).filePath(table.text.name));
  ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
  QFile vision(standIn(QStringLiteral("vision_256.onnx")));
  ASSERT_TRUE(vision.open(QIODevice::ReadOnly));
  const QByteArray head = vision.readAll();
  wrong.write(head);
  wrong.write(QByteArray(table.text.size - head.size(), '\0'));
  // Closing writes out what is buffered, so the length on disk is right before ensure() looks at
  // it.
  wrong.close();
  // A vision copy of another length is copied again.
  QFile shorter(QDir(models).filePath(table.vision.name));
  ASSERT_TRUE(shorter.open(QIODevice::WriteOnly));
  shorter.write("short");
  shorter.close();

  ClipModel model(table);
  // Failure is the proof that the wrong text copy was used: had it been replaced from the assets,
  // all three files would be good and the load would succeed.
  EXPECT_FALSE(run(model.ensure()));
  EXPECT_EQ(QFileInfo(QDir(models).filePath(table.vision.name)).size(), table.vision.size);
  QFile kept(QDir(models).filePath(table.text.name));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.read(head.size()), head);
  EXPECT_TRUE(model.problem()->startsWith(QStringLiteral("Photo search could not be set up: ")));
}

TEST_F(ClipModelTest, RefusesModelsThatCannotLoadOrGiveAnotherSize) {
  struct Case {
    const char* vision;
    const char* text;
    const char* tokenizer;
    const char* problem;
  };
  // Each case spoils one file: a model that does not load, a picture model with 256 values instead
  // of 512, a picture model in the text model's place, which loads but cannot run on ids, and a
  // tokenizer without a model. The last problem ends in the message ClipTokenizer::fromJson
  // throws.
  const Case cases[] = {
      {"garbage.onnx", "text.onnx", "tokenizer.json", "Photo search could not be set up: loading the model: "},
      {"vision_256.onnx", "text.onnx", "tokenizer.json",
       "Photo search could not be set up: the picture model gives 256 values, not 512"},
      {"vision.onnx", "vision_256.onnx", "tokenizer.json", "Photo search could not be set up: running the model: "},
      {"vision.onnx", "text.onnx", "no_model.json", "Photo search could not be set up: no model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vision + std::string(" ") + c.text + " " + c.tokenizer);
    // A copy of the right length is kept, so one left from the previous case could stand in for
    // this case's file.
    QDir(models).removeRecursively();
    ClipModel model(files(QString::fromLatin1(c.vision), QString::fromLatin1(c.text), QString::fromLatin1(c.tokenizer)));
    EXPECT_FALSE(run(model.ensure()));
    ASSERT_TRUE(model.problem().has_value());
    // Only the start is compared, since the runtime's own words follow the colon in some cases.
    EXPECT_TRUE(model.problem()->startsWith(QString::fromLatin1(c.problem))) << model.problem()->toStdString();
    EXPECT_FALSE(run(model.embedWords(QStringLiteral("red"))).has_value());
  }
}

TEST_F(ClipModelTest, ATokenizerThatFailedIsReadAgainWhileTheSessionsStay) {
  ClipModel model(files(QStringLiteral("vision.onnx"), QStringLiteral("text.onnx"), QStringLiteral("no_model.json")));
  EXPECT_FALSE(run(model.ensure()));
  EXPECT_EQ(inference.sessions, 2);
  // The asset is mended and the broken copy goes.
  asset(QStringLiteral("tok.json"), QStringLiteral("tokenizer.json"));
  // The broken copy still has the length given in the table, so ensure() would keep it. With it
  // gone, the mended asset is copied.
  QFile::remove(QDir(models).filePath(QStringLiteral("tok.json")));
  EXPECT_TRUE(run(model.ensure()));
  EXPECT_EQ(inference.sessions, 2);
  EXPECT_FALSE(model.problem().has_value());
}

TEST_F(ClipModelTest, CallersDuringALoadShareItAndItsOutcome) {
  ClipModel model(files(QStringLiteral("garbage.onnx")));
  QSignalSpy changed(&model, &ClipModel::changed);
  // A QCoro task starts running when it is called, so the first load is already under way when the
  // second call comes.
  auto first = model.ensure();
  auto second = model.ensure();
  EXPECT_FALSE(run(std::move(first)));
  EXPECT_FALSE(run(std::move(second)));
  EXPECT_EQ(changed.count(), 1);
  // One request shows two things: the second caller began no load of its own, and the load ended
  // at the broken picture model without asking for the text one.
  EXPECT_EQ(inference.sessions, 1);

  // The next call tries again.
  EXPECT_FALSE(run(model.ensure()));
  EXPECT_EQ(inference.sessions, 2);
}

TEST_F(ClipModelTest, AMissingFileOrServiceIsAProblemForTheUser) {
  // What is missing is named with where it goes, one file or several.
  ClipModelFiles table = files();
  QFile::remove(QDir(assets).filePath(table.vision.name));
  ClipModel missing(table);
  EXPECT_FALSE(run(missing.ensure()));
  EXPECT_EQ(*missing.problem(), QStringLiteral("Photo search could not be set up: its image-text model is not "
                                               "installed. Put its file v.onnx in %1, then search again.")
                                    .arg(QDir::toNativeSeparators(models)));
  QFile::remove(QDir(assets).filePath(table.tokenizer.name));
  // The tokenizer must be missing from both folders, as a copy in the models folder would do
  // without its asset. The text model is not named in the message because its asset is still
  // there.
  QFile::remove(QDir(models).filePath(table.tokenizer.name));
  EXPECT_FALSE(run(missing.ensure()));
  EXPECT_EQ(*missing.problem(), QStringLiteral("Photo search could not be set up: its image-text model is not "
                                               "installed. Put its files v.onnx and %2 in %1, then search again.")
                                    .arg(QDir::toNativeSeparators(models), table.tokenizer.name));

  EngineBinding::setServiceForTesting(OnnxRuntimeService::kRegistrarName, nullptr);
  // Calling files() again restores the assets removed above, leaving the service as the only thing
  // missing.
  ClipModel unserved(files());
  EXPECT_FALSE(run(unserved.ensure()));
  EXPECT_EQ(*unserved.problem(), QStringLiteral("Photo search could not be set up: the inference service is not available"));
}

TEST_F(ClipModelTest, WordsFindThePhotosOfTheirColourThroughTheIndex) {
  ClipModel model(files());
  ASSERT_TRUE(run(model.ensure()));
  std::unique_ptr<PhotoIndexStore> store = PhotoIndexStore::open(scratch.file(QStringLiteral("index.db")));
  // Made while the index is still empty, so it has to pick up photos stored later.
  PhotoSearcher searcher(*store);

  struct Photo {
    const char* key;
    QColor colour;
    int kind;
    std::int64_t taken;
  };
  const Photo photos[] = {
      {"red", QColor(230, 20, 25), kIndexKindPhoto, 1000},
      {"green", QColor(10, 200, 30), kIndexKindPhoto, 2000},
      {"blue", QColor(20, 30, 220), kIndexKindPhoto, 3000},
      {"red-video", QColor(240, 10, 10), kIndexKindVideo, 4000},
  };
  // Adds one item, turns its picture into a vector and stores that against the item's row. A
  // failed ASSERT leaves only this lambda, not the whole test.
  auto index = [&](const Photo& p) {
    IndexItem item;
    item.key = QString::fromLatin1(p.key);
    item.uri = item.key + QStringLiteral(".jpg");
    item.kind = p.kind;
    item.taken = p.taken;
    store->merge(PhotoSources::roll, 1, {item});
    const std::optional<std::vector<float>> pixels = ClipModel::pixelsOf(colourJpeg(p.colour));
    ASSERT_TRUE(pixels.has_value());
    const std::optional<std::vector<float>> unit = run(model.embedPicture(*pixels));
    ASSERT_TRUE(unit.has_value());
    // The first pending row is the item just merged, because those before it already have vectors.
    // Merging two items before storing could put a vector on the wrong row.
    store->store({{store->pending(1, [](const QString&) { return true; })[0].row(), *unit}});
  };
  for (int i = 0; i < 3; ++i) index(photos[i]);

  auto find = [&](const char* words, const SearchFilter& filter) {
    const std::optional<std::vector<float>> query = run(model.embedWords(QString::fromLatin1(words)));
    // EXPECT and not ASSERT, since ASSERT can only be used where nothing is returned.
    EXPECT_TRUE(query.has_value());
    std::vector<QString> keys;
    if (!query) return keys;
    for (const PhotoHit& hit : searcher.search(*query, filter, 200)) keys.push_back(hit.key);
    return keys;
  };
  const SearchFilter all{{kIndexKindPhoto, kIndexKindVideo}, {PhotoSources::roll}, {}, {}};
  for (const char* colour : {"red", "green", "blue"}) {
    const auto hits = find(colour, all);
    ASSERT_FALSE(hits.empty()) << colour;
    EXPECT_EQ(hits.front(), QString::fromLatin1(colour));
  }
  const auto blue = find("a photo of Blue", all);
  ASSERT_FALSE(blue.empty());
  EXPECT_EQ(blue.front(), QStringLiteral("blue"));

  // A photo stored after a search is found by the next one; filters keep
  // only what they allow.
  index(photos[3]);
  // The exact list shows that green and blue are left out, not merely ranked lower. The video's
  // 240, 10, 10 is the purer red and comes first.
  EXPECT_EQ(find("red", all), (std::vector<QString>{"red-video", "red"}));
  EXPECT_EQ(find("red", {{kIndexKindPhoto}, {PhotoSources::roll}, {}, {}}), std::vector<QString>{"red"});
  // The range 1500 to 5000 drops red, taken at 1000, and keeps red-video, taken at 4000.
  EXPECT_EQ(find("red", {{kIndexKindPhoto, kIndexKindVideo}, {PhotoSources::roll}, 1500, 5000}),
            std::vector<QString>{"red-video"});
}

TEST(ClipPixelsTest, SamplesTheCentredSquareOfTheShortSide) {
  // A 100 x 50 picture whose red channel is twice the column: f = 5.12 and
  // ox = 128, so output column j reads x = (j + 128.5) / 5.12 - 0.5.
  std::vector<std::uint8_t> rgba(100 * 50 * 4);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 100 + x) * 4)];
      // The factors keep both ramps within a byte: at most 2 * 99 = 198 and 5 * 49 = 245. Being
      // linear, they come through interpolation between neighbours unchanged.
      p[0] = static_cast<std::uint8_t>(2 * x);
      p[1] = static_cast<std::uint8_t>(5 * y);
      p[2] = 77;
      // Alpha is zero, yet the colours below are expected in full, so alpha must not be applied.
      p[3] = 0;
    }
  const std::vector<float> out = ClipModel::squarePixels(rgba.data(), 100, 50);
  // Three planes of 256 * 256 = 65536 values, red, then green, then blue.
  ASSERT_EQ(out.size(), 196608u);
  // Column 0 reads x = 24.6, which gives 49.2 / 255 = 0.193, and column 255 reads x = 74.4, so the
  // middle 50 columns are covered. Row 7 is arbitrary, as red does not change down the picture.
  for (const int j : {0, 100, 255}) {
    const double x = (j + 128.5) / 5.12 - 0.5;
    EXPECT_NEAR(out[static_cast<std::size_t>(7 * 256 + j)], 2 * x / 255, 1e-5) << j;
  }
  // Rows: y = (i + 0.5) / 5.12 - 0.5, clamped at the top edge.
  EXPECT_NEAR(out[65536 + 0], 0.0, 1e-6);
  // Row 200 reads y = 38.66, so green is 193.3 / 255 = 0.758.
  EXPECT_NEAR(out[65536 + 200 * 256], 5 * ((200 + 0.5) / 5.12 - 0.5) / 255, 1e-5);
  EXPECT_NEAR(out[2 * 65536 + 12345], 77 / 255.0, 1e-6);
}

TEST(ClipPixelsTest, DecodesPicturesAndRefusesBytesThatAreNone) {
  QImage one(1, 1, QImage::Format_RGB32);
  one.setPixel(0, 0, qRgb(255, 51, 0));
  const std::optional<std::vector<float>> pixels = ClipModel::pixelsOf(encoded(one, "PNG"));
  ASSERT_TRUE(pixels.has_value());
  // A single pixel fills the whole square, so each plane holds one value throughout: 255 / 255 =
  // 1, 51 / 255 = 0.2 and 0.
  EXPECT_EQ(std::count(pixels->begin(), pixels->begin() + 65536, 1.0f), 65536);
  EXPECT_EQ(std::count(pixels->begin() + 65536, pixels->begin() + 2 * 65536, 0.2f), 65536);
  EXPECT_EQ(std::count(pixels->begin() + 2 * 65536, pixels->end(), 0.0f), 65536);

  // A large photo is decoded small; the square still shows its colour.
  const std::optional<std::vector<float>> large = ClipModel::pixelsOf(colourJpeg(QColor(0, 0, 255), 4000, 3000));
  ASSERT_TRUE(large.has_value());
  // Offset 300 in the blue plane is row 1, column 44.
  EXPECT_NEAR((*large)[2 * 65536 + 300], 1.0, 0.02);

  EXPECT_FALSE(ClipModel::pixelsOf(QByteArray("not a picture")).has_value());
  EXPECT_FALSE(ClipModel::pixelsOf(QByteArray()).has_value());
}

}  // namespace
}  // namespace kelvo
