// The "Saved searches" sheet's content: one row per saved search (its name,
// its summary and a delete button), closing the sheet with the search
// tapped. A deleted search leaves the list at once; `kept` hears the list
// that remains.
#pragma once

#include "json_files.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelvo {

class KelvoMenuSheet;

class SavedSearchesSheet final : public QWidget {
  Q_OBJECT
 public:
  SavedSearchesSheet(std::vector<Json> saved, std::function<void(const std::vector<Json>&)> kept,
                     QWidget* parent = nullptr);

  const std::vector<Json>& saved() const { return saved_; }
  KelvoMenuSheet* menu() const { return menu_; }
  QLabel* noneLeft() const { return noneLeft_; }
  // Takes the search at `index` out of the list.
  void remove(std::size_t index);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void build();

  std::vector<Json> saved_;
  std::function<void(const std::vector<Json>&)> kept_;
  QVBoxLayout* column_ = nullptr;
  KelvoMenuSheet* menu_ = nullptr;
  QLabel* noneLeft_ = nullptr;
};

}  // namespace kelvo
