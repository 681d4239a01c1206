/*
 * Checks what environment a child process gets from the app. The filter is tried first on
 * environments built by hand, then through QDesktopServices with a real child. That second path
 * changes the test's own environment, routes the links, and learns from a file what the child saw.
 */
#include "desktop/desktop_links.h"

#include "test_support.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(DesktopLinks, ChildrenDoNotGetTheBusSwitchButKeepARealBus) {
  QProcessEnvironment switched;
  switched.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  switched.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
  const QProcessEnvironment child = childEnvironment(switched);
  EXPECT_FALSE(child.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
  EXPECT_EQ(child.value(QStringLiteral("HOME")), QStringLiteral("/home/u"));

  QProcessEnvironment real;
  real.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/run/user/1000/bus"));
  EXPECT_EQ(childEnvironment(real).value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("unix:path=/run/user/1000/bus"));
}

TEST(DesktopLinks, AFolderOpenedOnTheDesktopStartsItsOpenerWithoutTheBusSwitch) {
  // A stand-in opener on the PATH writes down the address it was given.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString told = folder.filePath(QStringLiteral("told"));
  QFile opener(folder.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  // The shell prints "none" only if the variable is unset. The answer is renamed into place once
  // written, so a waiting test never reads half of it. A single arg call fills each %1.
  opener.write(QStringLiteral("#!/bin/sh\necho \"${DBUS_SESSION_BUS_ADDRESS-none} $1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                   .arg(told)
                   .toUtf8());
  // The script has to be written out and closed before it can be run.
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  // First on the PATH, so this opener is found before an installed one.
  qputenv("PATH", QFile::encodeName(folder.path()) + ":" + path);
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  routeDesktopLinks();
  EXPECT_TRUE(QDesktopServices::openUrl(QUrl::fromLocalFile(folder.path())));
  EXPECT_TRUE(testing::waitUntil([&] { return QFileInfo::exists(told); }, std::chrono::seconds(30)));
  QFile answer(told);
  ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(answer.readAll()).trimmed().toStdString(),
            "none " + QUrl::fromLocalFile(folder.path()).toString(QUrl::FullyEncoded).toStdString());
  qputenv("PATH", path);
}

}  // namespace
}  // namespace kelvo
