// The main of every test program: widgets offscreen unless the caller
// chose a platform, an application object named like the real one, and a
// temporary HOME so no test touches the user's files.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "banner_log.h"

#include <cstdlib>

namespace {

// Each test reads only the banners of its own.
class BannersOfEachTest final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { kelvo::testing::forgetBanners(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Test discovery runs without the test's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kelvo-test-home-XXXXXX"));
  if (!home.isValid()) return 2;
  const QByteArray root = home.path().toUtf8();
  qputenv("HOME", root);
  qputenv("XDG_DATA_HOME", root + "/.local/share");
  qputenv("XDG_CONFIG_HOME", root + "/.config");
  qputenv("XDG_CACHE_HOME", root + "/.cache");
  QDir().mkpath(home.path() + QStringLiteral("/tmp"));
  qputenv("TMPDIR", root + "/tmp");
  qunsetenv("XDG_PICTURES_DIR");

  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Kelvo Norra"));
  QApplication::setApplicationName(QStringLiteral("Kelvo Norra Camera"));

  kelvo::testing::listenForBanners();

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new BannersOfEachTest);
  return RUN_ALL_TESTS();
}
