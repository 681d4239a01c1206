/*
 * Checks that a path is sorted by the text after its last dot, in either letter case, into a
 * camera kind and a MIME type, and that other paths give no answer. A second test fixes the names
 * under which the kinds are stored.
 */
#include "services/media_library.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct KindCase {
  const char* path;
  std::optional<CameraKind> kind;
  const char* mime;
};

TEST(MediaKinds, DecidedByTheLastExtensionAlone) {
  const KindCase cases[] = {
      {"IMG_1.JPG", CameraKind::photo, "image/jpeg"},
      {"C:\\Pictures\\a.Jpeg", CameraKind::photo, "image/jpeg"},
      {"clip.HEIF", CameraKind::photo, "image/heic"},
      {"archive.tar.mp4", CameraKind::video, "video/mp4"},
      {".wav", CameraKind::audio, "audio/wav"},
      {"/home/a/b.mov", CameraKind::video, "video/quicktime"},
      {"notes.txt", std::nullopt, ""},
      {"no_dot_at_all", std::nullopt, ""},
      {"trailing.mp4 ", std::nullopt, ""},
      {"C:\\a.b\\photo", std::nullopt, ""},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.path);
    const auto info = mediaKindOf(QString::fromUtf8(c.path));
    ASSERT_EQ(info.has_value(), c.kind.has_value());
    // Rows without a kind have no info to read, so their empty mime is not compared.
    if (!info) continue;
    EXPECT_EQ(info->kind, *c.kind);
    EXPECT_EQ(info->mime, QString::fromLatin1(c.mime));
  }
}

TEST(MediaKinds, StoredByMemberName) {
  EXPECT_EQ(kCameraKindNames.qname(CameraKind::audio), QStringLiteral("audio"));
  // The photo fallback differs from the expected video, so a failed lookup would show.
  EXPECT_EQ(kCameraKindNames.from(std::string_view("video"), CameraKind::photo), CameraKind::video);
  EXPECT_FALSE(kCameraKindNames.find("Video").has_value());
  EXPECT_EQ(cameraKindText(CameraKind::photo), QStringLiteral("CameraKind.photo"));
}

}  // namespace
}  // namespace kelvo
