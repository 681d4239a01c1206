// The enumerations of the camera settings, stored by member name, with the
// labels the settings screen and the sort sheet show.
#pragma once

#include "enum_names.h"

#include <QString>

#include <string_view>

namespace kelvo {

// A new member needs a row in its name table, a higher count there and, where the enumeration has
// labels, a case in label().
enum class AfterPhoto { saveAnother, edit, saveBack, discardAnother, discardBack, ask };
enum class CameraOnOpen { video, selfieVideo, nothing };
enum class CameraInterfaceStyle { legacy, circleMenu, simple };
enum class CameraSecondIcon { longHold, doubleTap };
// sortedBy switches over these; a member without a case there would compare as equal and leave the
// order to the date, later first.
enum class CameraSortBy { date, size, name };
// Like CameraOnOpen, this has stored names but no label().
enum class HiddenBy { you, sensitive };

// The number is the count of rows. The quoted names are the stored form, so changing one would
// leave values already stored under the old name unmatched.
inline constexpr EnumNames<AfterPhoto, 6> kAfterPhotoNames{{{
    {AfterPhoto::saveAnother, "saveAnother"},
    {AfterPhoto::edit, "edit"},
    {AfterPhoto::saveBack, "saveBack"},
    {AfterPhoto::discardAnother, "discardAnother"},
    {AfterPhoto::discardBack, "discardBack"},
    {AfterPhoto::ask, "ask"},
}}};
inline constexpr EnumNames<CameraOnOpen, 3> kCameraOnOpenNames{{{
    {CameraOnOpen::video, "video"},
    {CameraOnOpen::selfieVideo, "selfieVideo"},
    {CameraOnOpen::nothing, "nothing"},
}}};
inline constexpr EnumNames<CameraInterfaceStyle, 3> kCameraInterfaceStyleNames{{{
    {CameraInterfaceStyle::legacy, "legacy"},
    {CameraInterfaceStyle::circleMenu, "circleMenu"},
    {CameraInterfaceStyle::simple, "simple"},
}}};
inline constexpr EnumNames<CameraSecondIcon, 2> kCameraSecondIconNames{{{
    {CameraSecondIcon::longHold, "longHold"},
    {CameraSecondIcon::doubleTap, "doubleTap"},
}}};
inline constexpr EnumNames<CameraSortBy, 3> kCameraSortByNames{{{
    {CameraSortBy::date, "date"},
    {CameraSortBy::size, "size"},
    {CameraSortBy::name, "name"},
}}};
inline constexpr EnumNames<HiddenBy, 2> kHiddenByNames{{{
    {HiddenBy::you, "you"},
    {HiddenBy::sensitive, "sensitive"},
}}};

// The labels members carry.
QString label(AfterPhoto value);
// The argument's type picks the overload.
QString label(CameraInterfaceStyle value);
QString label(CameraSecondIcon value);
QString label(CameraSortBy value);

}  // namespace kelvo
