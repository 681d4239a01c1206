// The rotate and mirror question: a dialog with a row of cards, each the
// live video in the card's shape with its label under it, and a button
// for no rotation or no mirror. Answers the chosen (mirror, quarter
// turns); the button answers (none, 0); dismissing answers nothing.
#pragma once

#include "services/video_edit_state.h"

#include "kelvo/video_player/video_player_service.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace kelvo {

struct ShapeChoice {
  Mirror mirror = Mirror::none;
  int turns = 0;
  friend bool operator==(const ShapeChoice&, const ShapeChoice&) = default;
};

struct ShapeCard {
  QString label;
  ShapeChoice shape;
};

// The view shape of a mirror and quarter turns.
VideoViewShape viewShapeOf(Mirror mirror, int turns, const std::optional<CropRect>& crop = std::nullopt);

// The cards of the rotate question (each with `mirror`) and of the mirror
// question (each with `turns`).
std::vector<ShapeCard> turnCards(Mirror mirror);
std::vector<ShapeCard> mirrorCards(int turns);

QCoro::Task<std::optional<ShapeChoice>> askShape(const QWidget* context, VideoPlayer* player, QString title,
                                                 std::vector<ShapeCard> cards, QString noneLabel);

// The dialog's content (shown by askShape).
class ShapeCards final : public QWidget {
  Q_OBJECT
 public:
  ShapeCards(VideoPlayer* player, std::vector<ShapeCard> cards, QString noneLabel, QWidget* parent = nullptr);
  const std::vector<QWidget*>& cards() const { return cards_; }
  QWidget* noneButton() const { return none_; }
  QSize sizeHint() const override;

 private:
  std::vector<QWidget*> cards_;
  QWidget* none_ = nullptr;
};

}  // namespace kelvo
