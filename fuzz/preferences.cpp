// The preferences store's load: any "preferences.json" gives a store whose
// every key reads as each type without fault.
#include "fuzz_support.h"

#include "preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = kelvo::fuzz::writeFile(QStringLiteral("preferences.json"), kelvo::fuzz::bytesOf(data, size));
  const kelvo::Preferences store(path);
  for (const QString& key : store.keys()) {
    (void)store.containsKey(key);
    (void)store.getBool(key);
    (void)store.getInt(key);
    (void)store.getDouble(key);
    (void)store.getString(key);
    (void)store.getStringList(key);
  }
  return 0;
}
