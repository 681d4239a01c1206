// The speech model's road into place under a real X server: a bundle that
// carries the model among its assets starts, and without anyone asking the
// program copies it into its application-support folder as ggml-base.bin;
// the whisper library the transcriber loads lies beside the program.
#include "bundle_copy.h"
#include "program.h"
#include "test_support.h"
#include "x_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo::testing {
namespace {

TEST(Bundle, TheSpeechModelIsCopiedIntoPlaceAtStartUp) {
  XSession x;
  ASSERT_TRUE(x.ok());
  BundleCopy bundle;
  const QString folder = QFileInfo(bundle.program()).absolutePath();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/libwhisper.so.1")));
  const QString asset = folder + QStringLiteral("/data/assets/packages/kelvo_transcriber/assets/whisper/ggml-base-q5_1.bin");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(asset).absolutePath()));
  QFile::remove(asset);
  ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_WHISPER_TEST_MODEL), asset));

  Program program(x, bundle.program());
  const QString model = program.home() + QStringLiteral("/.local/share/Kelvo Norra/Kelvo Norra Camera/ggml-base.bin");
  const auto window = waitForWindow(x);
  ASSERT_TRUE(window) << "no window titled " << kTitle.toStdString();
  EXPECT_TRUE(waitUntil([&] { return QFileInfo(model).size() == QFileInfo(asset).size(); }, std::chrono::seconds(30)))
      << "no model at " << model.toStdString();
  EXPECT_FALSE(QFileInfo::exists(model + QStringLiteral(".part")));
  x.requestClose(*window);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace kelvo::testing
