// Drafts as another run, or another version of the app, left them in the
// drafts folder, and the copies the drafts store keeps aside of them. For
// tests that link the platform layer.
#pragma once

#include "app_folders.h"
#include "json_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvo::testing {

// The file of the draft of (kind, source).
inline QString draftFileOf(const QString& kind, const QString& source) {
  const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
  return AppFolders::applicationSupport() + QStringLiteral("/drafts/") + kind + QLatin1Char('-') +
         QString::fromLatin1(digest) + QStringLiteral(".json");
}

inline QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts `bytes` in place as the draft of (kind, source); answers its file.
inline QString placeDraft(const QString& kind, const QString& source, const QByteArray& bytes) {
  const QString path = draftFileOf(kind, source);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
  return path;
}

// The copies kept aside of a draft file, by their full paths.
inline QStringList keptCopiesOf(const QString& draftFile) {
  const QFileInfo file(draftFile);
  QStringList copies;
  for (const QString& name : file.dir().entryList({file.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files))
    copies << file.dir().filePath(name);
  return copies;
}

inline QString keptAsideNotice(const QString& copy) {
  return QStringLiteral("The unfinished edit could not be read; it was kept aside as %1.")
      .arg(QDir::toNativeSeparators(copy));
}

// Drafts that read as JSON objects but that no editor of this version can
// use, by name: other shapes, a history whose steps are text, and `usable`
// (a draft the editor takes) as a newer version stores it (its history's
// version, or its own).
inline std::vector<std::pair<std::string, QByteArray>> unusableDrafts(Json usable) {
  Json textSteps = Json{{"history", Json{{"format", "kelvo.image-edit"}, {"version", 1}, {"steps", "two steps"}}}};
  Json newer = usable;
  const auto history = newer.find("history");
  if (history != newer.end() && history->is_object()) {
    textSteps = usable;
    textSteps["history"]["steps"] = "two steps";
    (*history)["version"] = 99;
  } else {
    newer["version"] = 99;
  }
  return {{"another shape", R"({"a":[1]})"},
          {"a history that is a number", R"({"history":17})"},
          {"steps that are text", QByteArray::fromStdString(textSteps.dump())},
          {"a newer version", QByteArray::fromStdString(newer.dump())}};
}

}  // namespace kelvo::testing
