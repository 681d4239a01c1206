/*
 * Looks a file's extension up in a fixed table to get its media kind and MIME type, and answers
 * device library requests with empty results. The lookup is a free function that needs no library
 * object. The library's coroutines await nothing, so they finish without suspending.
 */
#include "media_library.h"

#include <array>

namespace kelvo {
namespace {

struct KindRow {
  const char* extension;
  CameraKind kind;
  const char* mime;
};

// Extensions stay in lower case, since the lookup compares them with lowered text. The size must
// equal the number of rows: a spare slot would have a null extension, which matches the empty one
// of "name.".
constexpr std::array<KindRow, 17> kKinds{{
    {"jpg", CameraKind::photo, "image/jpeg"},     {"jpeg", CameraKind::photo, "image/jpeg"},
    {"png", CameraKind::photo, "image/png"},      {"gif", CameraKind::photo, "image/gif"},
    {"webp", CameraKind::photo, "image/webp"},    {"bmp", CameraKind::photo, "image/bmp"},
    {"heic", CameraKind::photo, "image/heic"},    {"heif", CameraKind::photo, "image/heic"},
    {"mp4", CameraKind::video, "video/mp4"},      {"m4v", CameraKind::video, "video/x-m4v"},
    {"mov", CameraKind::video, "video/quicktime"}, {"webm", CameraKind::video, "video/webm"},
    {"wmv", CameraKind::video, "video/x-ms-wmv"}, {"avi", CameraKind::video, "video/x-msvideo"},
    {"m4a", CameraKind::audio, "audio/mp4"},      {"mp3", CameraKind::audio, "audio/mpeg"},
    {"wav", CameraKind::audio, "audio/wav"},
}};

}  // namespace

std::optional<MediaTypeInfo> mediaKindOf(const QString& path) {
  // The last dot may sit in a folder name: "a.b/c" yields "b/c", which matches no row.
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return std::nullopt;
  const QString extension = path.mid(dot + 1).toLower();
  for (const KindRow& row : kKinds) {
    if (extension == QLatin1String(row.extension)) return MediaTypeInfo{row.kind, QString::fromLatin1(row.mime)};
  }
  return std::nullopt;
}

MediaLibrary& MediaLibrary::instance() {
  // Never deleted, so no destructor runs at exit.
  static MediaLibrary* library = new MediaLibrary;
  return *library;
}

bool MediaLibrary::hasFolders() {
  instance();
  return false;
}

QCoro::Task<std::optional<QByteArray>> MediaLibrary::assetThumbnail(QString) { co_return std::nullopt; }

QCoro::Task<QSet<QString>> MediaLibrary::deleteItems(std::vector<LibraryItem>) { co_return QSet<QString>{}; }

QCoro::Task<void> MediaLibrary::reload() { co_return; }

}  // namespace kelvo
