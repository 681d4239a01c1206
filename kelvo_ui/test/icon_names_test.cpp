// Every icon the screens name is one the shipped icon font draws: the
// sources are read for the names given to icons and glyphs, and each name
// must shape into one glyph of the icon font (its ligature), not into
// letters or an empty box.
#include "text_style.h"

#include <QDirIterator>
#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kelvo {
namespace {

// Lines that hand a name to an icon or a glyph, and the lines of tables
// whose last column is an icon (a name alone on its line).
const QRegularExpression kIconLine(
    QStringLiteral("IconButton|[gG]lyph|[iI]con|cameraFoldCard|Settings[A-Za-z]*Row|settingsHeading|SmallAction|"
                   "^\\s*\"[a-z][a-z0-9_]*\"\\}"));
const QRegularExpression kName(QStringLiteral("\"([a-z][a-z0-9_]*)\""));

// Names on such lines that are not icons.
const std::set<QString> kNotIcons = {};

std::map<QString, QString> iconNamesInSources() {
  std::map<QString, QString> names;  // name -> where it was first seen
  for (const char* area : {"kelvo_camera", "kelvo_camera_home", "kelvo_camera_roll", "kelvo_media", "kelvo_permissions",
                           "kelvo_trash", "kelvo_ui", "kelvo_norra_camera", "toolkit"}) {
    QDirIterator files(QStringLiteral(KELVO_SOURCE_DIR "/") + QLatin1String(area) + QStringLiteral("/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      int number = 0;
      while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        ++number;
        if (!kIconLine.match(line).hasMatch()) continue;
        for (auto found = kName.globalMatch(line); found.hasNext();) {
          const QString name = found.next().captured(1);
          if (!kNotIcons.count(name)) names.emplace(name, path.mid(int(sizeof(KELVO_SOURCE_DIR))) + QLatin1Char(':') + QString::number(number));
        }
      }
    }
  }
  return names;
}

// Whether the icon font shapes `name` into one glyph of its own.
bool iconFontDraws(const QString& name) {
  QTextLayout layout(name, iconFont(24));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    if (run.rawFont().familyName() != QStringLiteral("Material Icons")) return false;
    for (const quint32 index : run.glyphIndexes()) {
      if (index == 0) return false;
      ++glyphs;
    }
  }
  return glyphs == 1;
}

TEST(IconNames, TheFontDrawsAKnownIconAndNotAMadeUpOne) {
  EXPECT_TRUE(iconFontDraws(QStringLiteral("photo_camera")));
  EXPECT_FALSE(iconFontDraws(QStringLiteral("photo_camera_sideways")));
}

TEST(IconNames, EveryIconTheScreensNameIsDrawnByTheIconFont) {
  const std::map<QString, QString> names = iconNamesInSources();
  ASSERT_GT(names.size(), 20u);  // the scan found the screens' icons
  for (const auto& [name, where] : names) {
    EXPECT_TRUE(iconFontDraws(name)) << name.toStdString() << " (" << where.toStdString() << ")";
  }
}

}  // namespace
}  // namespace kelvo
