// The questions and the annotator text of a mate-training position.
#include "analysis/training/mate_questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/board.h"

namespace zh {
namespace {

// Squares count up the files, eight to a file: h7 is 7 * 8 + 6 = 62. The name is not checked, so
// it must be a lower-case file letter followed by a rank digit.
int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

Move SquaresMove(const char* from, const char* to) { return Move::FromSquares(Square(from), Square(to)); }

// A one-move line is enough here, since the tests look up answers by a line's first move and its
// value.
EvaluatedLine Line(const Move& first, EvalValue value) {
  EvaluatedLine line;
  line.line.Append(first);
  line.value = value;
  return line;
}

// The sign tells who mates: MateFor(3, false) holds 3 for White, MateFor(2, true) holds -2 for
// Black.
EvalValue MateFor(int n, bool black) { return {kEvalMate, static_cast<int16_t>(black ? -n : n), 0}; }
EvalValue Centipawns(int v) { return {kEvalCentipawns, static_cast<int16_t>(v), 0}; }

// No board stands behind these two moves; the moving piece and whether it gives check are passed
// to the builder separately.
const Move kSolution = SquaresMove("d1", "h5");
const Move kSecond = SquaresMove("f3", "g5");

// The same second line can be worth points or nothing depending on the solver's side, so the rows
// mix both colours with mates of either sign and plain centipawn values.
TEST(MateQuestionTest, AnswersByLineAndSolutionKind) {
  struct Case {
    int n;
    bool check;
    bool black;
    EvalValue second;
    // Three points per move of the mate if the solution gives check, four if it is quiet: 3 * 2 =
    // 6 for the checking mate in 2, 4 * 3 = 12 for the quiet mate in 3.
    int solutionValue;
    // Two points per move of the solution's mate, not of the slower one: a mate in 3 beside a mate
    // in 2 gives 2 * 2 = 4. Without a mate for the solver it is 0, yet the move stays an answer
    // with its own text.
    int secondValue;
    const char* secondEnglish;
    const char* secondGerman;
  };
  const std::vector<Case> cases = {
      {2, true, false, MateFor(3, false), 6, 4, "Ok, but there is a quicker mate", "Gut, doch es gibt ein schnelleres Matt"},
      {3, false, false, Centipawns(400), 12, 0, "Not a forced mate", "Setzt nicht forciert Matt"},
      {1, true, true, MateFor(2, true), 3, 2, "Ok, but there is a quicker mate", "Gut, doch es gibt ein schnelleres Matt"},
      {4, false, true, Centipawns(-900), 16, 0, "Not a forced mate", "Setzt nicht forciert Matt"},
      // A mate for the other side is no mate of the solver.
      {2, true, false, MateFor(5, true), 6, 0, "Not a forced mate", "Setzt nicht forciert Matt"},
  };
  for (const Case& c : cases) {
    EvaluatedVariation lines;
    lines.AddLine(Line(kSolution, MateFor(c.n, c.black)));
    lines.AddLine(Line(kSecond, c.second));
    // The 2 is the queen's piece code, which the help text checked at the end of the loop depends
    // on.
    auto item = BuildMateQuestion(c.n, c.check, 2, lines, c.black);
    ASSERT_NE(item, nullptr);
    const std::string n = std::to_string(c.n);
    EXPECT_EQ(item->GetText(kQuestionGroup, 0, 0), "Find the mate in " + n);
    EXPECT_EQ(item->GetText(kQuestionGroup, 1, 0), "Finde ein Matt in " + n);
    EXPECT_EQ(item->GetText(kWrongMoveGroup, 0, 0), "Not the right move");
    EXPECT_EQ(item->GetText(kWrongMoveGroup, 1, 0), "Nicht der Lösungszug");
    // 120 points for each move of the mate and 120 on top, so a mate in 2 offers 360.
    EXPECT_EQ(item->maxPoints, c.n * 120 + 120);
    EXPECT_EQ(item->AnswerCount(), 2);
    EXPECT_EQ(item->GetAnswerValue(MoveCode(kSolution)), c.solutionValue);
    EXPECT_EQ(item->GetAnswerText(MoveCode(kSolution), 0, 0), "This is mate in " + n);
    EXPECT_EQ(item->GetAnswerText(MoveCode(kSolution), 1, 0), "Das ist Matt in " + n);
    EXPECT_EQ(item->GetAnswerValue(MoveCode(kSecond)), c.secondValue);
    EXPECT_EQ(item->GetAnswerText(MoveCode(kSecond), 0, 0), c.secondEnglish);
    EXPECT_EQ(item->GetAnswerText(MoveCode(kSecond), 1, 0), c.secondGerman);
    EXPECT_EQ(item->GetText(kFirstHelpGroup, 0, 0),
              std::string("Check all") + (c.check ? "" : " non-checking") + " queen moves");
  }
}

// With two equally fast mates there is no single solution, so the builder returns null and a
// caller has to test for it before using the item.
TEST(MateQuestionTest, SecondMateAsFastCancels) {
  EvaluatedVariation lines;
  lines.AddLine(Line(kSolution, MateFor(2, false)));
  lines.AddLine(Line(kSecond, MateFor(2, false)));
  EXPECT_EQ(BuildMateQuestion(2, true, 2, lines, false), nullptr);
}

TEST(MateQuestionTest, HintsByPieceKindInBothLanguages) {
  struct Case {
    // Piece code without colour: 1 king, 2 queen, 3 knight, 4 bishop, 5 rook, 6 pawn.
    int kind;
    bool check;
    const char* english;
    const char* german;
  };
  const std::vector<Case> cases = {
      {1, true, "Check all king moves", "Prüfen Sie alle Königszüge"},
      {2, true, "Check all queen moves", "Prüfen Sie alle Damenzüge"},
      {3, false, "Check all non-checking knight moves", "Prüfen Sie alle nicht schachbietenden Springerzüge"},
      {4, true, "Check all bishop moves", "Prüfen Sie alle Läuferzüge"},
      {5, false, "Check all non-checking rook moves", "Prüfen Sie alle nicht schachbietenden Turmzüge"},
      {6, false, "Check all non-checking pawn moves", "Prüfen Sie alle nicht schachbietenden Bauernzüge"},
      {6, true, "Check all pawn moves", "Prüfen Sie alle Bauernzüge"},
  };
  for (const Case& c : cases) {
    // A fresh item for each row keeps an earlier row's hint from satisfying the check.
    MoveInputItem item;
    AddPieceHint(item, c.kind, c.check);
    EXPECT_EQ(item.GetText(kFirstHelpGroup, 0, 0), c.english);
    EXPECT_EQ(item.GetText(kFirstHelpGroup, 1, 0), c.german);
  }
  MoveInputItem item;
  AddMatingSquareHint(item, Square("h7"));
  EXPECT_EQ(item.GetText(kSecondHelpGroup, 0, 0), "The mating square is h7");
  EXPECT_EQ(item.GetText(kSecondHelpGroup, 1, 0), "Das Mattfeld ist h7");
}

// The stored payload keeps the German words in Windows-1252 and reads them back.
TEST(MateQuestionTest, PayloadHoldsWindows1252) {
  MoveInputItem item;
  AddPieceHint(item, 4, false);
  std::string bytes;
  item.WriteTo(bytes);
  // E4 and FC are the single Windows-1252 bytes for ä and ü. The letters after them, u and g, are
  // not hex digits, so each escape ends where it should.
  EXPECT_NE(bytes.find("nicht schachbietenden L\xE4uferz\xFCge"), std::string::npos);
  // The literal here carries the source file's own encoding of ä, so finding it would mean the
  // text was written unconverted.
  EXPECT_EQ(bytes.find("Läufer"), std::string::npos);
  MoveInputItem back;
  back.ReadFrom(bytes);
  EXPECT_EQ(back.GetText(kFirstHelpGroup, 1, 0), "Prüfen Sie alle nicht schachbietenden Läuferzüge");
}

// The played move earns 2 and another mate of the same length 1, so an equal mate is accepted here
// where it cancels the opening question.
TEST(MateQuestionTest, ContinuationAnswers) {
  const Move played = SquaresMove("g8", "h8");
  const Move other = SquaresMove("g8", "f8");
  EvaluatedVariation same;
  same.AddLine(Line(played, MateFor(2, false)));
  same.AddLine(Line(other, MateFor(2, false)));
  auto item = BuildContinueQuestion(played, same);
  EXPECT_EQ(item->maxPoints, 60);
  EXPECT_EQ(item->GetText(kQuestionGroup, 0, 0), "How to continue?");
  EXPECT_EQ(item->GetText(kQuestionGroup, 1, 0), "Wie geht es weiter?");
  EXPECT_EQ(item->GetAnswerValue(MoveCode(played)), 2);
  EXPECT_EQ(item->GetAnswerText(MoveCode(played), 1, 0), "Richtig");
  EXPECT_EQ(item->GetAnswerValue(MoveCode(other)), 1);
  EXPECT_EQ(item->GetAnswerText(MoveCode(other), 0, 0), "Leads to mate as well");
  EXPECT_EQ(item->GetAnswerText(MoveCode(other), 1, 0), "Führt auch zum Matt");

  EvaluatedVariation slower;
  slower.AddLine(Line(played, MateFor(2, false)));
  slower.AddLine(Line(other, MateFor(3, false)));
  // The mate in 3 is slower than the played mate in 2 and is left out altogether, leaving the
  // played move as the one answer.
  EXPECT_EQ(BuildContinueQuestion(played, slower)->AnswerCount(), 1);
}

TEST(MateQuestionTest, AnnotatorText) {
  // A mate in 1 gets no plus sign although the check flag is set; the mark appears from mate in 2
  // on, and only for a checking first move.
  EXPECT_EQ(MateAnnotator(1, true, 2, Square("h7")), std::string("M1.") + PieceLetter(2) + ".h7");
  EXPECT_EQ(MateAnnotator(2, true, 2, Square("h7")), std::string("M2+.") + PieceLetter(2) + ".h7");
  EXPECT_EQ(MateAnnotator(3, false, 13, Square("a1")), std::string("M3.") + PieceLetter(13) + ".a1");
}

}  // namespace
}  // namespace zh
