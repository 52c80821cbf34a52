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

// A sentence's first letter is upper-cased unless a square or a pawn move opens it.
TEST(CapitalizeSentence, KeepsTheNamesOfSquaresAndPawnMoves) {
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
      {"1...exf3 wins", "1...exf3 wins"},
      {"exchanging helps", "Exchanging helps"},
      {"ex-champion", "Ex-champion"},
      {"i9 is no square", "I9 is no square"},
      {"\xC2\xBF" "qué?", "\xC2\xBF" "Qué?"},
      {"Nf3 is good", "Nf3 is good"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CapitalizeSentence(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zh
