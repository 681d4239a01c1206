// The device recogniser's reply segments (the channel hands them over as
// variants; here they come from JSON text) grouped into spans for pieces
// of several lengths: every span lies within its piece, starts no later
// than it ends, and a segment of another type is the one failure.
#include "fuzz_support.h"

#include "device_transcriber.h"

#include <QJsonDocument>
#include <QVariant>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  const QJsonDocument document = QJsonDocument::fromJson(kelvo::fuzz::bytesOf(data, size));
  const QVariant reply = document.toVariant();
  if (reply.typeId() != QMetaType::QVariantList) return 0;
  const QVariantList segments = reply.toList();
  for (const kelvo::DeviceTranscriber::Duration length : {kelvo::DeviceTranscriber::Duration(0), 1000us, 30'000'000us,
                                                          kelvo::DeviceTranscriber::Duration(3'600'000'000'000)}) {
    try {
      for (const kelvo::TimedWords& span : kelvo::DeviceTranscriber::parts(segments, length)) {
        if (span.start().count() < 0 || span.start() > span.end() || span.end() > length) std::abort();
      }
    } catch (const std::invalid_argument&) {
    }
  }
  return 0;
}
