// Enums are stored by member name, with the field's fallback for a name
// that matches no member. One table per enum:
//
//   inline constexpr EnumNames<CameraKind, 3> kCameraKindNames{{
//       {CameraKind::photo, "photo"}, {CameraKind::video, "video"}, ...}};
//   kCameraKindNames.name(kind);  kCameraKindNames.from(text, CameraKind::photo);
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvo {

template <class Enum, std::size_t N>
struct EnumNames {
  std::array<std::pair<Enum, std::string_view>, N> members;

  constexpr std::string_view name(Enum value) const {
    for (const auto& [member, text] : members)
      if (member == value) return text;
    return {};
  }
  QString qname(Enum value) const {
    const auto text = name(value);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  }
  std::optional<Enum> find(std::string_view text) const {
    for (const auto& [member, memberText] : members)
      if (memberText == text) return member;
    return std::nullopt;
  }
  Enum from(std::string_view text, Enum fallback) const { return find(text).value_or(fallback); }
  Enum from(const QString& text, Enum fallback) const { return from(std::string_view(text.toStdString()), fallback); }
};

}  // namespace kelvo
