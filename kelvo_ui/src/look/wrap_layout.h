// A row of widgets that wraps onto further runs when the width runs out.
// A hidden widget takes no room; as with every layout, the row lays out
// again whenever one of its widgets shows or hides, so none lies over
// another.
#pragma once

#include <QLayout>

#include <vector>

namespace kelvo {

class WrapLayout final : public QLayout {
 public:
  WrapLayout(QWidget* parent, int spacing, int runSpacing);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  std::vector<QLayoutItem*> items_;
  int spacing_;
  int runSpacing_;
};

}  // namespace kelvo
