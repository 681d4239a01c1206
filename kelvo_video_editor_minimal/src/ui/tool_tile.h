// A tool of the editor's panel: an outlined button at least 64 high with
// its symbol over a centred label of at most two lines. A row shares its
// width equally among its tools with 8 between them, all as high as the
// tallest.
#pragma once

#include <QAbstractButton>
#include <QHBoxLayout>

#include <vector>

namespace kelvo {

class ToolTile final : public QAbstractButton {
  Q_OBJECT
 public:
  ToolTile(QString glyph, QString label, QWidget* parent = nullptr);
  void setLook(QString glyph, QString label);
  QString glyph() const { return glyph_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString glyph_;
};

// A row of tiles with equal widths and 8 between them.
QHBoxLayout* toolRow(const std::vector<ToolTile*>& tiles);

}  // namespace kelvo
