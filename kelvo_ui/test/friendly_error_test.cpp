// Plain-language errors: the rules in their order, the 200-unit limit and
// the raw-looking marks, text matching without case, and one log line for
// one error formatted twice.
#include "messages/friendly_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvo {
namespace {

const QString kTimeOut = QString::fromLatin1(kTimeOutSentence);
const QString kNoConnection = QString::fromLatin1(kNoConnectionSentence);
const QString kPermission = QString::fromLatin1(kPermissionSentence);
const QString kWrong = QString::fromLatin1(kSomethingWrongSentence);

QString of(const std::exception& e) { return friendlyError(e); }

TEST(FriendlyError, KindsAndTextsInTheirOrder) {
  struct Case {
    std::exception_ptr error;
    QString expected;
  };
  const Case cases[] = {
      // A time-out wins over connection phrases in its text.
      {std::make_exception_ptr(KelvoError(ErrorCategory::TimeOut, "connection refused")), kTimeOut},
      {std::make_exception_ptr(std::runtime_error("The operation timed out")), kTimeOut},
      // A connection error wins over a permission phrase.
      {std::make_exception_ptr(KelvoError(ErrorCategory::Connection, "permission denied")), kNoConnection},
      {std::make_exception_ptr(std::runtime_error("CONNECTION REFUSED by peer")), kNoConnection},
      {std::make_exception_ptr(std::runtime_error("Failed host lookup: example")), kNoConnection},
      {std::make_exception_ptr(std::runtime_error("network is unreachable")), kNoConnection},
      {std::make_exception_ptr(std::runtime_error("Access Denied")), kPermission},
      {std::make_exception_ptr(KelvoError(ErrorCategory::Permission, "camera")), kPermission},
      // An exception object that matches nothing, even with a plain text.
      {std::make_exception_ptr(std::runtime_error("Disk full.")), kWrong},
      {std::make_exception_ptr(KelvoError(ErrorCategory::Other, "Nope.")), kWrong},
      {std::make_exception_ptr(42), kWrong},
      // Texts thrown as such pass when they look plain.
      {std::make_exception_ptr(QStringLiteral("That file is no longer there.")),
       QStringLiteral("That file is no longer there.")},
      {std::make_exception_ptr(std::string("Pick a shorter name.")), QStringLiteral("Pick a shorter name.")},
      {std::make_exception_ptr(QStringLiteral("FormatException: bad")), kWrong},
      {std::make_exception_ptr(QStringLiteral("Error: bad")), kWrong},
      {std::make_exception_ptr(QStringLiteral("#0 main (file.cpp:1)")), kWrong},
      {std::make_exception_ptr(QString()), kWrong},
  };
  for (const Case& c : cases) EXPECT_EQ(friendlyError(c.error), c.expected);
}

TEST(FriendlyError, APlainTextOfAtMost200UnitsPassesUnchanged) {
  const QString short35 = QStringLiteral("The name is already taken. Retry.!!");
  EXPECT_EQ(friendlyError(short35), short35);
  const QString at200(200, QLatin1Char('a'));
  EXPECT_EQ(friendlyError(at200), at200);
  EXPECT_EQ(friendlyError(QString(201, QLatin1Char('a'))), kWrong);
  // Emoji count as two units each: 100 of them are 200 units.
  QString emoji;
  for (int i = 0; i < 100; ++i) emoji += QStringLiteral("\U0001F600");
  EXPECT_EQ(friendlyError(emoji), emoji);
  EXPECT_EQ(friendlyError(emoji + QStringLiteral("a")), kWrong);
  // Case-insensitive matching on the text keeps the text's own case when it passes.
  EXPECT_EQ(friendlyError(QStringLiteral("Needs PERMISSION")), kPermission);
  EXPECT_EQ(of(std::runtime_error("x")), kWrong);
}

TEST(FriendlyError, OneErrorFormattedTwiceIsLoggedOnce) {
  const auto error = std::make_exception_ptr(std::runtime_error("first failure"));
  ::testing::internal::CaptureStderr();
  (void)friendlyError(error);
  (void)friendlyError(error);
  (void)friendlyError(std::make_exception_ptr(std::runtime_error("second failure")));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "error: first failure\nerror: second failure\n");
}

}  // namespace
}  // namespace kelvo
