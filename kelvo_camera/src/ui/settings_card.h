// The frame of the camera settings screen's own cards: a fold card with
// the card's id, icon, title and one-line summary (its open state
// remembered, closed the first time) whose body is the rows stacked
// full-width, with a margin of 12 left and right, 8 above and 4 below.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace kelvo {

class KelvoFoldCard;

// The card inside its margin; `card`, when given, receives the fold card.
QWidget* cameraSettingsCard(const std::vector<QWidget*>& rows, const QString& icon, const QString& id,
                            const QString& summary, const QString& title, KelvoFoldCard** card = nullptr);

}  // namespace kelvo
