// A damaged photo index database ("photo_search/index.db"): opening it and
// every read of the search either works or throws SqliteError.
#include "fuzz_support.h"

#include "services/photo_search/photo_index_store.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvo::fuzz::removeAll(QStringLiteral("photo_search"));
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("photo_search/index.db"), kelvo::fuzz::bytesOf(data, size));
  const auto all = [](const QString&) { return true; };
  try {
    std::unique_ptr<kelvo::PhotoIndexStore> store = kelvo::PhotoIndexStore::open(path);
    (void)store->counts(all);
    (void)store->pending(8, all);
    (void)store->placeless(8, all);
    (void)store->places();
    (void)store->bytes();
    store->merge(QStringLiteral("/p"), 2, {});
    store->close();
  } catch (const kelvo::SqliteError&) {
  }
  return 0;
}
