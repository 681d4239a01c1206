/*
 * Builds the sheets that choose months, folders, places and sort order, and the coroutines that
 * show them and hand back the answer. A choosing sheet is one shared frame plus a row builder: a
 * switch or header button changes the working set, rebuild() replaces the rows by running the
 * builder again, and the header is refreshed last from the choices the builder reported. Sets
 * travel through the frame as texts, so months are turned into strings on the way in and back into
 * integers on the way out. Sorting does not use the frame: it fills a menu sheet with fixed
 * choices.
 */
#include "ui/filter_sheets.h"

#include "services/places/media_places.h"
#include "services/places/places.h"
#include "ui/camera_filters.h"

#include "background.h"
#include "controls/chips.h"
#include "controls/control.h"
#include "dialogs/menu_sheet.h"
#include "dialogs/sheets.h"
#include "icon_button.h"
#include "kit_style.h"
#include "navigation/routes.h"
#include "switch_button.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace kelvo {
namespace {

// Groups digits the US English way whatever the system's locale is: 12345 gives "12,345".
QString counted(long long n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QPushButton* headerButton(const QString& text, ButtonKind kind, QSize least) {
  auto* button = new QPushButton(text);
  setButtonKind(button, kind);
  setButtonCompact(button, true);
  button->setMinimumSize(least);
  return button;
}

// The content takes 0.75 of the window's height.
void sizeToWindow(QWidget* sheet, const QWidget* context) {
  // Without a context, or while the window has no height yet, the sheet keeps its own height.
  // Otherwise the height is fixed: a window 801 high gives 600.75, rounded to 601.
  const QWidget* window = context ? context->window() : nullptr;
  if (window && window->height() > 0) sheet->setFixedHeight(int(std::lround(window->height() * 0.75)));
}

// `make` is held by value and run inside the sheet's builder, so whatever it captured has to be
// owned by it. The context is watched through a QPointer because it may be destroyed before the
// builder runs; sizeToWindow() then gets null and leaves the height alone.
QCoro::Task<std::optional<ChoiceSheet::Keys>> showChoiceSheet(const QWidget* context, std::function<ChoiceSheet*()> make) {
  QPointer<const QWidget> guard(context);
  auto shown = kelvoSheet<ChoiceSheet::Keys>(
      context,
      [make, guard] {
        ChoiceSheet* sheet = make();
        sizeToWindow(sheet, guard);
        // The working set is copied at the moment of "Done" and wrapped as exactly
        // ChoiceSheet::Keys, because std::any gives its value back only under the type it was
        // stored with. The sheet is also the connection's context, so the handler goes when the
        // sheet does.
        QObject::connect(sheet, &ChoiceSheet::done, sheet,
                         [sheet] { closeRouteOf(sheet, std::any(ChoiceSheet::Keys(sheet->working()))); });
        return sheet;
      },
      true);
  std::optional<ChoiceSheet::Keys> answer = co_await std::move(shown);
  co_return answer;
}

// 202403 becomes "202403". The text has to match the one monthsSheet() makes for its rows, or a
// chosen month would show as off; pickMonths() reverses it with toInt().
ChoiceSheet::Keys monthTexts(const std::vector<int>& months) {
  ChoiceSheet::Keys keys;
  for (int month : months) keys.push_back(QString::number(month));
  return keys;
}

}  // namespace

// ---- the frame ---------------------------------------------------------------

ChoiceSheet::ChoiceSheet(QString title, Keys initial, Rows rows, QWidget* parent)
    : QWidget(parent), initial_(initial), working_(std::move(initial)), rows_(std::move(rows)) {
  // initial_ is declared before working_, so it is copied from the argument before working_ moves
  // it away. It is not changed afterwards and is what "Undo" goes back to.
  setObjectName(QStringLiteral("ChoiceSheet"));
  const ThemeData& theme = themeOf(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 0, 16, 16);
  auto* header = new QHBoxLayout;
  QLabel* titleLabel = plainLabel(title);
  styleLabel(titleLabel, theme.text.titleLarge, &ColorScheme::onSurface);
  header->addWidget(titleLabel, 1);
  selectAll_ = new IconButton(QStringLiteral("select_all"), QStringLiteral("Select all"));
  undo_ = new IconButton(QStringLiteral("undo"), QStringLiteral("Undo"));
  clear_ = headerButton(QStringLiteral("Clear"), ButtonKind::Text, QSize(56, 40));
  done_ = headerButton(QStringLiteral("Done"), ButtonKind::Filled, QSize(72, 40));
  for (QWidget* button : {static_cast<QWidget*>(selectAll_), static_cast<QWidget*>(undo_),
                          static_cast<QWidget*>(clear_), static_cast<QWidget*>(done_)})
    header->addWidget(button);
  layout->addLayout(header);
  // Adds the offered keys to those already chosen, so a chosen key that has no row stays in the
  // set. setChosen() reads choices_ by reference, but is through with it before rebuild() lets the
  // builder replace it.
  connect(selectAll_, &QAbstractButton::clicked, this, [this] { setChosen(choices_, true); });
  // Returns to the set the sheet was opened with in one go, not one change at a time.
  connect(undo_, &QAbstractButton::clicked, this, [this] {
    working_ = initial_;
    rebuild();
  });
  // Empties the whole working set, including keys that have no row at present.
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    working_.clear();
    rebuild();
  });
  // Only passes the signal on. Closing the sheet is up to the listener, which showChoiceSheet()
  // connects; a sheet made without it stays open.
  connect(done_, &QAbstractButton::clicked, this, &ChoiceSheet::done);

  auto* scroller = new QScrollArea;
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  column_ = new QVBoxLayout(holder);
  column_->setContentsMargins(0, 0, 0, 0);
  scroller->setWidget(holder);
  layout->addWidget(scroller, 1);
  // Has to come last: it puts the rows into column_ and then enables or disables the four buttons,
  // so all of these must exist. The row builder therefore runs inside the constructor, before the
  // caller has a pointer to the sheet, which is why it is given the sheet as an argument.
  rebuild();
}

bool ChoiceSheet::holds(const QString& key) const {
  return std::find(working_.begin(), working_.end(), key) != working_.end();
}

// New keys go to the end and held ones are skipped, so the order of choosing is kept and no key is
// added twice: ["202401"] with "202401" and "202403" switched on becomes ["202401", "202403"].
// Removing a key that is not held changes nothing. The rows are rebuilt once, after the whole
// batch.
void ChoiceSheet::setChosen(const Keys& keys, bool on) {
  for (const QString& key : keys) {
    if (on && !holds(key)) working_.push_back(key);
    if (!on) working_.erase(std::remove(working_.begin(), working_.end(), key), working_.end());
  }
  rebuild();
}

void ChoiceSheet::rebuild() {
  // The old rows leave the layout and are hidden at once, so they never show beside the new ones,
  // but are deleted only from the event loop, since a signal from one of them may still be being
  // delivered.
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget;
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  if (rows_) rows_(*this, rows);
  rows->addStretch(1);
  column_->addWidget(body_);
  body_->show();
  // Must follow the row builder, which is what calls setChoices(); run earlier, the header would
  // be judged by the previous choices.
  updateHeader();
}

void ChoiceSheet::updateHeader() {
  // all_of() is true for an empty list, so the line below tests for emptiness separately: with no
  // rows "Select all" is off.
  const bool allChosen = std::all_of(choices_.begin(), choices_.end(), [this](const QString& k) { return holds(k); });
  selectAll_->setEnabled(!choices_.empty() && !allChosen);
  // Order does not count: [a, b] and [b, a] are the same set and leave "Undo" off. The sizes are
  // compared too, because [a] grown to [a, b] still holds every initial key.
  const bool same = working_.size() == initial_.size() &&
                    std::all_of(initial_.begin(), initial_.end(), [this](const QString& k) { return holds(k); });
  undo_->setEnabled(!same);
  clear_->setEnabled(!working_.empty());
}

QWidget* ChoiceSheet::switchRow(const QString& icon, const QString& title, const QString& subtitle, bool on,
                                std::function<void(bool)> changed, int indent) {
  const ThemeData& theme = themeOf(this);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(indent, 6, 0, 6);
  if (!icon.isEmpty()) {
    // The icon is a label carrying the icon's name, which iconFont() draws as a glyph. With an
    // empty name no label is made and the texts start at the indent.
    QLabel* glyph = plainLabel(icon);
    glyph->setFont(iconFont(24));
    layout->addWidget(glyph);
  }
  auto* texts = new QVBoxLayout;
  QLabel* titleLabel = plainLabel(title);
  titleLabel->setObjectName(QStringLiteral("ChoiceTitle"));
  styleLabel(titleLabel, theme.text.bodyLarge, &ColorScheme::onSurface);
  titleLabel->setWordWrap(true);
  // Word wrap alone would let a long title grow without limit; the height cap cuts it at two
  // lines.
  titleLabel->setMaximumHeight(int(theme.text.bodyLarge.lineHeight * 2));
  texts->addWidget(titleLabel);
  QLabel* subtitleLabel = plainLabel(subtitle);
  subtitleLabel->setObjectName(QStringLiteral("ChoiceSubtitle"));
  styleLabel(subtitleLabel, theme.text.bodyMedium, &ColorScheme::onSurfaceVariant);
  texts->addWidget(subtitleLabel);
  layout->addLayout(texts, 1);
  auto* toggle = new Switch;
  toggle->setObjectName(QStringLiteral("ChoiceSwitch"));
  toggle->setAccessibleName(title);
  toggle->setCheckable(true);
  // Set before the connection is made, so that building a row that starts out on does not count as
  // a change. Otherwise each rebuild would call `changed`, which rebuilds again.
  toggle->setChecked(on);
  // The rows are made again on a change: run it after the click is done.
  connect(toggle, &QAbstractButton::toggled, this,
          [this, changed](bool value) { QMetaObject::invokeMethod(this, [changed, value] { changed(value); }, Qt::QueuedConnection); });
  layout->addWidget(toggle);
  return row;
}

// ---- the three choosing sheets ----------------------------------------------

ChoiceSheet* monthsSheet(const std::vector<CameraEntry>& entries, const std::vector<int>& months) {
  // The dates are grouped once, here. The builder keeps the groups and not the entries, so later
  // rebuilds only redraw the same years with the current choice.
  std::vector<QDateTime> dates;
  for (const CameraEntry& entry : entries) dates.push_back(entry.date());
  const std::vector<YearGroup> years = groupByMonth(dates);
  ChoiceSheet::Keys choices;
  for (const YearGroup& year : years)
    for (int key : year.keys()) choices.push_back(QString::number(key));
  // The fold state is shared between the row builder and the click handlers, and outlives the
  // rows, which are made anew on each change. It lasts as long as the sheet, so the next one
  // opened starts afresh.
  auto folded = std::make_shared<std::map<QString, bool>>();
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  auto* sheet = new ChoiceSheet(
      QStringLiteral("Dates"), monthTexts(months), [years, choices, folded, english](ChoiceSheet& sheet, QVBoxLayout* column) {
        sheet.setChoices(choices);
        // The choices were already set to an empty list, so returning early still leaves "Select
        // all" off.
        if (years.empty()) {
          QLabel* none = plainLabel(QStringLiteral("Nothing to choose from yet."));
          styleLabel(none, themeOf().text.bodyMedium, &ColorScheme::onSurfaceVariant);
          column->addWidget(none);
          return;
        }
        for (const YearGroup& year : years) {
          ChoiceSheet::Keys keys;
          for (int key : year.keys()) keys.push_back(QString::number(key));
          const auto chosen = std::count_if(keys.begin(), keys.end(), [&](const QString& k) { return sheet.holds(k); });
          // True when part of the year is chosen. With 2 of 5 months the subtitle gains " · 2 of 5
          // months"; with 0 or 5 it is the year's total alone.
          const bool some = chosen > 0 && std::size_t(chosen) < keys.size();
          QString subtitle = counted(year.total);
          if (some)
            subtitle += QStringLiteral(" · %1 of %2 months").arg(counted(chosen)).arg(counted(qint64(keys.size())));
          const QString foldKey = QStringLiteral("year-%1").arg(year.year);
          // Decided only the first time a year is drawn: a partly chosen year starts open so its
          // months can be seen, one with none or all chosen starts folded. Later rebuilds find the
          // entry and keep the user's folding, even when the choice changes.
          if (!folded->count(foldKey)) (*folded)[foldKey] = !some;
          auto* yearRow = new QWidget;
          auto* line = new QHBoxLayout(yearRow);
          line->setContentsMargins(0, 0, 0, 0);
          // The year's switch is on as soon as one month is chosen. So switching off a partly
          // chosen year drops its chosen months, and switching it on again takes all of them.
          line->addWidget(sheet.switchRow(QString(), QString::number(year.year), subtitle, chosen > 0,
                                          [&sheet, keys](bool on) { sheet.setChosen(keys, on); }),
                          1);
          auto* fold = new IconButton((*folded)[foldKey] ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                                      (*folded)[foldKey] ? QStringLiteral("Show months") : QStringLiteral("Hide months"));
          fold->setObjectName(QStringLiteral("YearFold"));
          QObject::connect(fold, &QAbstractButton::clicked, &sheet, [&sheet, folded, foldKey] {
            (*folded)[foldKey] = !(*folded)[foldKey];
            // Queued because the fold button is part of the rows that rebuild() throws away; the
            // click is finished first.
            QMetaObject::invokeMethod(&sheet, [&sheet] { sheet.rebuild(); }, Qt::QueuedConnection);
          });
          line->addWidget(fold);
          column->addWidget(yearRow);
          if ((*folded)[foldKey]) continue;
          for (const auto& [month, count] : year.months) {
            // 2024 and month 3 give "202403", the same form as the year's keys, so the month's
            // switch and the year's switch act on the same members.
            const QString key = QString::number(year.year * 100 + month);
            column->addWidget(sheet.switchRow(QString(), english.standaloneMonthName(month), counted(count),
                                              sheet.holds(key), [&sheet, key](bool on) { sheet.setChosen({key}, on); },
                                              24));
          }
        }
      });
  return sheet;
}

ChoiceSheet* foldersSheet(const std::vector<CameraEntry>& entries, const std::vector<QString>& folders) {
  // Only the count is kept. The sheet has a single row whose count is all the entries given,
  // whether or not the folder is chosen.
  const long long total = qint64(entries.size());
  return new ChoiceSheet(QStringLiteral("Folders"), folders, [total](ChoiceSheet& sheet, QVBoxLayout* column) {
    const QString roll = CameraFilters::kRollFolder;
    sheet.setChoices({roll});
    column->addWidget(sheet.switchRow(QStringLiteral("photo_camera"), QStringLiteral("Taken in Kelvo"), counted(total),
                                      sheet.holds(roll), [&sheet, roll](bool on) { sheet.setChosen({roll}, on); }));
  });
}

QString placesNote(bool searchOn, std::optional<double> progress) {
  // The percentage shows only while search is off and there is progress to report: 0.426 reads
  // "43%". With search on, progress is ignored and the standing note gets a sentence in front.
  if (!searchOn && progress)
    return QStringLiteral("Reading where each was taken: %1%").arg(qint64(std::lround(*progress * 100)));
  const QString note = QStringLiteral(
      "Where each was taken, from the position the photo carries, named for the city, town or village it was taken "
      "in or nearest (or its position, when none is within 30 km). Worked out on this device; nothing is sent. "
      "Names: GeoNames, CC BY 4.0.");
  return searchOn ? QStringLiteral("Read as photo search indexes them: what is not indexed yet shows once it is. ") + note
                  : note;
}

ChoiceSheet* placesSheet(const std::vector<CameraEntry>& entries, const std::vector<QString>& places, bool searchOn,
                         MediaPlaces& mediaPlaces) {
  // The rows are built again whenever places change, so the builder keeps its own copy of the
  // entries and looks each one up afresh. The QPointer covers a place store destroyed before the
  // sheet: the rows then stay empty.
  QPointer<MediaPlaces> known(&mediaPlaces);
  auto* sheet = new ChoiceSheet(QStringLiteral("Places"), places, [entries, searchOn, known](ChoiceSheet& sheet,
                                                                                           QVBoxLayout* column) {
    if (!known) return;
    const std::optional<double> progress = known->progress();
    QLabel* note = plainLabel(placesNote(searchOn, progress));
    note->setObjectName(QStringLiteral("PlacesNote"));
    note->setWordWrap(true);
    styleLabel(note, themeOf().text.bodySmall, &ColorScheme::onSurfaceVariant);
    column->addWidget(note);
    if (!searchOn && progress) column->addWidget(new KelvoProgressBar(*progress));
    std::vector<CameraEntry> placed;
    std::map<QString, QString> placeOf;
    // An entry whose place is not known yet is left out and counted nowhere. An empty place text
    // is different: it is a known answer, and gets a row of its own with the "location_off" icon.
    for (const CameraEntry& entry : entries)
      if (const std::optional<QString> place = known->placeOf(entry.id())) {
        placed.push_back(entry);
        placeOf[entry.id()] = *place;
      }
    // The at() lookups cannot miss, since `placed` holds only entries whose id was just put in the
    // map.
    const std::vector<Group> groups = groupBy<CameraEntry>(
        placed, [&](const CameraEntry& e) { return placeOf.at(e.id()); },
        [&](const CameraEntry& e) { return Places::label(placeOf.at(e.id())); });
    ChoiceSheet::Keys choices;
    for (const Group& group : groups) {
      choices.push_back(group.key);
      const QString key = group.key;
      column->addWidget(sheet.switchRow(key.isEmpty() ? QStringLiteral("location_off") : QStringLiteral("place"),
                                        group.label, counted(group.count), sheet.holds(key),
                                        [&sheet, key](bool on) { sheet.setChosen({key}, on); }));
    }
    sheet.setChoices(choices);
  });
  // Connected before locate() is started below, so no change it reports is missed. Rebuilding
  // leaves the working set alone: rows may appear while the user is choosing without undoing a
  // choice.
  QObject::connect(&mediaPlaces, &MediaPlaces::changed, sheet, &ChoiceSheet::rebuild);
  // With search off the sheet starts the reading itself, without waiting for it; audio entries are
  // not asked for. With search on it only shows what is already known.
  if (!searchOn) {
    std::vector<std::pair<QString, QString>> items;
    for (const CameraEntry& entry : entries)
      if (entry.kind() != CameraKind::audio) items.emplace_back(entry.id(), entry.item().path());
    startLogged(mediaPlaces.locate(std::move(items)), "media places");
  }
  return sheet;
}

// ---- showing them -------------------------------------------------------------

QCoro::Task<std::optional<std::vector<int>>> pickMonths(const QWidget* context, std::vector<CameraEntry> entries,
                                                        std::vector<int> months) {
  auto shown = showChoiceSheet(context, [entries, months] { return monthsSheet(entries, months); });
  const std::optional<ChoiceSheet::Keys> keys = co_await std::move(shown);
  // Nothing is answered when the sheet was dismissed, which differs from an empty vector: that is
  // "Done" with no month chosen.
  if (!keys) co_return std::nullopt;
  std::vector<int> chosen;
  for (const QString& key : *keys) chosen.push_back(key.toInt());
  co_return chosen;
}

QCoro::Task<std::optional<std::vector<QString>>> pickFolders(const QWidget* context, std::vector<CameraEntry> entries,
                                                             std::vector<QString> folders) {
  auto shown = showChoiceSheet(context, [entries, folders] { return foldersSheet(entries, folders); });
  std::optional<ChoiceSheet::Keys> keys = co_await std::move(shown);
  co_return keys;
}

QCoro::Task<std::optional<std::vector<QString>>> pickPlaces(const QWidget* context, std::vector<CameraEntry> entries,
                                                            std::vector<QString> places, bool searchOn) {
  // Uses the process-wide place store, whereas placesSheet() takes whichever store it is given.
  auto shown = showChoiceSheet(context, [entries, places, searchOn] {
    return placesSheet(entries, places, searchOn, MediaPlaces::instance());
  });
  std::optional<ChoiceSheet::Keys> keys = co_await std::move(shown);
  co_return keys;
}

// Date, size, then name, each descending first, so the list opens with {date, false}, "Newest
// first", and ends with {name, true}, "A to Z".
std::vector<std::pair<std::pair<CameraSortBy, bool>, QString>> sortChoices() {
  const auto way = [](CameraSortBy by, bool ascending) {
    switch (by) {
      case CameraSortBy::date: return ascending ? QStringLiteral("Oldest first") : QStringLiteral("Newest first");
      case CameraSortBy::size: return ascending ? QStringLiteral("Smallest first") : QStringLiteral("Largest first");
      case CameraSortBy::name: return ascending ? QStringLiteral("A to Z") : QStringLiteral("Z to A");
    }
    return QString();
  };
  std::vector<std::pair<std::pair<CameraSortBy, bool>, QString>> choices;
  for (CameraSortBy by : {CameraSortBy::date, CameraSortBy::size, CameraSortBy::name})
    for (bool ascending : {false, true})
      choices.push_back({{by, ascending}, label(by) + QStringLiteral(": ") + way(by, ascending)});
  return choices;
}

QCoro::Task<std::optional<std::pair<CameraSortBy, bool>>> pickSort(const QWidget* context, CameraSortBy by,
                                                                   bool ascending) {
  using Choice = std::pair<CameraSortBy, bool>;
  const auto look = [](CameraSortBy member) -> std::pair<QString, QColor> {
    switch (member) {
      case CameraSortBy::date: return {QStringLiteral("calendar_today"), QColor(0xFF1E88E5)};
      case CameraSortBy::size: return {QStringLiteral("data_usage"), QColor(0xFFF4511E)};
      case CameraSortBy::name: return {QStringLiteral("sort_by_alpha"), QColor(0xFF5C6BC0)};
    }
    return {};
  };
  MenuSheetOptions<Choice> options;
  options.title = QStringLiteral("Sort");
  for (const auto& [choice, text] : sortChoices()) {
    KelvoMenuItem<Choice> item{.value = choice, .label = text, .icon = look(choice.first).first,
                               .colour = look(choice.first).second};
    // Both the field and the direction have to match, so just one of the six rows carries the
    // check mark. `trailing` is a function that makes the label when called, not a widget made
    // here.
    if (choice == Choice{by, ascending}) {
      item.trailing = [] {
        QLabel* check = plainLabel(QStringLiteral("check"));
        check->setObjectName(QStringLiteral("SortCheck"));
        styleLabel(check, themeOf().text.bodyLarge, &ColorScheme::primary);
        check->setFont(iconFont(24));
        return check;
      };
    }
    options.items.push_back(std::move(item));
  }
  auto picking = showKelvoMenuSheet<Choice>(context, std::move(options));
  std::optional<Choice> picked = co_await std::move(picking);
  co_return picked;
}

}  // namespace kelvo
