// The cards of the camera roll's items, newest first, made a page at a
// time: the first page at once, the next when the scroll area comes near
// the end of what is made. A change of the roll keeps the cards of items
// that did not change and keeps at least as many made as before.
#pragma once

#include "services/camera_roll.h"

#include <QWidget>

#include <map>

class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class TakenCard;
class TakenItems;

class TakenList final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPage = 12;
  static constexpr int kStep = 4;

  TakenList(TakenItems& taken, QScrollArea* scroller, QWidget* parent = nullptr);

  // The cards made, in order.
  std::vector<TakenCard*> cards() const;
  // Makes the next page of cards when the scroll area is near the end.
  void growIfNear();

 private:
  void rebuild();
  void makeUpTo(std::size_t count);

  TakenItems& taken_;
  QScrollArea* scroller_;
  QVBoxLayout* column_;
  CameraRoll::Items items_;
  std::vector<TakenCard*> cards_;
  QWidget* empty_;
  bool growing_ = false;
};

}  // namespace kelvo
