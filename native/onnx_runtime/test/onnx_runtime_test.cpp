#include "onnx_runtime_service_impl.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using testing::run;

QString model(const char* name) { return QStringLiteral(KELVO_STAND_IN_MODELS "/") + QString::fromLatin1(name); }

class OnnxRuntimeTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each has its own service, and a session held in a
  // test body is released before that service.
  std::unique_ptr<OnnxRuntimeService> service = makeOnnxRuntimeService();
};

TEST_F(OnnxRuntimeTest, RunsAModelOnFloatInputAndAnswersOnTheApplicationThread) {
  const std::shared_ptr<OnnxSession> session = run(service->createSession(model("vision.onnx"), 2));
  EXPECT_EQ(session->inputNames(), QStringList{QStringLiteral("image")});
  EXPECT_EQ(session->outputNames(), QStringList{QStringLiteral("embedding")});

  // A plane of 0.5 red and 0.25 blue: the stand-in answers their means in
  // its first and third places (and its fixed 0.02 in the fourth).
  std::vector<float> pixels(3 * 256 * 256, 0.0f);
  // The planes follow one another, each 256 * 256 = 65536 values: red fills 0 to 65535, blue
  // starts at 131072, and green between them stays 0, hence the 0 expected in values[1].
  std::fill(pixels.begin(), pixels.begin() + 65536, 0.5f);
  std::fill(pixels.begin() + 2 * 65536, pixels.end(), 0.25f);
  OnnxTensors inputs;
  inputs.emplace(QStringLiteral("image"), OnnxTensor::ofFloats(pixels, {1, 3, 256, 256}));
  bool onAppThread = false;
  // The coroutine reaches its captures through this closure, so the closure, inputs and
  // onAppThread must all outlive the run. The thread is noted right after the co_await, where the
  // caller's code resumes.
  auto running = [&]() -> QCoro::Task<OnnxTensors> {
    auto task = session->run(inputs);
    OnnxTensors out = co_await std::move(task);
    onAppThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    co_return out;
  };
  const OnnxTensors out = run(running());
  EXPECT_TRUE(onAppThread);
  ASSERT_EQ(out.count(QStringLiteral("embedding")), 1u);
  const OnnxTensor& embedding = out.at(QStringLiteral("embedding"));
  EXPECT_EQ(embedding.shape, (std::vector<std::int64_t>{1, 512}));
  const std::vector<double> values = embedding.values();
  ASSERT_EQ(values.size(), 512u);
  EXPECT_NEAR(values[0], 0.5, 1e-6);
  EXPECT_NEAR(values[1], 0.0, 1e-6);
  EXPECT_NEAR(values[2], 0.25, 1e-6);
  EXPECT_NEAR(values[3], 0.02, 1e-6);
}

TEST_F(OnnxRuntimeTest, RunsOnInt64InputAndOverlappingRunsEachGetTheirAnswer) {
  const std::shared_ptr<OnnxSession> session = run(service->createSession(model("text.onnx"), 2));
  // Ids far beyond the stand-in's table (the start, end and padding ids) are folded into it.
  auto embed = [&](std::int64_t id) {
    std::vector<std::int64_t> ids(77, 0);
    ids[0] = 49406;
    ids[1] = id;
    ids[2] = 49407;
    OnnxTensors inputs;
    inputs.emplace(QStringLiteral("ids"), OnnxTensor::ofInts(ids, {1, 77}));
    return session->run(std::move(inputs));
  };
  // "red</w>" is 513 and "blue</w>" 519 in the stand-in's vocabulary.
  auto first = embed(513);
  // Started before the first run is waited for, so the two may overlap; mixed-up answers would
  // swap the red and blue places below.
  auto second = embed(519);
  const std::vector<double> red = run(std::move(first)).at(QStringLiteral("embedding")).values();
  const std::vector<double> blue = run(std::move(second)).at(QStringLiteral("embedding")).values();
  EXPECT_EQ(red[0], 1.0);
  EXPECT_EQ(red[2], 0.0);
  EXPECT_EQ(blue[0], 0.0);
  EXPECT_EQ(blue[2], 1.0);
}

TEST_F(OnnxRuntimeTest, FailuresAreErrorsWithTheRuntimesReason) {
  EXPECT_THROW(run(service->createSession(model("garbage.onnx"), 1)), OnnxError);
  EXPECT_THROW(run(service->createSession(model("missing.onnx"), 1)), OnnxError);

  const std::shared_ptr<OnnxSession> session = run(service->createSession(model("vision.onnx"), 1));
  struct Case {
    const char* what;
    OnnxTensors inputs;
  };
  std::vector<Case> cases;
  cases.push_back({"a shape the model refuses", {}});
  // 12 values do fill 1 * 3 * 2 * 2, so only the shape is wrong here; the next case has the right
  // shape and too few values.
  cases.back().inputs.emplace(QStringLiteral("image"), OnnxTensor::ofFloats(std::vector<float>(12), {1, 3, 2, 2}));
  cases.push_back({"values that do not fill the shape", {}});
  cases.back().inputs.emplace(QStringLiteral("image"), OnnxTensor::ofFloats(std::vector<float>(5), {1, 3, 256, 256}));
  cases.push_back({"the wrong element type", {}});
  // 196608 is 3 * 256 * 256, so count and shape fit and only the type differs.
  cases.back().inputs.emplace(QStringLiteral("image"),
                              OnnxTensor::ofInts(std::vector<std::int64_t>(196608), {1, 3, 256, 256}));
  cases.push_back({"an unknown input name", {}});
  cases.back().inputs.emplace(QStringLiteral("pixels"),
                              OnnxTensor::ofFloats(std::vector<float>(196608), {1, 3, 256, 256}));
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      run(session->run(std::move(c.inputs)));
      ADD_FAILURE() << "no error";
    } catch (const OnnxError& error) {
      // Checks only that the reason is longer than 10 characters, not its wording.
      EXPECT_GT(std::string(error.what()).size(), 10u);
    }
  }
}

}  // namespace
}  // namespace kelvo
