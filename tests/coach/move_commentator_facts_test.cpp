// Every remark of the move commentary is checked against stockfish on the candidates
// of ECO lines and random games: what the remark claims (a check, a castling that is
// no longer legal, a capture that becomes possible, more moves for a piece, a threat
// that is a legal move) holds in stockfish's move lists; the pawn remarks agree with
// the textbook script. The analysis's pattern interface answers as the tests do.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "analysis/move_commentary.h"
#include "coach/move_commentator_patterns.h"
#include "coach/patterns.h"
#include "commentator_fixture.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

// An upper bound, not a promise: SamplePositions takes fewer positions when fewer ECO lines are
// found, and the main test demands at least 250 from both sources together.
constexpr size_t kEcoPositions = 150;
constexpr size_t kRandomPositions = 150;

std::string Square(int s) {
  return SquareName(s);
}

// The position with the other side to move and no en-passant file, as a FEN.
std::string SwitchedFen(const Position& position) {
  // Works on a copy, so the caller's position keeps its side to move. The en-passant file is
  // cleared because that right belongs only to the side replying to a double pawn step; 0 means no
  // file.
  Position switched = position;
  switched.side = position.side == 1 ? 0 : 1;
  switched.epFile = 0;
  return test::FenForTest(switched);
}

class Stockfish {
 public:
  test::UciEngine engine;

  // Coordinate moves of the position after `moves` from the FEN.
  const std::set<std::string>& Moves(const std::string& fen, const std::vector<std::string>& moves = {}) {
    // The moves are part of the key, so a position reached by playing a capture is kept apart from
    // its starting FEN.
    std::string key = fen;
    for (const auto& m : moves) key += " " + m;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    engine.SetPosition(fen, moves);
    std::set<std::string> list;
    // Perft at depth 1 has one entry per legal move, so its keys are the legal move list. On
    // failure the empty list is cached too, and the same key does not report again.
    if (const auto perft = engine.Perft(1))
      for (const auto& [move, count] : perft->perMove) list.insert(move);
    else
      ADD_FAILURE() << "no perft for " << key;
    // References into a std::map survive later insertions. The new-attacks check depends on this:
    // it loops over one returned set while asking for further ones.
    return cache_[key] = list;
  }
  // Speaks of the side to move in the FEN. An engine that gives no answer counts as no check.
  bool InCheck(const std::string& fen) {
    engine.SetPosition(fen);
    const auto checkers = engine.Checkers();
    return checkers && !checkers->empty();
  }

 private:
  std::map<std::string, std::set<std::string>> cache_;
};

int EndingOn(const std::set<std::string>& moves, int square) {
  int n = 0;
  // Characters 2 and 3 are the target square, so a promotion such as e7e8q still counts for e8,
  // once for each promotion piece.
  for (const auto& m : moves) n += m.substr(2, 2) == Square(square);
  return n;
}
int StartingOn(const std::set<std::string>& moves, int square) {
  int n = 0;
  for (const auto& m : moves) n += m.substr(0, 2) == Square(square);
  return n;
}

// Pawn remarks are collected rather than checked at once, so that a single script run can judge
// them all. Squares are kept per side, indexed 0 and 1.
struct PawnClaim {
  std::string before, after, where;
  int category;  // 0 passed, 1 isolated, 2 backward
  std::vector<int> squares[2];
};

struct CommentaryFacts : test::CommentatorFixture {
  Stockfish stockfish;
  std::map<CommentRule, int> spoken;
  std::map<int, int> events;
  std::vector<PawnClaim> pawnClaims;

  // Checks what the rule that spoke on the candidate claims.
  void CheckClaims(const Position& before, const MoveCode& code, const std::string& text) {
    // The report belongs to the latest described move, so this has to run directly after
    // DescribeMove and before the next candidate.
    const CommentReport& r = Report();
    if (text.empty()) return;
    ++spoken[r.rule];
    for (int e : r.events) ++events[e];
    const std::string fen = test::FenForTest(before);
    const std::string uci = test::UciMove(code);
    const std::string where = fen + " " + uci + ": " + text;
    // Side 0 is White and 1 is Black, as the castling squares below show: a mover of 0 prevents
    // e8g8 or e8c8.
    const int mover = before.side == 1 ? 1 : 0;
    Position after = before;
    Move move = Move::FromCode(code);
    // The move is completed from the board as it stood before the move, so this must come before
    // MakeMove changes anything.
    move.CompleteFrom(before.board);
    after.MakeMove(move);
    const std::string afterFen = test::FenForTest(after);
    // Gives the mover a second turn in a row, which shows what the move makes possible if the
    // opponent does nothing.
    const std::string againFen = SwitchedFen(after);
    switch (r.rule) {
      case CommentRule::kCheck:
        // Asked of the position before the move: the remark is about the mover standing in check,
        // not about the move giving one. The next case asks the position after it.
        EXPECT_TRUE(stockfish.InCheck(fen)) << where;
        break;
      case CommentRule::kMateThreat:
        EXPECT_TRUE(stockfish.InCheck(afterFen)) << where;
        break;
      case CommentRule::kCastlingPrevention: {
        // Event 212 alone means the short wing; anything else is taken as long. For a White move
        // with 212, e8g8 must be legal if Black were to move before it and gone from Black's
        // replies after it.
        const bool isShort = r.events == std::vector<int>{212};
        const std::string castle = mover == 0 ? (isShort ? "e8g8" : "e8c8") : (isShort ? "e1g1" : "e1c1");
        EXPECT_TRUE(stockfish.Moves(SwitchedFen(before)).count(castle)) << where;
        EXPECT_FALSE(stockfish.Moves(afterFen).count(castle)) << where;
        break;
      }
      case CommentRule::kQueenExchange: {
        // The mover's chance to take is read before the move, the opponent's chance to take after
        // it. Message 416 must appear exactly when the first holds and 415 exactly when the second
        // does, so a case where both hold fails.
        bool canTake = false, canBeTaken = false;
        for (int s = 0; s < 64; ++s) {
          const int code = before.board[s];
          if (TypeOf(code) == kQueen && (ColourOf(code) != 0) != (mover != 0))
            canTake = canTake || EndingOn(stockfish.Moves(fen), s) > 0;
          const int now = after.board[s];
          if (TypeOf(now) == kQueen && (ColourOf(now) != 0) == (mover != 0))
            canBeTaken = canBeTaken || EndingOn(stockfish.Moves(afterFen), s) > 0;
        }
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(canTake, r.messages[0] == 416) << where;
        EXPECT_EQ(canBeTaken, r.messages[0] == 415) << where;
        break;
      }
      case CommentRule::kNewAttacks:
        for (const int s : r.squares) {
          // Three things make the attack new and real: the mover could go next to the square,
          // could not go there before the move, and no reply of the opponent reaches it once the
          // capture is played, so the piece is undefended.
          const auto& now = stockfish.Moves(againFen);
          EXPECT_GT(EndingOn(now, s), 0) << where << " " << Square(s);
          EXPECT_EQ(EndingOn(stockfish.Moves(fen), s), 0) << where << " " << Square(s);
          for (const auto& capture : now) {
            if (capture.substr(2, 2) == Square(s)) {
              EXPECT_EQ(EndingOn(stockfish.Moves(againFen, {capture}), s), 0) << where << " after " << capture;
            }
          }
        }
        break;
      case CommentRule::kOpensDiagonals:
      case CommentRule::kOpensFiles: {
        // The gain must exceed this number. A piece going from 4 moves to 6 gains 2, enough for a
        // diagonal but not for a file, which needs at least 3.
        const int least = r.rule == CommentRule::kOpensFiles ? 2 : 0;
        for (const int s : r.squares)
          EXPECT_GT(StartingOn(stockfish.Moves(againFen), s) - StartingOn(stockfish.Moves(fen), s), least)
              << where << " " << Square(s);
        break;
      }
      case CommentRule::kThreat: {
        const std::string threat = Square(r.threat.from) + Square(r.threat.to);
        bool legal = false;
        // Only the first four characters are compared, so a threatened promotion matches whichever
        // piece is chosen.
        for (const auto& m : stockfish.Moves(againFen)) legal = legal || m.substr(0, 4) == threat;
        EXPECT_TRUE(legal) << where << " threat " << threat;
        ASSERT_EQ(marks.Count(), 1) << where;
        EXPECT_EQ(marks.GetMark(0), (Mark{3, r.threat.from, r.threat.to})) << where;
        break;
      }
      case CommentRule::kPawnStructure: {
        ASSERT_FALSE(r.messages.empty());
        // Messages from 407 on repeat in threes: 407 and 410 give 0 (passed), 408 gives 1
        // (isolated), 409 gives 2 (backward).
        PawnClaim claim{fen, afterFen, where, (r.messages[0] - 407) % 3, {r.pawnSquares[0], r.pawnSquares[1]}};
        pawnClaims.push_back(claim);
        break;
      }
      default:
        break;
    }
    // The x-ray remark: the piece behind the front piece is a legal capture once the
    // front piece is gone.
    if (r.events == std::vector<int>{211}) {
      // Stands outside the switch because it hangs on the event, not on the rule that spoke.
      // squares[0] is the front piece and squares[1] the one behind it.
      ASSERT_EQ(r.squares.size(), 2u) << where;
      Position through = after;
      through.side = static_cast<uint32_t>(mover);
      through.epFile = 0;
      through.board[r.squares[0]] = kEmpty;
      // With the front piece gone the opponent may be in check while the mover is on turn. That is
      // no legal chess position, so stockfish is not asked about it.
      if (!through.IsOpponentInCheck()) {
        const std::string capture = Square(move.to) + Square(r.squares[1]);
        bool legal = false;
        for (const auto& m : stockfish.Moves(test::FenForTest(through))) legal = legal || m.substr(0, 4) == capture;
        EXPECT_TRUE(legal) << where;
      }
    }
  }

  void CheckPawnClaims() {
    std::vector<std::string> fens;
    for (const auto& c : pawnClaims) {
      fens.push_back(c.before);
      fens.push_back(c.after);
    }
    const auto facts = test::RunCoachScript("pawn_facts.py", fens);
    // The facts are read by position: claim i uses entries 2i and 2i+1, so claim 3 reads 6
    // (before) and 7 (after). A short answer must stop here, before any indexing.
    ASSERT_EQ(facts.size(), fens.size());
    static const char* kNames[3] = {"passed", "isolated", "backward"};
    for (size_t i = 0; i < pawnClaims.size(); ++i) {
      const PawnClaim& c = pawnClaims[i];
      for (int side = 0; side < 2; ++side) {
        const auto was = test::PawnFactSquares(facts[2 * i], kNames[c.category], side);
        const auto now = test::PawnFactSquares(facts[2 * i + 1], kNames[c.category], side);
        // A claimed square has to be absent before the move and present after it; a weakness or
        // passed pawn that already existed does not count.
        for (const int s : c.squares[side]) {
          EXPECT_TRUE(now.count(Square(s))) << c.where << " " << Square(s);
          EXPECT_FALSE(was.count(Square(s))) << c.where << " " << Square(s);
        }
      }
    }
  }
};

// Positions with their games: the ends of ECO lines and plies of random games.
std::vector<std::pair<test::CoachGame, size_t>> SamplePositions() {
  std::vector<std::pair<test::CoachGame, size_t>> sample;
  const auto eco = test::EcoGames();
  // Steps evenly through the whole list: 500 lines give a step of 3 and stop at 150 samples. The
  // lower bound of 1 keeps the loop moving when there are fewer than 150 lines.
  for (size_t i = 0; i < eco.size() && sample.size() < kEcoPositions; i += std::max<size_t>(1, eco.size() / kEcoPositions))
    sample.push_back({eco[i], eco[i].moves.size()});
  const auto random = test::RandomCoachGames(kRandomPositions);
  // Spreads the plies from the start position to the end of the game: game 10 with 40 moves gives
  // 70 % 41 = 29. The + 1 lets the final position be chosen.
  for (size_t i = 0; i < random.size(); ++i)
    if (!random[i].moves.empty()) sample.push_back({random[i], (i * 7) % (random[i].moves.size() + 1)});
  return sample;
}

TEST_F(CommentaryFacts, EveryRemarkHoldsInStockfishsMoveListsAndTheTextbookScript) {
  ASSERT_TRUE(stockfish.engine.IsRunning());
  const auto sample = SamplePositions();
  ASSERT_GE(sample.size(), 250u) << "pgn-extract's ECO lines are missing";
  for (const auto& [source, ply] : sample) {
    // Only the moves up to the sampled ply are kept, so the cursor stands at the end of the game
    // and no later move exists in it.
    test::CoachGame cut{source.start, {source.moves.begin(), source.moves.begin() + static_cast<long>(ply)}};
    game = test::MakeGame(cut);
    cursor = std::make_unique<GameCursor>(game.get());
    cursor->GoToPly(static_cast<int>(ply));
    const Position before = cursor->GetPosition();
    const int mover = before.side == 1 ? 1 : 0;
    MoveList moves;
    moves.GenerateLegal(before);
    // Fixed values that reach each branch: the quiet rules with the threat rule
    // open (even) and closed (the mover stands badly), the loss remarks.
    const int moverValues[] = {0, -350};
    for (const int value : moverValues) {
      // A new commentator for each value, so nothing it remembers passes from one value to the
      // other. The observer is attached to the object and has to be set again.
      commentator = std::make_unique<MoveCommentator>(*cursor, book, chatter.get());
      commentator->SetObserver(&observer);
      // The values are seen from the mover's side, while the line wants White's view: -350 for a
      // Black mover becomes 350.
      const int white = mover == 0 ? value : -value;
      for (const MoveCode& code : moves) {
        EvaluatedVariation line;
        line.Append(Move::FromCode(code));
        line.value = test::Cp(white);
        const std::string text = commentator->DescribeMove(line, test::Cp(white), marks);
        CheckClaims(before, code, text);
      }
    }
  }
  CheckPawnClaims();
  std::ostringstream counts;
  for (const auto& [rule, n] : spoken) counts << static_cast<int>(rule) << ":" << n << " ";
  for (const auto& [event, n] : events) counts << "e" << event << ":" << n << " ";
  RecordProperty("spoken", counts.str());
  // Without these counts a rule that never spoke would pass unnoticed, since its checks would
  // never run.
  for (const CommentRule rule : {CommentRule::kCheck, CommentRule::kThreat, CommentRule::kMateThreat,
                                 CommentRule::kOpensDiagonals, CommentRule::kCastlingPrevention,
                                 CommentRule::kQueenExchange, CommentRule::kNewAttacks, CommentRule::kPawnStructure})
    EXPECT_GT(spoken[rule], 0) << "rule " << static_cast<int>(rule) << " never spoke: " << counts.str();
  EXPECT_GT(events[211], 0) << counts.str();
}

TEST_F(CommentaryFacts, TheAnalysisInterfaceAnswersAsThePatternTestsAndTheCommentary) {
  CoachMoveCommentary commentary;
  ScopedCoachMoveCommentary installed;
  // A pointer cast gives null for another type instead of throwing, so this shows which commentary
  // is installed.
  EXPECT_NE(dynamic_cast<CoachMoveCommentary*>(&InstalledMoveCommentary()), nullptr);
  auto games = test::RandomCoachGames(60);
  int pawnTexts = 0;
  for (const auto& source : games) {
    Position position = source.start;
    for (const MoveCode& code : source.moves) {
      const int side = position.side == 1 ? 1 : 0;
      Move move = Move::FromCode(code);
      move.CompleteFrom(position.board);
      Position after = position;
      after.MakeMove(move);
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(commentary.DevelopmentMeasure(position, s), DevelopmentScore(position, s));
        EXPECT_EQ(commentary.KingShelter(position, CastlingWing::kShort, s), KingShelterScore(position.board, kKingSide, s));
        EXPECT_EQ(commentary.KingShelter(position, CastlingWing::kLong, s), KingShelterScore(position.board, kQueenSide, s));
      }
      EXPECT_EQ(commentary.IsOutpost(after, move.to, side), IsOutpost(move.to, side, after.board));
      int pawn = -1;
      // The pawn square is needed only to make the call; the interface is compared on whether it
      // answers at all.
      const bool blockade = IsBlockadeOfWeakPawn(move.to, side, after.board, pawn);
      EXPECT_EQ(commentary.MinorPieceTest(after, move.to, side) != 0, blockade);
      MoveList own;
      Position again = after;
      again.side = static_cast<uint32_t>(side);
      again.epFile = 0;
      own.GenerateLegal(again);
      // The list above gives the mover a second turn, which is not a legal position when the move
      // has given check, so mobility is compared only without check.
      if (!after.IsInCheck()) {
        EXPECT_EQ(commentary.PieceMobility(after, move.to), own.CountFromSquare(move.to));
      }
      const std::string text = commentary.PawnStructureText(position, move);
      if (!text.empty()) ++pawnTexts;
      // Only a pawn moving or being captured can change the pawn structure; after other moves the
      // interface must stay silent.
      if (TypeOf(move.piece) == kPawn || TypeOf(move.captured) == kPawn) {
        CommentReport report;
        EXPECT_EQ(text, DescribePawnStructure(position, move, &report));
      } else {
        EXPECT_EQ(text, "");
      }
      position = after;
    }
  }
  EXPECT_GT(pawnTexts, 0);
}

TEST_F(CommentaryFacts, PawnTextOfTheInterfaceIsTheCommentarysSentence) {
  CoachMoveCommentary commentary;
  // exd5: a new passed pawn, said by the commentary and by the interface alike.
  Play("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", {});
  // On e4 the pawn is held up by d5 on the neighbouring file; after the capture Black has no pawns
  // left, so the pawn on d5 is newly passed.
  const std::string sentence = Describe({"e4d5"}, 0, 0);
  ASSERT_EQ(Report().rule, CommentRule::kPawnStructure);
  const Position before = cursor->GetPosition();
  EXPECT_EQ(commentary.PawnStructureText(before, test::UciToMove(before, "e4d5")), sentence);
  // The castling test and the endgame king step of the interface.
  const Position castle = test::ParseFenForTest("4k2r/8/8/8/8/8/3B4/4K3 w k - 0 1");
  // From b4 the bishop covers f8, which the king must cross, so the short wing is returned as the
  // one taken away. From c3 it only attacks the rook on h8, which does not forbid castling.
  EXPECT_EQ(commentary.CastlingStillPossible(castle, test::UciToMove(castle, "d2b4")), CastlingWing::kShort);
  EXPECT_EQ(commentary.CastlingStillPossible(castle, test::UciToMove(castle, "d2c3")), CastlingWing::kNone);
  const Position ending = test::ParseFenForTest("8/8/8/8/4K3/8/8/k7 w - - 0 1");
  // Both steps lead from one centre square to another, yet only e5 earns the remark; 0 stands for
  // none.
  EXPECT_EQ(commentary.EndgameKingRemark(ending, test::UciToMove(ending, "e4e5")), 210);
  EXPECT_EQ(commentary.EndgameKingRemark(ending, test::UciToMove(ending, "e4d5")), 0);
}

}  // namespace
}  // namespace zh
