// The sentence a failure message ends with: our own errors say theirs, raw
// errors the plain general one.
#include "services/camera_media.h"
#include "services/camera_roll.h"
#include "messages/failure_text.h"

#include "kelvo/camera/camera_service.h"
#include "messages/friendly_error.h"
#include "trash_paths.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvo {
namespace {

TEST(FailureText, OwnErrorsSayTheirSentenceAndRawOnesTheGeneralOne) {
  struct Case {
    std::function<void()> raise;
    QString expected;
  };
  const std::vector<Case> cases = {
      {[] { throw TrashFileError(QStringLiteral("It is gone"), QStringLiteral("/home/u/Pictures/a.jpg")); },
       QStringLiteral("It is gone")},
      {[] { throw CameraRollError(QStringLiteral("There is already a file named \"b.jpg\".")); },
       QStringLiteral("There is already a file named \"b.jpg\".")},
      {[] { throw CameraMediaException(QStringLiteral("The folder is gone.")); }, QStringLiteral("The folder is gone.")},
      {[] { throw CameraException(CameraError::cameraBusy, QStringLiteral("The camera is already in use.")); },
       QStringLiteral("The camera is already in use.")},
      // A finished sentence of ours that mentions a permission is still ours.
      {[] { throw CameraMediaException(QStringLiteral("No permission to write in the folder.")); },
       QStringLiteral("No permission to write in the folder.")},
      {[] { throw std::runtime_error("std::filesystem::filesystem_error: Error: No such file"); },
       QString::fromLatin1(kSomethingWrongSentence)},
      {[] { throw std::runtime_error("the operation timed out"); }, QString::fromLatin1(kTimeOutSentence)},
      {[] { throw CameraMediaException(QString()); }, QString::fromLatin1(kSomethingWrongSentence)},
      // An error that says its kind is worded by its kind, however plain its text.
      {[] { throw KelvoError(ErrorCategory::TimeOut, "The camera did not answer"); }, QString::fromLatin1(kTimeOutSentence)},
      {[] { throw KelvoError(ErrorCategory::Connection, "The server went away"); },
       QString::fromLatin1(kNoConnectionSentence)},
      {[] { throw KelvoError(ErrorCategory::Permission, "Not for you"); }, QString::fromLatin1(kPermissionSentence)},
      {[] { throw KelvoError(ErrorCategory::Other, "A short plain note"); }, QString::fromLatin1(kSomethingWrongSentence)},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::exception& error) {
      EXPECT_EQ(failureText(error), c.expected) << error.what();
    }
  }
}

}  // namespace
}  // namespace kelvo
