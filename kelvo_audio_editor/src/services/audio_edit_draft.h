// The "audio_edit" draft of one edited file: the current working file, the
// clip and the output settings. Reading takes every value by its type and
// range; a wrong type counts as absent.
#pragma once

#include "draft_source.h"
#include "json_files.h"

#include <QString>

#include <optional>

namespace kelvo {

struct AudioEditDraft {
  std::optional<QString> work;
  std::optional<QString> clip;
  double volume = 1;
  double speed = 1;
  bool keepPitch = true;
  double semitones = 0;
  // The edited file as it was when the edit began: a draft of a file
  // deleted or replaced since is let go (see DraftSource).
  std::optional<DraftSource> source;
  // A selection to restore, read only when "work" is absent or null.
  double start = -1;
  double end = -1;

  static AudioEditDraft fromJson(const Json& json);
  // Why a stored draft is none of the sound editor's (it holds none of the
  // keys above with a value of their kind): the draft store keeps it aside.
  static std::optional<QString> unusable(const Json& json);
  Json toJson() const;
};

}  // namespace kelvo
