// What a target format could not hold of the games copied into it.
#pragma once

#include <cstdint>

namespace zh {

// Kinds of a game's data that a format cannot hold, as bits; a copy's last word names
// those that occurred.
enum FormatLoss : uint32_t {
  kLostSite = 1,        // the tournament's place
  kLostMonthDay = 2,    // month and day of the date (the year stays)
  kLostTexts = 4,       // names, event or annotator texts beyond the record's texts
  kLostSymbols = 8,     // move, position or prefix symbols without an old code
  kLostRange = 16,      // a year or rating outside the record's range
  kLostClock = 32,      // a set-up start's half-move clock (a set keeps up to 127)
  kLostTags = 64,       // PGN tags outside the header's fields (named by the copy)
  kLostEventSite = 128,     // an Event or Site longer than the tournament's fields (counted)
  kLostCharacters = 256,    // characters outside the stored code page, stored as '?' (counted)
  kLostLeadingText = 512,   // the text before a PGN file's first game
  kLostReadTags = 1024,     // PGN tags that the reader did not keep (named by the copy)
};

}  // namespace zh
