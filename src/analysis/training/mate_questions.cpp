/*
 * Builds bilingual quiz items out of evaluated engine lines. MateMovesFor turns a line's value
 * into a mate length, and that length decides which answer text and value BuildMateQuestion gives
 * the line's first move. The hint on the moving piece goes in while that item is built, but the
 * hint on the mating square is a separate call, because the square is known only once the line has
 * been played out. The functions share no state, and the caller owns each returned item.
 */
#include "analysis/training/mate_questions.h"

#include <array>
#include <cstdlib>

#include "core/rules/board.h"

namespace zh {
namespace {

// Each filled entry starts with a space so that it can be appended directly to the sentence in
// AddPieceHint.
struct PieceWords {
  const char* english;
  const char* german;
};

// By piece kind: 1 king, 2 queen, 3 knight, 4 bishop, 5 rook, 6 pawn.
constexpr std::array<PieceWords, 7> kPieceWords = {{
    {"", ""},
    {" king moves", " Königszüge"},
    {" queen moves", " Damenzüge"},
    {" knight moves", " Springerzüge"},
    {" bishop moves", " Läuferzüge"},
    {" rook moves", " Turmzüge"},
    {" pawn moves", " Bauernzüge"},
}};

void SetPair(MoveInputItem& item, int group, const std::string& english, const std::string& german) {
  item.SetText(group, kEnglishSlot, kTextVariant, english);
  item.SetText(group, kGermanSlot, kTextVariant, german);
}

void SetAnswerPair(MoveInputItem& item, const MoveCode& move, const std::string& english, const std::string& german) {
  item.SetAnswerText(move, english, kEnglishSlot, kTextVariant);
  item.SetAnswerText(move, german, kGermanSlot, kTextVariant);
}

}  // namespace

// The sign of the comparable value decides the side, the size of the value gives the length. A
// mate against the side to move answers 0 just like no mate, so a caller that must tell them apart
// has to look at the value itself.
int MateMovesFor(const EvalValue& value, bool blackToMove) {
  if (value.kind != kEvalMate || value.value == 0) return 0;
  return value.GetComparableFor(blackToMove) > 0 ? std::abs(value.value) : 0;
}

void AddPieceHint(MoveInputItem& item, int pieceKind, bool givesCheck) {
  // The mask drops the bits above the kind, and the modulo sends 7 to entry 0, so the index stays
  // inside the table.
  const PieceWords& words = kPieceWords[static_cast<size_t>(pieceKind & 7) % kPieceWords.size()];
  SetPair(item, kFirstHelpGroup, std::string("Check all") + (givesCheck ? "" : " non-checking") + words.english,
          std::string("Prüfen Sie alle") + (givesCheck ? "" : " nicht schachbietenden") + words.german);
}

void AddMatingSquareHint(MoveInputItem& item, int square) {
  const std::string name = SquareName(square);
  SetPair(item, kSecondHelpGroup, "The mating square is " + name, "Das Mattfeld ist " + name);
}

std::unique_ptr<MoveInputItem> BuildMateQuestion(int n, bool givesCheck, int solutionKind,
                                                 EvaluatedVariation& lines, bool blackToMove) {
  auto item = std::make_unique<MoveInputItem>();
  const std::string count = std::to_string(n);
  SetPair(*item, kQuestionGroup, "Find the mate in " + count, "Finde ein Matt in " + count);
  SetPair(*item, kWrongMoveGroup, "Not the right move", "Nicht der Lösungszug");
  // A mate in 3 gives 3 * 120 + 120 = 480 points; the cast holds up to n = 272.
  item->maxPoints = static_cast<int16_t>(n * 120 + 120);
  int firstMate = 0;
  // Further lines are ignored, however many the caller searched.
  for (int i = 0; i < lines.LineCount() && i < 2; ++i) {
    EvaluatedLine& line = lines.LineAt(i);
    if (line.line.Count() == 0) continue;
    const MoveCode answer(line.line.At(0));
    const int m = MateMovesFor(line.value, blackToMove);
    if (i == 0 && m > 0) {
      firstMate = m;
      AddPieceHint(*item, solutionKind, givesCheck);
    } else if (m > 0 && m <= firstMate) {
      // Two equally fast mates leave no single solution: with a first mate in 3, a second in 3
      // rejects the question, while one in 5 stays as a slower answer.
      return nullptr;
    }
    item->AddAnswer(answer);
    if (m > 0 && i == 0) {
      SetAnswerPair(*item, answer, "This is mate in " + std::to_string(m), "Das ist Matt in " + std::to_string(m));
      // For n = 3 a quiet solution is worth 12 and a checking one 9, against 6 for a slower mate.
      item->SetAnswerValue(answer, givesCheck ? 3 * n : 4 * n);
    } else if (m > 0) {
      SetAnswerPair(*item, answer, "Ok, but there is a quicker mate", "Gut, doch es gibt ein schnelleres Matt");
      item->SetAnswerValue(answer, 2 * n);
    } else {
      SetAnswerPair(*item, answer, "Not a forced mate", "Setzt nicht forciert Matt");
      item->SetAnswerValue(answer, 0);
    }
  }
  return item;
}

std::unique_ptr<MoveInputItem> BuildContinueQuestion(const Move& played, EvaluatedVariation& lines) {
  auto item = std::make_unique<MoveInputItem>();
  SetPair(*item, kQuestionGroup, "How to continue?", "Wie geht es weiter?");
  item->maxPoints = kContinueValue;
  const MoveCode right(played);
  item->AddAnswer(right);
  SetAnswerPair(*item, right, "Right", "Richtig");
  item->SetAnswerValue(right, 2);
  if (lines.LineCount() > 1 && lines.LineAt(1).line.Count() > 0) {
    const EvaluatedLine& first = lines.LineAt(0);
    const EvaluatedLine& second = lines.LineAt(1);
    if (second.value.kind == first.value.kind && second.value.value == first.value.value) {
      const MoveCode also(second.line.Moves()[0]);
      // The second line may start with the played move itself, which must not become an answer
      // twice.
      if (!MoveInputItem::Matches(also, right)) {
        item->AddAnswer(also);
        SetAnswerPair(*item, also, "Leads to mate as well", "Führt auch zum Matt");
        item->SetAnswerValue(also, 1);
      }
    }
  }
  return item;
}

std::string MateAnnotator(int n, bool givesCheck, int matingPiece, int matingSquare) {
  std::string text = "M" + std::to_string(n);
  // Mate in 1 always gives check, so the plus would say nothing there: a checking mate in 3 starts
  // "M3+.", a mate in 1 "M1.".
  if (givesCheck && n > 1) text += "+";
  text += ".";
  text += PieceLetter(matingPiece);
  text += "." + SquareName(matingSquare);
  return text;
}

}  // namespace zh
