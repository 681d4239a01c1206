// A plain app bar for the media pages: Back at the left, then the title (or
// a title widget), in the given colours. It stands in for the kit's app bar
// until the media pages switch to it.
#pragma once

#include <QColor>
#include <QVBoxLayout>
#include <QString>
#include <QWidget>

namespace kelvo {

class MediaAppBar final : public QWidget {
  Q_OBJECT

 public:
  // `titleWidget` (may be null) is shown in place of the title text; the
  // title stays the bar's accessible name.
  MediaAppBar(const QString& title, QWidget* titleWidget, const QColor& background, const QColor& foreground,
              QWidget* parent = nullptr);

  static constexpr int kHeight = 56;
};

// Makes `page` a black page and gives it a column without margins.
QVBoxLayout* blackPageColumn(QWidget* page);

}  // namespace kelvo
