// The font database the host reads beside the start: every installed
// family is there, and the icon font comes from its TrueType file alone.
#include "start_up_task.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

namespace kelvo::host {
namespace {

QStringList filesOfFamily(const char* family) {
  QStringList files;
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files << QString::fromUtf8(reinterpret_cast<const char*>(file));
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return files;
}

TEST(FontDatabase, TheIconFontComesFromItsTrueTypeFileAndTheOtherFamiliesStay) {
  { const StartUpTask fonts(QStringLiteral("font database"), ReadFontDatabase); }  // waits for its thread
  const QStringList icons = filesOfFamily("Material Icons");
  ASSERT_FALSE(icons.isEmpty());
  for (const QString& file : icons) EXPECT_TRUE(file.endsWith(QStringLiteral(".ttf"))) << file.toStdString();
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains(QStringLiteral("Material Icons")));
  EXPECT_TRUE(families.contains(QStringLiteral("Roboto")));
  EXPECT_GT(filesOfFamily("Noto Sans").size(), 1);
}

}  // namespace
}  // namespace kelvo::host
