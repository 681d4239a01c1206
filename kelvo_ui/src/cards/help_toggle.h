// The help toggle of the kit's settings rows: the help glyph, filled while
// the help text is open and outlined while closed, with the tooltips "Hide
// what this is" and "What is this?"; and the help text under the row,
// indented 36 on the left and 12 on the right.
#pragma once

#include "icon_button.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace kelvo {

class HelpToggle final : public IconButton {
  Q_OBJECT
 public:
  explicit HelpToggle(QWidget* parent = nullptr);
  void setOpen(bool open);
  bool open() const { return open_; }

  static QString glyphFor(bool open) { return open ? QStringLiteral("help") : QStringLiteral("help_outline"); }
  static QString tooltipFor(bool open) {
    return open ? QStringLiteral("Hide what this is") : QStringLiteral("What is this?");
  }

 private:
  bool open_ = false;
};

// The help text block: the text in the body-medium style and on-surface-
// variant colour, with the row's indentation.
class HelpText final : public QWidget {
  Q_OBJECT
 public:
  explicit HelpText(const QString& text, QWidget* parent = nullptr);
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

// A row that is a touch target while it has a callback, whose children
// (buttons, switches) keep their own enabled state: a tap that its children
// do not take calls the callback.
class TouchRow final : public QWidget {
  Q_OBJECT
 public:
  explicit TouchRow(QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  bool hasCallback() const { return static_cast<bool>(onTap_); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool pressed_ = false;
};

// The title-over-words column of a settings row.
QWidget* settingsTitleColumn(QLabel* title, QLabel* words);

}  // namespace kelvo
