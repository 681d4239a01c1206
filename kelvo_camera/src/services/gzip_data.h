// gzip decoding with a cap on the output, for data from outside.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace kelvo {

// Decodes gzip data: one member, or several one after another. Throws
// std::runtime_error saying why when the data is not gzip, is cut short or
// would decode to more than `limit` bytes (decoding stops there).
QByteArray gunzip(const QByteArray& data, std::int64_t limit);

}  // namespace kelvo
