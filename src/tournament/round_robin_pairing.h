// The round robin table by the circle method: participant N - 1 stays fixed while the
// others turn around it. An odd field gets a phantom participant N - 1, whose partner
// has the round off. Every repetition of the table after the first reverses colours.
#pragma once

#include <cstdint>
#include <span>

namespace zh {

struct PairingPair {
  uint16_t white = 0;
  uint16_t black = 0;

  constexpr bool operator==(const PairingPair&) const = default;
};

class RoundRobinPairing {
 public:
  // n participants; N is n rounded up to the next even number.
  constexpr explicit RoundRobinPairing(int n) : n_(static_cast<uint16_t>(n % 2 != 0 ? n + 1 : n)) {}

  constexpr int Size() const { return n_; }
  constexpr int RoundsPerCycle() const { return n_ > 1 ? n_ - 1 : 0; }

  // The partner of participant k in round r (counted from 0).
  constexpr int Opponent(int r, int k) const {
    const int n = n_;
    const int e = n - 1;
    if (e <= 0) return k;
    const int m = r % e;
    if (k == n - 1) return (m % 2 != 0 ? n / 2 : 0) + m / 2;
    const int x = (m - k + n - 1) % e;
    return x == k ? n - 1 : x;
  }

  // The N / 2 pairs of round a in board order; nothing for N <= 1. `pairs` holds at
  // least N / 2 entries.
  constexpr void Pairings(int a, std::span<PairingPair> pairs) const {
    const int n = n_;
    if (n <= 1 || pairs.size() < static_cast<size_t>(n / 2)) return;
    const int d = a % (n - 1);
    if (d % 2 != 0) {
      int p = (n + d) / 2;
      for (int i = 0; i < n / 2; ++i, --p)
        pairs[static_cast<size_t>(i)] = {static_cast<uint16_t>(Opponent(d, p)), static_cast<uint16_t>(p)};
    } else {
      int p = d / 2;
      for (int i = 0; i < n / 2; ++i, ++p)
        pairs[static_cast<size_t>(i)] = {static_cast<uint16_t>(p), static_cast<uint16_t>(Opponent(d, p))};
    }
    if ((a / (n - 1)) % 2 != 0)
      for (int i = 0; i < n / 2; ++i) {
        PairingPair& pair = pairs[static_cast<size_t>(i)];
        const uint16_t white = pair.white;
        pair.white = pair.black;
        pair.black = white;
      }
  }

 private:
  uint16_t n_;
};

}  // namespace zh
