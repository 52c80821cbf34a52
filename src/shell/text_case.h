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

// Whether `text` opens with the name of a square or of a pawn move: a file letter
// and a rank ("e4", "e4xf3", "e2-e4") or a file letter taking on a square ("exf3").
// Such a name keeps its small letter wherever it stands.
bool StartsWithSquareName(std::string_view text);

// The start of a sentence: its first character upper-cased when that character is a
// letter and the text does not open with a square's or a pawn move's name; any other
// text (a mark, a digit, a bracket first) comes back unchanged.
std::string CapitalizeSentenceStart(std::string text);

}  // namespace zh
