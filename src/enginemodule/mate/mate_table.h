// The mate searches' transposition table: proven answers by position and question,
// in one block of the size the program asked for. Every answer is exact, so a hit
// never changes a result, it only saves the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zh::mate {

// The question an entry answers for the side to move of its position.
enum class Question : uint8_t {
  kMates = 1,     // it mates within k moves
  kSelfmates = 2, // it forces the other side to mate it within k moves
  kHelpmated = 3, // both sides together mate it within k moves
};

class MateTable {
 public:
  // Takes `bytes` (at least one entry); false when the memory is not there.
  bool Allocate(size_t bytes);
  void Free();
  void Clear();
  bool allocated() const { return entries_ != nullptr; }

  // The known answer for k moves: 1 yes, 0 no, -1 unknown.
  int Probe(uint64_t key, Question question, int k) const;
  void Store(uint64_t key, Question question, int k, bool yes);

 private:
  struct Entry {
    uint64_t key = 0;
    uint8_t question = 0;
    uint8_t yes_within = 0;  // the answer is yes from this many moves on (0 unknown)
    uint8_t no_upto = 0;     // the answer is no up to this many moves
    uint8_t unused[5] = {};
  };
  static_assert(sizeof(Entry) == 16);

  Entry* Slot(uint64_t key) const { return &entries_[(key * 0x9E3779B97F4A7C15ull >> 20) % count_]; }

  std::unique_ptr<Entry[]> entries_;
  size_t count_ = 0;
};

}  // namespace zh::mate
