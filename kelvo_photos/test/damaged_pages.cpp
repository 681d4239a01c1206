/*
 * Finds the pages of named trees through SQLite's dbstat table, then overwrites them through plain
 * file access, behind SQLite's back. A separate helper alters the file header so that open
 * connections notice a change.
 */
#include "damaged_pages.h"

#include "services/sqlite_db.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace kelvo::testing {

int overwritePagesOf(const QString& path, const QStringList& trees, const char* pageType, bool firstOnly) {
  std::vector<std::int64_t> pages;
  std::int64_t pageSize = 0;
  {
    // This scope closes the database before the file is written directly.
    SqliteDb db(path);
    pageSize = db.integer("PRAGMA page_size").value_or(0);
    SqliteStatement find(db.handle(),
                         "SELECT pageno FROM dbstat WHERE name = ?1 AND (?2 = '' OR pagetype = ?2) ORDER BY pageno");
    for (const QString& tree : trees) {
      find.reset();
      find.bind(1, tree).bind(2, QString::fromLatin1(pageType ? pageType : ""));
      while (find.step()) pages.push_back(find.integer(0));
    }
  }
  // Pages were gathered tree by tree; sorting makes the first one the lowest of them all.
  std::sort(pages.begin(), pages.end());
  if (firstOnly && pages.size() > 1) pages.resize(1);
  QFile file(path);
  if (pageSize <= 0 || !file.open(QIODevice::ReadWrite)) return 0;
  // 0x5a is no page kind SQLite knows.
  const QByteArray garbage(static_cast<qsizetype>(pageSize), '\x5a');
  for (const std::int64_t page : pages) {
    file.seek((page - 1) * pageSize);
    file.write(garbage);
  }
  file.close();
  return static_cast<int>(pages.size());
}

void markChanged(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || !file.seek(24)) return;
  QByteArray counter = file.read(4);
  if (counter.size() != 4) return;
  // The counter is big-endian, so this is its lowest byte. 255 wraps to 0 without a carry, which
  // still changes the value.
  counter[3] = static_cast<char>(counter[3] + 1);
  file.seek(24);
  file.write(counter);
}

}  // namespace kelvo::testing
