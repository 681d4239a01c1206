// Work cut into pieces that this thread and a few threads of a pool take
// in turn, each piece by whoever is free. A helper that starts late finds
// nothing left and goes, so the caller never waits for a thread that has
// not begun; it returns once every piece is done, and throws the first
// exception a piece threw, on whichever thread.
#pragma once

#include <cstddef>
#include <functional>

class QThreadPool;

namespace kelvo {

// Runs work(piece, part) for every piece below `pieces`: part 0 on this
// thread, parts 1 to `helpers` on threads of `pool`. One part runs its
// pieces one after another, so what a part owns needs no lock.
void runPieces(QThreadPool& pool, std::size_t helpers, std::size_t pieces,
               const std::function<void(std::size_t piece, std::size_t part)>& work);

}  // namespace kelvo
