// Upper-casing the first letter of a UTF-8 text, independent of the locale.
#pragma once

#include <string>
#include <string_view>

namespace zh {

// The first letter of `text` upper-cased: ASCII, Latin-1 Supplement and Latin
// Extended-A letters are mapped; other letters stay as they are. Marks such as
// '¿' and '¡', digits and punctuation before the first letter are skipped; a text
// without a letter comes back unchanged.
std::string CapitalizeFirstLetter(std::string text);

// Whether `text` begins with the name of a square or of a pawn move: a file letter
// and a rank ("e4", "e4xf3", "e2-e4") or a file letter taking on a square ("exf3").
// Such a name keeps its small letter wherever it stands.
bool StartsWithSquareName(std::string_view text);

// The first letter of a sentence upper-cased, unless the sentence begins with a
// square's or a pawn move's name (marks and punctuation before it are skipped).
std::string CapitalizeSentence(std::string text);

}  // namespace zh
