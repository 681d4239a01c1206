/*
 * Turns the members of the camera enumerations into the English texts shown to the user, by one
 * overload per enumeration, with an empty text for a value that is no member.
 */
#include "services/camera_enums.h"

namespace kelvo {

// These texts can be reworded freely, since the stored form comes from the name tables in the
// header. The switch has no default, so compilers can warn when a new member lacks a case.
QString label(AfterPhoto value) {
  switch (value) {
    case AfterPhoto::saveAnother: return QStringLiteral("Save and Take Another");
    case AfterPhoto::edit: return QStringLiteral("Edit This Photo");
    case AfterPhoto::saveBack: return QStringLiteral("Save and Go Back");
    case AfterPhoto::discardAnother: return QStringLiteral("Discard and Take Another");
    case AfterPhoto::discardBack: return QStringLiteral("Discard and Go Back");
    case AfterPhoto::ask: return QStringLiteral("Always Ask");
  }
  return {};
}

QString label(CameraInterfaceStyle value) {
  switch (value) {
    case CameraInterfaceStyle::legacy: return QStringLiteral("Legacy");
    case CameraInterfaceStyle::circleMenu: return QStringLiteral("Kelvo Circle Menu");
    case CameraInterfaceStyle::simple: return QStringLiteral("Simple");
  }
  return {};
}

QString label(CameraSecondIcon value) {
  switch (value) {
    case CameraSecondIcon::longHold: return QStringLiteral("Long hold");
    case CameraSecondIcon::doubleTap: return QStringLiteral("Double tap");
  }
  return {};
}

QString label(CameraSortBy value) {
  switch (value) {
    case CameraSortBy::date: return QStringLiteral("Date");
    case CameraSortBy::size: return QStringLiteral("Size");
    case CameraSortBy::name: return QStringLiteral("File name");
  }
  return {};
}

}  // namespace kelvo
