// The "Saved searches" sheet's content: one row per saved search (its name,
// its summary and a delete button), closing the sheet with the search
// tapped. A deleted search leaves the list once `keep` has stored the list
// that remains (it answers whether it did); one that could not be stored
// stays.
#pragma once

#include "json_files.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelvo {

class KelvoMenuSheet;

class SavedSearchesSheet final : public QWidget {
  Q_OBJECT
 public:
  using Keep = std::function<QCoro::Task<bool>(std::vector<Json> left)>;

  SavedSearchesSheet(std::vector<Json> saved, Keep keep, QWidget* parent = nullptr);

  const std::vector<Json>& saved() const { return saved_; }
  KelvoMenuSheet* menu() const { return menu_; }
  QLabel* noneLeft() const { return noneLeft_; }
  // Takes the search at `index` out of the list once the list without it is
  // stored; does nothing while an earlier deletion is being stored.
  void remove(std::size_t index);
  bool storing() const { return storing_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void build();
  QCoro::Task<void> keepLeft(std::vector<Json> left);

  std::vector<Json> saved_;
  Keep keep_;
  bool storing_ = false;
  QVBoxLayout* column_ = nullptr;
  KelvoMenuSheet* menu_ = nullptr;
  QLabel* noneLeft_ = nullptr;
};

}  // namespace kelvo
