/*
 * Holds three burst preferences in memory over a Preferences store, and gives the texts and photo
 * counts for their enum values. load fills the members from the store and does so until one load
 * has gone through whole. The setters change the member first and then write through
 * ignoringFailure, so the new value stays in memory even when the write fails.
 */
#include "services/burst_settings.h"

#include "preferences.h"

namespace kelvo {
namespace {

// load and the setters share these keys; under a changed key load would no longer find what was
// stored before and would give the default.
const QString kPhotosKey = QStringLiteral("camera.burst.photos");
const QString kSourceKey = QStringLiteral("camera.burst.source");
const QString kRoundsKey = QStringLiteral("camera.burst.rounds");

// Waits for a write and forgets how it ended.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> write) {
  try {
    co_await std::move(write);
  } catch (...) {
  }
}

}  // namespace

QString burstLengthLabel(BurstLength length) {
  switch (length) {
    case BurstLength::ten: return QStringLiteral("10 photos");
    case BurstLength::twenty: return QStringLiteral("20 photos");
    case BurstLength::thirty: return QStringLiteral("30 photos");
    case BurstLength::fifty: return QStringLiteral("50 photos");
    case BurstLength::hundred: return QStringLiteral("100 photos");
    case BurstLength::untilStopped: return QStringLiteral("Until I stop it");
  }
  // Reached only by a value outside the enum; with no default label the compiler can warn when a
  // new member lacks its case.
  return {};
}

std::optional<int> burstLengthPhotos(BurstLength length) {
  switch (length) {
    case BurstLength::ten: return 10;
    case BurstLength::twenty: return 20;
    case BurstLength::thirty: return 30;
    case BurstLength::fifty: return 50;
    case BurstLength::hundred: return 100;
    case BurstLength::untilStopped: return std::nullopt;
  }
  return std::nullopt;
}

QString burstSourceLabel(BurstSource source) {
  switch (source) {
    case BurstSource::ask: return QStringLiteral("Ask every time");
    case BurstSource::video: return QStringLiteral("Best frames of a video");
    case BurstSource::photos: return QStringLiteral("Real photos");
  }
  return {};
}

QString burstSourceDescription(BurstSource source) {
  switch (source) {
    case BurstSource::ask: return QStringLiteral("Choose each time you start a burst.");
    case BurstSource::video:
      return QStringLiteral("Records a video and picks the best frames from it: about 10 a second.");
    case BurstSource::photos:
      return QStringLiteral(
          "Takes real photos one after another, full size and full quality, as fast as the camera can (up to three a "
          "second).");
  }
  return {};
}

BurstSettings& BurstSettings::instance() {
  // Made once and never deleted, so no destructor ends it while static objects are torn down at
  // exit.
  static BurstSettings* settings = new BurstSettings(Preferences::instance());
  return *settings;
}

// Only the address is kept, so the store must outlive these settings.
BurstSettings::BurstSettings(Preferences& store) : store_(&store) {}

void BurstSettings::load() {
  if (loaded_) return;
  try {
    length_ = kBurstLengthNames.from(store_->getString(kPhotosKey).value_or(QString()), BurstLength::ten);
    source_ = kBurstSourceNames.from(store_->getString(kSourceKey).value_or(QString()), BurstSource::photos);
    rounds_ = store_->getBool(kRoundsKey).value_or(false);
    // Set last: a throw from a read above skips it, so the next call reads all three again.
    loaded_ = true;
  } catch (...) {
  }
}

// This leaves loaded_ as it is, so a first load that comes later replaces the value with what the
// store then gives.
QCoro::Task<void> BurstSettings::setLength(BurstLength length) {
  length_ = length;
  auto write = store_->setString(kPhotosKey, kBurstLengthNames.qname(length));
  auto waiting = ignoringFailure(std::move(write));
  co_await std::move(waiting);
}

QCoro::Task<void> BurstSettings::setSource(BurstSource source) {
  source_ = source;
  auto write = store_->setString(kSourceKey, kBurstSourceNames.qname(source));
  auto waiting = ignoringFailure(std::move(write));
  co_await std::move(waiting);
}

QCoro::Task<void> BurstSettings::setRounds(bool rounds) {
  rounds_ = rounds;
  auto write = store_->setBool(kRoundsKey, rounds);
  auto waiting = ignoringFailure(std::move(write));
  co_await std::move(waiting);
}

}  // namespace kelvo
