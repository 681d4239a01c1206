// The bevelled card family: KelvoBevel (a card with a soft gradient rim),
// KelvoBadge (a glowing round badge with a gradient glyph), KelvoFoldArrow
// (a round arrow that turns while open) and KelvoPanel, the fold card's
// look: a bevel holding a tap header and a body that opens and closes.
#pragma once

#include "paint/cached_drop_shadow.h"
#include "text/elided_label.h"

#include "controls/control.h"

#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace kelvo {

class KelvoBevel final : public KitControl {
  Q_OBJECT
 public:
  explicit KelvoBevel(QWidget* child, double radius = 16, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  double radius() const { return radius_; }

  // The shadow's alpha and the inner box's top sheen for a theme.
  static double shadowAlpha(bool dark) { return dark ? 0.5 : 0.12; }
  static double sheenAlpha(bool dark) { return dark ? 0.06 : 0.75; }
  // The rim's alpha over what lies below the card.
  static constexpr double kRimAlpha = 0.24;
  // Paints the card's alpha at `box` in black: what its shadow falls from.
  static void paintOutline(QPainter& painter, const QRectF& box, double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyShadow();
  QWidget* child_;
  double radius_;
};

class KelvoBadge final : public KitControl {
  Q_OBJECT
 public:
  KelvoBadge(QString icon, double size = 38, QWidget* parent = nullptr);
  // The small error dot at the badge's corner.
  void setDot(bool dot);
  bool dot() const { return dot_; }
  QSize sizeHint() const override;

  // The ring's alpha and the glow's colour.
  static constexpr double kRimAlpha = 0.85;
  static QColor glowColour();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString outlineKey() const;
  CachedDropShadow::Outline outline() const;

  double size_;
  bool dot_ = false;
};

class KelvoFoldArrow final : public KitControl {
  Q_OBJECT
 public:
  explicit KelvoFoldArrow(bool open, double size = 34, QWidget* parent = nullptr);
  // A new state turns the arrow over 200 ms.
  void setOpen(bool open);
  bool open() const { return open_; }
  // 0 while closed, 0.5 (half a turn) while open; between while turning.
  double turns() const { return turns_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool open_;
  double size_;
  double turns_;
  QVariantAnimation animation_;
};

class KelvoPanel final : public KitControl {
  Q_OBJECT
 public:
  struct Params {
    QString icon;
    QString title;
    QWidget* child = nullptr;
    bool open = false;
    std::optional<QString> summary;
    bool attention = false;
    std::function<void()> onToggle;
  };

  explicit KelvoPanel(Params params, QWidget* parent = nullptr);

  // Rebuilds with new open, summary and attention values (the body's
  // height animates over 200 ms).
  void setOpen(bool open);
  void setSummary(std::optional<QString> summary);
  void setAttention(bool attention);
  void setOnToggle(std::function<void()> onToggle);

  bool open() const { return params_.open; }
  // The header tap area, the badge, the summary line (null when hidden) and
  // the body's holder.
  TapArea* header() const { return header_; }
  KelvoBadge* badge() const { return badge_; }
  KelvoFoldArrow* arrow() const { return arrow_; }
  QLabel* titleLabel() const { return title_; }
  QWidget* summaryLine() const;
  // The summary as shown: the error row's label under attention, else the
  // one-line label cut with an ellipsis.
  QString summaryText() const;
  QWidget* body() const { return body_; }

  // Whether the summary line shows for these values.
  static bool showsSummary(const std::optional<QString>& summary, bool open, bool attention);

 private:
  void refresh();
  void animateBody();

  Params params_;
  KelvoBevel* bevel_;
  TapArea* header_;
  KelvoBadge* badge_;
  KelvoFoldArrow* arrow_;
  QLabel* title_;
  QWidget* summaryRow_;
  QLabel* errorGlyph_;
  QLabel* summary_;
  ElidedLabel* plainSummary_;
  QWidget* body_;
  QVariantAnimation heightAnimation_;
};

}  // namespace kelvo
