// The burst preferences: how many photos a burst takes, where they come
// from, and whether it runs in rounds. Kept in the preferences store under
// "camera.burst.photos", "camera.burst.source" and "camera.burst.rounds";
// a stored name that matches no member gives the default.
#pragma once

#include "enum_names.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class Preferences;

enum class BurstLength { ten, twenty, thirty, fifty, hundred, untilStopped };

inline constexpr EnumNames<BurstLength, 6> kBurstLengthNames{{{
    {BurstLength::ten, "ten"},
    {BurstLength::twenty, "twenty"},
    {BurstLength::thirty, "thirty"},
    {BurstLength::fifty, "fifty"},
    {BurstLength::hundred, "hundred"},
    {BurstLength::untilStopped, "untilStopped"},
}}};

// "10 photos" ... "Until I stop it".
QString burstLengthLabel(BurstLength length);
// The number of photos; nothing for a burst that runs until it is stopped.
std::optional<int> burstLengthPhotos(BurstLength length);

enum class BurstSource { ask, video, photos };

inline constexpr EnumNames<BurstSource, 3> kBurstSourceNames{{{
    {BurstSource::ask, "ask"},
    {BurstSource::video, "video"},
    {BurstSource::photos, "photos"},
}}};

QString burstSourceLabel(BurstSource source);
QString burstSourceDescription(BurstSource source);

class BurstSettings {
 public:
  // The settings of the application's preferences store, made on first use.
  static BurstSettings& instance();

  // Settings over a store of their own (tests).
  explicit BurstSettings(Preferences& store);

  BurstLength length() const { return length_; }
  BurstSource source() const { return source_; }
  bool rounds() const { return rounds_; }
  // False until a load has succeeded.
  bool loaded() const { return loaded_; }

  // Reads the three preferences, once: after a successful load it does
  // nothing. When reading fails the values read so far stay and the next
  // call tries again; nothing is reported.
  void load();

  // Each sets the value at once and then stores it; the task completes when
  // the store has been written or has failed (a failure is ignored).
  QCoro::Task<void> setLength(BurstLength length);
  QCoro::Task<void> setSource(BurstSource source);
  QCoro::Task<void> setRounds(bool rounds);

 private:
  Preferences* store_;
  BurstLength length_ = BurstLength::ten;
  BurstSource source_ = BurstSource::photos;
  bool rounds_ = false;
  bool loaded_ = false;
};

}  // namespace kelvo
