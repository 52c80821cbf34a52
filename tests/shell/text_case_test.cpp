#include "shell/text_case.h"

#include <gtest/gtest.h>

namespace zh {
namespace {

TEST(CapitalizeFirstLetter, UnicodeAwareAndLocaleIndependent) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"¿qué?", "¿Qué?"},
      {"¡olé!", "¡Olé!"},
      {"élan", "Élan"},
      {"ñandú", "Ñandú"},
      {"ÿ", "Ÿ"},
      {"ščinski", "Ščinski"},
      {"łódź", "Łódź"},
      {"ıi", "Ii"},
      {"12 games", "12 Games"},
      {"1234", "1234"},
      {"", ""},
      {"Already", "Already"},
      {"ßtraße", "ßtraße"},
      {"«über»", "«Über»"},
      {"\xff\xfe" "abc", "\xff\xfe" "Abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitalizeFirstLetter(c.in), c.out) << c.in;
}

// A sentence's first character is upper-cased when it is a letter that does not open
// a square's or a pawn move's name; a mark or bracket first leaves the text alone.
TEST(CapitalizeSentenceStart, KeepsSquaresPawnMovesAndMarks) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"the d-file is open", "The d-file is open"},
      {"e4xf3 is a real threat", "e4xf3 is a real threat"},
      {"exf3 wins", "exf3 wins"},
      {"e2-e4 opens", "e2-e4 opens"},
      {"b5 is weak", "b5 is weak"},
      {"h8=Q", "h8=Q"},
      {"exchanging helps", "Exchanging helps"},
      {"ex-champion", "Ex-champion"},
      {"i9 is no square", "I9 is no square"},
      {"e9 is no square", "E9 is no square"},
      {"\xC3\xA9norme", "\xC3\x89norme"},
      {"\xC2\xBFqu\xC3\xA9?", "\xC2\xBFqu\xC3\xA9?"},
      {"[event 12]", "[event 12]"},
      {"1...exf3 wins", "1...exf3 wins"},
      {"Nf3 is good", "Nf3 is good"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitalizeSentenceStart(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zh
