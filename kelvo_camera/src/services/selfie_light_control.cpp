/*
 * Holds the light's live values and passes each change on in two ways: to the callback at once,
 * and to the store after a pause. The setters all go through remember(), which restarts one
 * single-shot timer, so a drag of many small changes ends in one save.
 */
#include "services/selfie_light_control.h"

#include "services/selfie_light.h"

#include "background.h"
#include "still_shown.h"

namespace kelvo {

SelfieLightControl::SelfieLightControl(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(400);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { save(); });
}

QCoro::Task<void> SelfieLightControl::load() {
  auto shown = stillShown(this);
  auto loading = SelfieLight::load();
  const LightSetting stored = co_await std::move(loading);
  // The wait may outlast this object, so no member is touched before the check.
  if (!shown) co_return;
  tone_ = stored.tone;
  lastLevel_ = stored.lastLevel;
  // A level of 0 counts as not set; one chosen while the load ran is kept.
  if (level_ == 0) level_ = stored.level;
  changed_();
}

void SelfieLightControl::toggle() {
  // From 0.7 this goes to 0 with 0.7 remembered, and the next call brings 0.7 back.
  if (level_ > 0) {
    lastLevel_ = level_;
    level_ = 0;
  } else {
    level_ = lastLevel_;
  }
  remember();
}

void SelfieLightControl::changeLevel(double level) {
  level_ = level;
  if (level > 0) lastLevel_ = level;
  remember();
}

void SelfieLightControl::changeTone(double tone) {
  tone_ = tone;
  remember();
}

void SelfieLightControl::saveWaiting() {
  if (saveTimer_.isActive()) save();
}

void SelfieLightControl::remember() {
  saveTimer_.start();
  changed_();
}

void SelfieLightControl::save() {
  // Stopped first, so that a save made early is not repeated when the pause ends.
  saveTimer_.stop();
  startLogged(SelfieLight::save({level_, lastLevel_, tone_}), "selfie light");
}

}  // namespace kelvo
