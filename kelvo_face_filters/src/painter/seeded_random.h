// A small deterministic generator for the painters' fixed spot tables: the
// same seed gives the same doubles on every platform and library version
// (the standard distributions do not promise that).
#pragma once

#include <cstdint>

namespace kelvo::facepaint {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  // A uniform double in [0, 1).
  double next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  std::uint64_t state_;
};

}  // namespace kelvo::facepaint
