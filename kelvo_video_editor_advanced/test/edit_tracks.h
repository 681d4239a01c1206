// Tracks for the media editor's tests: a kind, a start and a file length,
// the rest at the values of a new track.
#pragma once

#include "services/media_edit_model.h"

#include <memory>

namespace kelvo::testing {

inline TrackRef track(TrackKind kind, double start, double length, const QString& name = QStringLiteral("Beach")) {
  auto made = std::make_shared<EditTrack>();
  made->kind = kind;
  made->name = name;
  made->start = start;
  made->length = length;
  return made;
}

}  // namespace kelvo::testing
