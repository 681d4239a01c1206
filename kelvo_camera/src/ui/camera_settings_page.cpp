/*
 * Shows the camera and burst settings as a scrolled list of fold cards and writes each choice
 * straight to the settings objects. No row is updated in place by the page: a change schedules
 * rebuild(), which makes every card again from the current values, and several requests in one
 * turn of the event loop share one rebuild. Camera settings announce their changes by a signal,
 * while the burst coroutines ask for the rebuild themselves. Work that waits for a sheet, a dialog
 * or the phone runs in static coroutines holding a guarded pointer, checked after each wait.
 */
#include "ui/camera_settings_page.h"

#include "services/burst_settings.h"
#include "services/camera_dual.h"
#include "services/camera_settings.h"
#include "text/plain_label.h"
#include "ui/burst_archives_page.h"
#include "ui/camera_settings_texts.h"
#include "ui/frame_preview.h"
#include "ui/settings_card.h"
#include "ui/settings_card_hooks.h"
#include "ui/settings_rows.h"

#include "background.h"
#include "cards/fold_card.h"
#include "cards/help_switch.h"
#include "cards/step_slider.h"
#include "controls/colour_swatch.h"
#include "controls/value_slider.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "dialogs/menu_sheet.h"
#include "kit_style.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "route.h"
#include "still_shown.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {
namespace {

constexpr const char* kArea = "camera settings";

// A hooked card in its margin; nothing when the hook made none.
QWidget* hooked(QWidget* card, QMargins margin) {
  // A builder may return null to say it has no card; the null is passed on, and the caller then
  // leaves out the margin too.
  if (!card) return nullptr;
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(margin);
  layout->addWidget(card);
  return frame;
}

QString radioIcon(bool current) {
  return current ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_off");
}

}  // namespace

// Uses the shared settings objects; the other constructor takes them from the caller, who must
// keep them alive as long as the page, since only references are kept.
CameraSettingsPage::CameraSettingsPage(QWidget* parent)
    : CameraSettingsPage(CameraSettings::instance(), BurstSettings::instance(), parent) {}

CameraSettingsPage::CameraSettingsPage(CameraSettings& settings, BurstSettings& burst, QWidget* parent)
    : QWidget(parent), settings_(settings), burst_(burst) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new KelvoAppBar({.title = QStringLiteral("Camera settings")}));
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(scroll_, 1);

  // The connection ends with the screen.
  connect(&settings_, &CameraSettings::changed, this, &CameraSettingsPage::scheduleRebuild);
  // Started after the connection, so that a change signalled by the load reaches the page.
  startLogged(settings_.load(), kArea);
  burst_.load();
  // Builds a first list without waiting for the load. Most rows of the camera settings get an
  // empty callback until the settings are loaded.
  rebuild();
}

// Gives the summary recorded at the last rebuild, or an empty string for an id that has no card.
QString CameraSettingsPage::summary(const QString& id) const {
  const auto found = summaries_.find(id);
  return found == summaries_.end() ? QString() : found->second;
}

// Lists the widgets of the current content from top to bottom. The cast relies on rebuild() giving
// the content a QVBoxLayout; the stretch at the end has no widget and is passed over.
std::vector<QWidget*> CameraSettingsPage::items() const {
  std::vector<QWidget*> shown;
  if (!content_) return shown;
  auto* list = static_cast<QVBoxLayout*>(content_->layout());
  for (int i = 0; i < list->count(); ++i) {
    if (QWidget* widget = list->itemAt(i)->widget()) shown.push_back(widget);
  }
  return shown;
}

// Waits for the next turn of the event loop, so the control whose signal led here can finish
// first. The flag merges further requests: a reset that changes both colour and transparency
// rebuilds once. With the page as its context, the timer's call is dropped when the page is
// deleted.
void CameraSettingsPage::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, &CameraSettingsPage::rebuild);
}

void CameraSettingsPage::rebuild() {
  // Cleared before the early return below; otherwise a rebuild put off by a drag would block all
  // later requests.
  rebuildPending_ = false;
  // The hue slider is not replaced under the user's finger.
  if (hue_ && hue_->slider()->isSliderDown()) {
    // The slider's release looks at this flag and schedules the rebuild that was put off here.
    rebuildAfterDrag_ = true;
    return;
  }
  rebuildAfterDrag_ = false;
  // Read while the old content is still in place, as taking it out loses the position.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // These records and pointers refer to the old cards, so they are emptied before card() and
  // frameRows() fill them again. hue_ stays null while the custom colour panel is closed.
  cards_.clear();
  cardIds_.clear();
  summaries_.clear();
  transparency_ = nullptr;
  hue_ = nullptr;

  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  // The hooked cards line up with the screen's own, 12 from either side.
  if (permissionsCardBuilder) {
    if (QWidget* card = hooked(permissionsCardBuilder(this), QMargins(12, 16, 12, 4))) list->addWidget(card);
  }
  list->addWidget(interfaceCard());
  list->addWidget(dualCard());
  if (transcriberCardBuilder) {
    if (QWidget* card = hooked(transcriberCardBuilder(this), QMargins(12, 8, 12, 4))) list->addWidget(card);
  }
  list->addWidget(faceFiltersCard());
  list->addWidget(afterPhotoCard());
  list->addWidget(burstCard());
  // Takes up spare height, so a short list stays at the top instead of spreading out.
  list->addStretch(1);

  // The old list may hold the control whose signal brought us here.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    // takeWidget() hands the old list to the page, which must delete it. Deleting later lets a
    // signal handler of that list return first; setWidget() with the old list still in place would
    // delete it at once.
    old->deleteLater();
  }
  scroll_->setWidget(content);
  content_ = content;
  // Puts the user back where they were, so that a choice far down the list does not jump to the
  // top.
  scroll_->verticalScrollBar()->setValue(scrolled);
}

// Builds the framed card and records it. cards_ and cardIds_ are filled side by side, so the same
// index in both means the same card, in the order of the list.
QWidget* CameraSettingsPage::card(std::vector<QWidget*> rows, const QString& icon, const QString& id,
                                  const QString& summary, const QString& title) {
  KelvoFoldCard* fold = nullptr;
  // Returns the outer frame for the layout and hands out the fold card inside it through the last
  // argument.
  QWidget* frame = cameraSettingsCard(rows, icon, id, summary, title, &fold);
  cards_.push_back(fold);
  cardIds_.push_back(id);
  summaries_[id] = summary;
  return frame;
}

// Builds the card for the button style, the eye and the frame. Its summary is made from the same
// settings as its rows, so both agree after each rebuild.
QWidget* CameraSettingsPage::interfaceCard() {
  const bool loaded = settings_.loaded();
  const CameraInterfaceStyle style = settings_.interfaceStyle();
  std::vector<QWidget*> rows;
  rows.push_back(settingsHeading(QStringLiteral("radio_button_checked"), QStringLiteral("Interface style"),
                                 QStringLiteral("How the capture screen's buttons work")));
  struct StyleRow {
    CameraInterfaceStyle value;
    const char* line;
    const char* icon;
  };
  static constexpr StyleRow kStyles[] = {
      {CameraInterfaceStyle::legacy, "Tap a button, or hold it (or double tap it) for the small icon behind it",
       "touch_app"},
      {CameraInterfaceStyle::circleMenu,
       "Tap a button as before; hold any button or the picture for a ring of every action, slide to one and let go",
       "donut_large"},
      {CameraInterfaceStyle::simple,
       "Nothing to hold: the second actions are smaller buttons in a row above the main buttons, one tap each",
       "view_agenda"},
  };
  for (const StyleRow& row : kStyles) {
    // Left empty until the settings are loaded, so a tap cannot write over values not yet read.
    // The other camera settings callbacks guarded by loaded() work the same way.
    std::function<void()> choose;
    // Copies the value into the callback, which lives on with the row after the loop has ended.
    if (loaded) choose = [this, value = row.value] { settings_.setInterfaceStyle(value); };
    rows.push_back(new SettingsRadioRow(QString::fromLatin1(row.icon), label(row.value), QString::fromUtf8(row.line),
                                        style == row.value, std::move(choose)));
  }
  // The second icon exists only in the legacy style, so the choice of how to reach it is left out
  // for the others.
  if (style == CameraInterfaceStyle::legacy) {
    rows.push_back(settingsHeading(QStringLiteral("layers"), QStringLiteral("Second icon by"),
                                   QStringLiteral("The small icon behind each button: hold the button, or double tap it")));
    const std::pair<CameraSecondIcon, const char*> kSecond[] = {{CameraSecondIcon::longHold, "touch_app"},
                                                                {CameraSecondIcon::doubleTap, "ads_click"}};
    for (const auto& [value, icon] : kSecond) {
      std::function<void()> choose;
      if (loaded) choose = [this, value = value] { settings_.setSecondIconBy(value); };
      rows.push_back(new SettingsRadioRow(QString::fromLatin1(icon), label(value), {},
                                          settings_.secondIconBy() == value, std::move(choose)));
    }
  }
  rows.push_back(settingsDivider());
  std::function<void(bool)> setEye;
  if (loaded) setEye = [this](bool on) { settings_.setShowElectricEye(on); };
  rows.push_back(new SettingsSwitchRow(
      QStringLiteral("blur_circular"), QStringLiteral("Show electric eye"),
      QStringLiteral("The electric black hole round the lens, in a frame, while the camera is on"),
      settings_.showElectricEye(), std::move(setEye)));
  rows.push_back(settingsDivider());
  rows.push_back(settingsHeading(QStringLiteral("crop_free"), QStringLiteral("Camera Screen Frame"),
                                 QStringLiteral("The colour of the frame and the bands round the picture")));
  // The frame's rows come ready made and in order: preview, swatches, the hue slider when open,
  // transparency and reset.
  for (QWidget* row : frameRows()) rows.push_back(row);

  const QString summary = interfaceSummary({style, settings_.secondIconBy(), settings_.frameColour(),
                                            settings_.frameTransparency(), settings_.showElectricEye()});
  return card(std::move(rows), QStringLiteral("tune"), QStringLiteral("camera.settings.interface"), summary,
              QStringLiteral("Interface"));
}

// Builds the rows for the frame's colour and transparency. Two things decide what shows: the
// stored colour, and customColour_, which only says whether the hue panel is open and is not
// stored.
std::vector<QWidget*> CameraSettingsPage::frameRows() {
  const bool loaded = settings_.loaded();
  const std::uint32_t current = currentFrameArgb(settings_.frameColour());
  // A colour without a name in the table counts as custom, so it is marked on the last swatch even
  // while the hue panel is closed.
  const bool custom = !frameColourName(current).has_value();
  const int transparency = settings_.frameTransparency();
  std::vector<QWidget*> rows;

  // Turns the transparency in percent into an opacity: 30 gives 0.7.
  auto* preview = new FramePreview(QColor::fromRgba(current), (100 - transparency) / 100.0);
  auto* previewBox = new QWidget;
  auto* previewLayout = new QVBoxLayout(previewBox);
  previewLayout->setContentsMargins(12, 8, 12, 8);
  previewLayout->addWidget(preview);
  rows.push_back(previewBox);

  auto* swatches = new QWidget;
  auto* grid = new QGridLayout(swatches);
  grid->setSpacing(4);
  grid->setAlignment(Qt::AlignHCenter);
  constexpr int kPerLine = 7;
  int index = 0;
  for (const FrameColourName& named : kFrameColours) {
    const std::uint32_t argb = named.argb;
    auto* swatch = new KelvoColourSwatch({.label = QString::fromLatin1(named.name),
                                          .colour = QColor::fromRgba(argb),
                                          .selected = !customColour_ && argb == current,
                                          .onTap =
                                              [this, argb] {
                                                // Choosing a named colour also closes the hue panel.
                                                // That alone changes no setting, so the rebuild is
                                                // asked for here and does not depend on a signal
                                                // from the settings.
                                                customColour_ = false;
                                                pick(argb);
                                                scheduleRebuild();
                                              },
                                          .icon = {},
                                          .size = 44});
    swatch->setAccessibleName(QString::fromLatin1(named.name));
    // Seven to a line: index 9 goes to the second line, third place.
    grid->addWidget(swatch, index / kPerLine, index % kPerLine);
    ++index;
  }
  auto* customSwatch = new KelvoColourSwatch(
      {.label = QStringLiteral("Custom…"),
       .colour = custom ? std::optional<QColor>(QColor::fromRgba(current)) : std::nullopt,
       .selected = customColour_ || custom,
       .onTap =
           [this] {
             // Opens or closes the panel and leaves the stored colour alone, so closing it keeps a
             // custom colour.
             customColour_ = !customColour_;
             scheduleRebuild();
           },
       .icon = QStringLiteral("palette"),
       .size = 44});
  customSwatch->setAccessibleName(QStringLiteral("Custom…"));
  // The index now equals the number of named colours, so this swatch takes the place after the
  // last of them.
  grid->addWidget(customSwatch, index / kPerLine, index % kPerLine);
  rows.push_back(swatches);

  if (customColour_) {
    auto* hueRow = new QWidget;
    auto* hueLayout = new QVBoxLayout(hueRow);
    hueLayout->setContentsMargins(12, 8, 12, 8);
    auto* heading = new QWidget;
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = plainLabel(QStringLiteral("palette"));
    styleGlyph(glyph, 24, &ColorScheme::onSurfaceVariant);
    headingLayout->addWidget(glyph);
    headingLayout->addWidget(plainLabel(QStringLiteral("Colour")), 1);
    hueLayout->addWidget(heading);
    // Qt gives a hue of -1 for greys, which have none; the slider then starts at 0.
    const int hue = std::max(0, QColor::fromRgba(current).hsvHue());
    std::function<void(double)> moved;
    // Adding 0.5 before the cut rounds to the nearest whole hue, so 120.6 becomes 121. Each move
    // stores the colour, and the rebuild this may lead to waits until the slider is let go.
    if (loaded) moved = [this](double value) { pick(hueColour(int(value + 0.5)).rgba()); };
    hue_ = new KelvoValueSlider({.value = double(hue),
                                 .max = 359,
                                 .divisions = 359,
                                 .onChanged = std::move(moved),
                                 .text = [](double) { return QStringLiteral("Colour"); },
                                 .semanticFormatter = [](double) { return QStringLiteral("Colour"); }});
    hue_->setAccessibleName(QStringLiteral("Colour"));
    QPalette palette = hue_->palette();
    // Tints the slider with the hue it stands at when built. During a drag the tint stays, as the
    // row is not rebuilt until the release.
    palette.setColor(QPalette::Highlight, hueColour(hue));
    hue_->setPalette(palette);
    connect(hue_->slider(), &QSlider::sliderReleased, this, [this] {
      // Makes up for a rebuild that was put off while the slider was held; without one waiting,
      // the release does nothing.
      if (rebuildAfterDrag_) scheduleRebuild();
    });
    hueLayout->addWidget(hue_);
    rows.push_back(hueRow);
  }

  transparency_ = new KelvoStepSlider(
      {.icon = QStringLiteral("opacity"),
       .title = QStringLiteral("Transparency"),
       .help = QStringLiteral("How much of the camera's own black shows through the frame and the bands round the "
                              "picture."),
       .steps = 10,
       .value = transparency / 10,
       .describe = [this](int step, bool changing) {
         // Reads the stored transparency when the text is asked for, not when the row is built.
         return transparencyText(step, changing, settings_.frameTransparency());
       },
       .onSave = [this](int step) { settings_.setFrameTransparency(step * 10); },
       .on = std::nullopt,
       .onSwitch = {}});
  rows.push_back(transparency_);

  std::function<void()> reset;
  // The reset row gets a callback only when there is something to reset: a stored colour or a
  // transparency other than 0.
  if (loaded && (settings_.frameColour().has_value() || transparency != 0)) {
    reset = [this] {
      customColour_ = false;
      // Clears the stored colour instead of writing tan, in line with pick(), so the reset row has
      // nothing left to do afterwards.
      startLogged(settings_.setFrameColour(std::nullopt), kArea);
      settings_.setFrameTransparency(0);
      scheduleRebuild();
    };
  }
  rows.push_back(new SettingsTapRow(QStringLiteral("restart_alt"), QStringLiteral("Reset to tan"), {},
                                    std::move(reset)));
  return rows;
}

// Stores the chosen colour, or nothing before the settings are loaded. Swatches have a callback
// even then, so the check must be here.
void CameraSettingsPage::pick(std::uint32_t argb) {
  if (!settings_.loaded()) return;
  std::optional<std::uint32_t> stored;
  // Tan is kept as no colour at all. Choosing the tan swatch therefore leaves the same state as a
  // reset.
  if (argb != kTanArgb) stored = argb;
  startLogged(settings_.setFrameColour(stored), kArea);
}

// Builds the dual video card, whose look depends on the stored choice and on whether the phone
// supports it. The support has three states: not yet known, yes and no.
QWidget* CameraSettingsPage::dualCard() {
  // Every rebuild comes through here, so the flag keeps a second question from starting while one
  // runs, and the stored answer keeps it from being asked again.
  if (!dualSupported_.has_value() && !askingDual_) {
    askingDual_ = true;
    startLogged(askDualSupport(stillShown(this)), kArea);
  }
  // Comparing the optional with false is true for yes and for not yet known. So the switch shows
  // the stored choice while the answer is awaited, and is forced off only after a no.
  const bool on = settings_.dualVideo() && dualSupported_ != false;
  const QString text = dualSummary(dualSupported_, on);
  std::function<void(bool)> change;
  // After a no the switch has no callback, and the text under it comes from the same answer.
  if (settings_.loaded() && dualSupported_ != false) change = [this](bool value) { setDual(value); };
  auto* row = new KelvoHelpSwitch(
      {.icon = QStringLiteral("switch_video"),
       .title = QStringLiteral("Enable dual video mode"),
       .subtitle = text,
       .help = QStringLiteral("Records the front and back cameras at the same time, saved as a pair you can play side "
                              "by side or merge into one video. Only some phones can run both cameras at once."),
       .value = on,
       .onChanged = std::move(change)});
  row->setAccessibleName(QStringLiteral("Enable dual video mode"));
  return card({row}, QStringLiteral("switch_video"), QStringLiteral("camera.settings.dual"), text,
              QStringLiteral("Dual video"));
}

// Asks the phone once for the card and keeps the answer for later rebuilds.
QCoro::Task<void> CameraSettingsPage::askDualSupport(QPointer<CameraSettingsPage> page) {
  auto asking = CameraDual::supported();
  const bool supported = co_await std::move(asking);
  if (!page) co_return;
  page->askingDual_ = false;
  page->dualSupported_ = supported;
  // Corrects a stored choice the phone cannot carry out, so that the setting itself is off and not
  // just the switch on this page.
  if (!supported && page->settings_.dualVideo()) page->settings_.setDualVideo(false);
  // Needed even when no setting changed, because the card's text and callback depend on the answer
  // just stored.
  page->scheduleRebuild();
}

// Turning off takes effect at once; turning on first asks the phone and may end in a refusal.
void CameraSettingsPage::setDual(bool on) {
  if (!on) {
    settings_.setDualVideo(false);
    return;
  }
  startLogged(turnDualOn(stillShown(this)), kArea);
}

// Asks for support again at the moment of switching on, as the card's own question may still be
// unanswered. The new answer replaces the one kept.
QCoro::Task<void> CameraSettingsPage::turnDualOn(QPointer<CameraSettingsPage> page) {
  auto asking = CameraDual::supported();
  const bool supported = co_await std::move(asking);
  if (!page) co_return;
  page->dualSupported_ = supported;
  if (supported) {
    page->settings_.setDualVideo(true);
    co_return;
  }
  // The setting may have been off already, so the rebuild is asked for outright; it brings a
  // switch the user has just moved back to off.
  page->settings_.setDualVideo(false);
  page->scheduleRebuild();
  // Opened after the state is settled. Nothing follows the dialog, so the page may be closed while
  // it is open.
  auto dialog = showKelvoDialog(
      page, {.builder = {},
             .actions = [] { return std::vector<QAbstractButton*>{closingButton(QStringLiteral("OK"), ButtonKind::Filled, true)}; },
             .content = QStringLiteral("This phone cannot run its front and back cameras at the same time, which "
                                       "dual video needs, so it stays off."),
             .dismissible = true,
             .icon = DialogIcon{QStringLiteral("switch_video"), {}, nullptr},
             .title = QStringLiteral("Dual video is not available")});
  co_await std::move(dialog);
}

// A card with one switch; its summary repeats the switch as On or Off, which can be read while the
// card is folded.
QWidget* CameraSettingsPage::faceFiltersCard() {
  const bool on = settings_.faceFilters();
  std::function<void(bool)> change;
  if (settings_.loaded()) change = [this](bool value) { settings_.setFaceFilters(value); };
  auto* row = new SettingsSwitchRow(
      QStringLiteral("face_retouching_natural"), QStringLiteral("Face filters"),
      QStringLiteral("Make-up, fake facial hair, googly eyes and the like over your face in a photo. Experimental; off "
                     "by default. The Face filters button appears beside the camera switch when on."),
      on, std::move(change));
  return card({row}, QStringLiteral("face_retouching_natural"), QStringLiteral("camera.settings.face_filters"),
              on ? QStringLiteral("On") : QStringLiteral("Off"), QStringLiteral("Experimental face filters"));
}

// The chosen action's label serves both as the text of its row and as the card's summary.
QWidget* CameraSettingsPage::afterPhotoCard() {
  const bool loaded = settings_.loaded();
  const QString current = label(settings_.afterPhoto());
  std::function<void()> pickIt;
  if (loaded) pickIt = [this] { startLogged(runPickAfterPhoto(stillShown(this)), kArea); };
  std::function<void(bool)> confirm;
  if (loaded) confirm = [this](bool on) { settings_.setConfirmDiscard(on); };
  std::vector<QWidget*> rows{
      new SettingsTapRow(QStringLiteral("auto_mode"), QStringLiteral("Auto action after photo"), current,
                         std::move(pickIt)),
      new SettingsSwitchRow(QStringLiteral("delete_outline"), QStringLiteral("Always ask before discarding"),
                            QStringLiteral("A photo is discarded only once you say so"), settings_.confirmDiscard(),
                            std::move(confirm))};
  return card(std::move(rows), QStringLiteral("auto_mode"), QStringLiteral("camera.settings.after_a_photo"), current,
              QStringLiteral("After a photo"));
}

// Lets the user pick from a sheet. The items come from the table of names, so a member added there
// appears here too. The page is used unchecked before the first wait, so this must be started
// while the page exists.
QCoro::Task<void> CameraSettingsPage::runPickAfterPhoto(QPointer<CameraSettingsPage> page) {
  std::vector<KelvoMenuItem<AfterPhoto>> items;
  for (const auto& [member, name] : kAfterPhotoNames.members) {
    items.push_back({.value = member, .label = label(member), .icon = radioIcon(member == page->settings_.afterPhoto())});
  }
  auto picking = showKelvoMenuSheet<AfterPhoto>(
      page, {.builder = {}, .items = std::move(items), .title = QStringLiteral("Auto action after photo")});
  const std::optional<AfterPhoto> chosen = co_await std::move(picking);
  // An empty choice means the sheet gave no answer, and the setting stays as it was.
  if (!page || !chosen) co_return;
  page->settings_.setAfterPhoto(*chosen);
}

// Builds the burst card. Its callbacks do not wait for a loaded state, and the page is not
// connected to a signal of the burst settings, so every change made here has to ask for its own
// rebuild.
QWidget* CameraSettingsPage::burstCard() {
  const QString length = burstLengthLabel(burst_.length());
  std::function<void(bool)> setRounds = [this](bool on) {
    // The write is started as a task and passed on, so that the rebuild follows it and reads the
    // new value.
    startLogged(afterBurstChange(stillShown(this), burst_.setRounds(on)), kArea);
  };
  std::vector<QWidget*> rows{
      new SettingsTapRow(QStringLiteral("burst_mode"), QStringLiteral("Photos in a burst"),
                         length + QStringLiteral(". Tap Photo Burst again to stop it sooner."),
                         [this] { startLogged(runPickBurstLength(stillShown(this)), kArea); }),
      new SettingsTapRow(QStringLiteral("photo_library"), QStringLiteral("Burst photos from"),
                         burstSourceLabel(burst_.source()),
                         [this] { startLogged(runPickBurstSource(stillShown(this)), kArea); }),
      new SettingsSwitchRow(QStringLiteral("celebration"), QStringLiteral("Rounds"),
                            QStringLiteral("Smiles, then silly faces, then a jump, over and over for the burst's length"),
                            burst_.rounds(), std::move(setRounds)),
      new SettingsTapRow(QStringLiteral("burst_mode"), QStringLiteral("Kept bursts"),
                         QStringLiteral("Each burst's archive, opened to see every shot"), [this] { openArchives(); }),
  };
  return card(std::move(rows), QStringLiteral("burst_mode"), QStringLiteral("camera.settings.photo_burst"),
              length, QStringLiteral("Photo burst"));
}

// Takes the task by value, which keeps it alive until it ends. If the write throws, the rebuild is
// skipped and the error goes on to the caller's startLogged().
QCoro::Task<void> CameraSettingsPage::afterBurstChange(QPointer<CameraSettingsPage> page, QCoro::Task<void> change) {
  co_await std::move(change);
  if (page) page->scheduleRebuild();
}

// Shows the lengths with the current one marked, stores the choice and then rebuilds, so the row
// and the card's summary both show the new length.
QCoro::Task<void> CameraSettingsPage::runPickBurstLength(QPointer<CameraSettingsPage> page) {
  std::vector<KelvoMenuItem<BurstLength>> items;
  for (const auto& [member, name] : kBurstLengthNames.members) {
    items.push_back(
        {.value = member, .label = burstLengthLabel(member), .icon = radioIcon(member == page->burst_.length())});
  }
  auto picking = showKelvoMenuSheet<BurstLength>(
      page, {.builder = {}, .items = std::move(items), .title = QStringLiteral("Photos in a burst")});
  const std::optional<BurstLength> chosen = co_await std::move(picking);
  if (!page || !chosen) co_return;
  auto storing = page->burst_.setLength(*chosen);
  co_await std::move(storing);
  // Checked a second time, because the page may also have been closed during the write. The choice
  // is stored in any case.
  if (page) page->scheduleRebuild();
}

// Works as the length choice does, with a description under each source in the sheet.
QCoro::Task<void> CameraSettingsPage::runPickBurstSource(QPointer<CameraSettingsPage> page) {
  std::vector<KelvoMenuItem<BurstSource>> items;
  for (const auto& [member, name] : kBurstSourceNames.members) {
    items.push_back({.value = member,
                     .label = burstSourceLabel(member),
                     .icon = radioIcon(member == page->burst_.source()),
                     .subtitle = burstSourceDescription(member)});
  }
  auto picking = showKelvoMenuSheet<BurstSource>(
      page, {.builder = {}, .items = std::move(items), .title = QStringLiteral("Burst photos from")});
  const std::optional<BurstSource> chosen = co_await std::move(picking);
  if (!page || !chosen) co_return;
  auto storing = page->burst_.setSource(*chosen);
  co_await std::move(storing);
  if (page) page->scheduleRebuild();
}

// Opens the page of kept bursts on top of this one; without a navigator round this page the tap
// does nothing.
void CameraSettingsPage::openArchives() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  (void)navigator->push(std::make_unique<PageRoute>([] { return new BurstArchivesPage; }));
}

}  // namespace kelvo
