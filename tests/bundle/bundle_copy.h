// A copy of the built bundle in a temporary folder, whose data/app.so a
// test may replace or remove.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kelvo::testing {

class BundleCopy {
 public:
  // A copy of the built bundle, or of the bundle folder `source`.
  explicit BundleCopy(const QString& source = QStringLiteral(KELVO_BUNDLE_DIR));
  QString program() const;
  QString appLibrary() const;
  void replaceApp(const QString& library);
  void writeApp(const QByteArray& bytes);
  void removeApp();

 private:
  QTemporaryDir dir_;
};

}  // namespace kelvo::testing
