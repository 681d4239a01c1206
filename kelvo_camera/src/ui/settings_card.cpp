/*
 * Stacks the given rows without gaps in one body, puts that in a fold card and wraps the card in a
 * frame that supplies the margin.
 */
#include "ui/settings_card.h"

#include "cards/fold_card.h"

#include <QVBoxLayout>

namespace kelvo {

QWidget* cameraSettingsCard(const std::vector<QWidget*>& rows, const QString& icon, const QString& id,
                            const QString& summary, const QString& title, KelvoFoldCard** card) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QWidget* row : rows) column->addWidget(row);

  // The frame has no parent: the caller must place it or delete it.
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(12, 8, 12, 4);
  auto* fold = new KelvoFoldCard(
      {.id = id, .icon = icon, .title = title, .summary = summary, .child = body, .attention = false, .open = {}});
  layout->addWidget(fold);
  if (card) *card = fold;
  return frame;
}

}  // namespace kelvo
