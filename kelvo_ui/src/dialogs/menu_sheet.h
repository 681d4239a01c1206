// A titled list of large rows in a bottom sheet; answers the value of the
// row tapped, or nothing when the sheet is closed without a choice.
//
//   auto picking = showKelvoMenuSheet<Sort>(this, {
//       .items = {{.value = Sort::Date, .label = "By date", .icon = "event"},
//                 {.value = Sort::Name, .label = "By name", .icon = "sort_by_alpha"}},
//       .title = "Sort"});
//   std::optional<Sort> sort = co_await std::move(picking);
#pragma once

#include "dialogs/sheets.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo {

// One row. `leading` and `trailing` are made when the row is built.
template <class T>
struct KelvoMenuItem {
  T value;
  QString label;
  QString icon;                          // a glyph in a 40 tinted circle; empty: an empty circle
  QColor colour;                         // the circle's tint; invalid: the primary colour
  std::function<QWidget*()> leading;     // shown instead of the circle
  QString subtitle;                      // a second, smaller line; empty: none
  std::function<QWidget*()> trailing;    // shown at the end of the row
  bool destructive = false;              // circle and label in the error colour
  bool enabled = true;                   // false: no taps, drawn at opacity 0.45
};

// A row as the sheet keeps it, whatever the value's type.
struct MenuRow {
  std::any value;
  QString label;
  QString icon;
  QColor colour;
  std::function<QWidget*()> leading;
  QString subtitle;
  std::function<QWidget*()> trailing;
  bool destructive = false;
  bool enabled = true;
};

class KelvoMenuSheet final : public QWidget {
  Q_OBJECT
 public:
  KelvoMenuSheet(std::vector<MenuRow> rows, QString title, QWidget* parent = nullptr);
  template <class T>
  KelvoMenuSheet(const std::vector<KelvoMenuItem<T>>& items, QString title, QWidget* parent = nullptr)
      : KelvoMenuSheet(rowsOf(items), std::move(title), parent) {}

  template <class T>
  static std::vector<MenuRow> rowsOf(const std::vector<KelvoMenuItem<T>>& items) {
    std::vector<MenuRow> rows;
    rows.reserve(items.size());
    for (const KelvoMenuItem<T>& item : items) {
      rows.push_back(MenuRow{std::any(item.value), item.label, item.icon, item.colour, item.leading, item.subtitle,
                             item.trailing, item.destructive, item.enabled});
    }
    return rows;
  }

  // The rows' tappable tiles, in order.
  const std::vector<QAbstractButton*>& tiles() const { return tiles_; }
  QWidget* titleLabel() const { return title_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  QWidget* scroll_ = nullptr;
  QWidget* title_ = nullptr;
  std::vector<QAbstractButton*> tiles_;
};

template <class T>
struct MenuSheetOptions {
  std::function<QWidget*()> builder;  // makes the sheet's content itself
  std::vector<KelvoMenuItem<T>> items;
  QString title;
};

template <class T>
QCoro::Task<std::optional<T>> showKelvoMenuSheet(const QWidget* context, MenuSheetOptions<T> options) {
  std::function<QWidget*()> builder = options.builder;
  if (!builder) {
    builder = [rows = KelvoMenuSheet::rowsOf(options.items), title = options.title] {
      return new KelvoMenuSheet(rows, title);
    };
  }
  auto shown = kelvoSheet<T>(context, std::move(builder), true);
  std::optional<T> answer = co_await std::move(shown);
  co_return answer;
}

}  // namespace kelvo
