// A trash bin's "index.json" as loading, peeking and mending read it, in a
// bin that also holds stamped items no entry may list. "@BIN@" in the input
// stands for the bin's path, so that entries can name its items. A mended
// index, once written back, must read whole and give the same entries.
#include "fuzz_support.h"

#include "trash_index.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvo::fuzz::removeAll(QStringLiteral("trash"));
  const QString bin = kelvo::fuzz::folder() + QStringLiteral("/trash/bin");
  QByteArray index = kelvo::fuzz::bytesOf(data, size);
  index.replace("@BIN@", bin.toUtf8());
  kelvo::fuzz::writeFile(QStringLiteral("trash/bin/index.json"), index);
  kelvo::fuzz::writeFile(QStringLiteral("trash/bin/1700000000000000_a.jpg"), "a");
  kelvo::fuzz::writeFile(QStringLiteral("trash/bin/1700000000000001_b/inside.txt"), "b");
  kelvo::fuzz::writeFile(QStringLiteral("trash/bin/1700000000000002_c.jpg.part"), "c");

  const kelvo::IndexRead read = kelvo::readIndex(bin);
  (void)kelvo::unlistedItems(bin, read.entries);
  const std::vector<kelvo::TrashEntry> peeked = kelvo::peekBin(bin);
  std::vector<kelvo::TrashEntry> loaded;
  try {
    loaded = kelvo::loadBin(bin, 1, kelvo::writeIndexFileAtomic);
  } catch (const std::exception&) {
    return 0;
  }
  if (loaded != peeked) std::abort();
  const kelvo::IndexRead mended = kelvo::readIndex(bin);
  if (mended.state == kelvo::IndexRead::State::damaged || mended.entries != loaded) std::abort();
  return 0;
}
