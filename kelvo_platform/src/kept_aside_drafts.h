// The one record of stored drafts kept aside and not yet told, whoever kept
// them aside: the drafts store as it reads one, the start's clean-up, a
// rename's move. Each copy is told once, by the next screen that can tell
// it (draft_notice.h), which drains the record.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kelvo {

class KeptAsideDrafts : public QObject {
  Q_OBJECT
 public:
  static KeptAsideDrafts& instance();

  // Notes the copy a draft was kept aside as. Any thread.
  void add(const QString& copy);
  // The copies not yet told, oldest first; each is answered once.
  QStringList take();

 signals:
  // A copy was added (delivered on each receiver's own thread).
  void added();

 private:
  KeptAsideDrafts() = default;

  QMutex mutex_;
  QStringList untold_;
};

}  // namespace kelvo
