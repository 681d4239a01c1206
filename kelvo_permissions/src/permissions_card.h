// The settings card that says where the application's access to the
// camera, the microphone and the rest is turned on and off. Where the
// platform has no settings page for the application (the desktop) the card
// is an empty view of no size; elsewhere it is a fold card with a short
// text and an "Open Settings" button.
#pragma once

#include "kelvo_permissions.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace kelvo {

class KelvoPermissionsCard final : public QWidget {
  Q_OBJECT
 public:
  KelvoPermissionsCard(QString id, std::vector<KelvoPermission> permissions, QMargins margin = {},
                       QWidget* parent = nullptr);

  const QString& id() const { return id_; }
  const std::vector<KelvoPermission>& permissions() const { return permissions_; }
  // Whether the card shows anything.
  bool shown() const { return shown_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  void build(QMargins margin);
  // Runs an opening action; says so with a banner when it did not open.
  void open(std::function<QCoro::Task<bool>()> action);

  QString id_;
  std::vector<KelvoPermission> permissions_;
  bool shown_ = false;
};

}  // namespace kelvo
