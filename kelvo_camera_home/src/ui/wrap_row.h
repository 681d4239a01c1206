// Children laid out in centred rows that wrap, `gap` apart both ways. Its
// height follows its width as it is resized (no height-for-width query, so
// a long column of them lays out in one pass).
#pragma once

#include <QWidget>

#include <vector>

namespace kelvo {

class WrapRow final : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int gap, QWidget* parent = nullptr);
  void add(QWidget* child);
  const std::vector<QWidget*>& children() const { return children_; }

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Each child's size hint, asked once for a layout.
  std::vector<QSize> hints() const;
  // Lays the children, of those sizes, out for `width`; answers the height used.
  int place(int width, const std::vector<QSize>& sizes, bool move) const;
  int gap_;
  std::vector<QWidget*> children_;
  int oneRowHeight_ = 0;  // the highest child's height, as each was added
};

}  // namespace kelvo
