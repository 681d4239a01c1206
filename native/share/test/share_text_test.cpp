// A shared text becomes a UTF-8 file in a fresh folder of the temporary
// folder, named after its first words and nothing else of it.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelvo {
QString writeSharedTextForTesting(const QString& text);

namespace {

QByteArray contentsOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShareText, WritesTheTextUnderANameOfItsFirstWordsInAFolderOfItsOwn) {
  const QString temporary = QFileInfo(QDir::tempPath()).canonicalFilePath();
  const struct {
    QString text;
    QString name;
  } cases[] = {
      {QStringLiteral("Café au lait, s'il vous plaît"), QStringLiteral("Café au lait s il vous plaît.txt")},
      {QStringLiteral("../../etc/passwd\nnext line"), QStringLiteral("etc passwd next line.txt")},
      {QStringLiteral("  \t/\\:*?  "), QStringLiteral("Text.txt")},
      {QString(), QStringLiteral("Text.txt")},
      {QString(60, u'a'), QString(40, u'a') + QStringLiteral(".txt")},
  };
  QStringList folders;
  for (const auto& each : cases) {
    const QString path = writeSharedTextForTesting(each.text);
    const QFileInfo file(path);
    EXPECT_EQ(file.fileName(), each.name) << each.text.toStdString();
    EXPECT_EQ(QFileInfo(file.absolutePath()).canonicalPath(), temporary);
    EXPECT_EQ(contentsOf(path), each.text.toUtf8());
    folders << file.absolutePath();
  }
  folders.removeDuplicates();
  EXPECT_EQ(folders.size(), 5);  // every text in a folder of its own
}

}  // namespace
}  // namespace kelvo
