// A move commentator over a game made from a FEN and coordinate moves, with message
// texts "m<id>", the shipped English coach, a fixed book and a recording observer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "coach/chatter.h"
#include "coach/coach_games.h"
#include "coach/move_commentator.h"
#include "core/rules/movelist.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "support/recording_services.h"
#include "support/test_fen.h"
#include "support/test_paths.h"

namespace zh::test {

inline constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Gives the coach a fixed person to talk to. The overrides return constants except the talk
// folder, which a test may set. With the folder left empty the coach stays silent and the texts
// consist of messages alone.
class CoachSettings final : public ChatterSettings {
 public:
  std::string ChristName() const override { return "Ann"; }
  std::string SurName() const override { return "Vos"; }
  std::string Town() const override { return "Gent"; }
  bool Male() const override { return false; }
  std::string TalkFolder() const override { return talkFolder; }
  // The folder of the talk file; empty: the coach does not speak.
  std::string talkFolder;
};

class FixedBook final : public BookMoves {
 public:
  std::vector<Move> moves;
  // Ignores the cursor, so the same moves count as book in any position until the test changes the
  // list.
  std::vector<Move> GameBookMoves(const GameCursor&) override { return moves; }
};

class LastReport final : public CommentObserver {
 public:
  CommentReport report;
  Move move;
  int count = 0;
  // Copies both arguments, so the report can still be read after the call. Only the latest one is
  // kept, while the count goes on over several calls and is not reset by Play.
  void Described(const Move& candidate, const CommentReport& r) override {
    move = candidate;
    report = r;
    ++count;
  }
};

// The value is cut to 16 bits, so it must lie within -32768 to 32767.
inline EvalValue Cp(int value) {
  return EvalValue{kEvalCentipawns, static_cast<int16_t>(value), 0};
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An illegal move is
// reported as a failure and the caller still goes on.
inline Move UciToMove(const Position& position, const std::string& uci) {
  MoveCode code{};
  EXPECT_TRUE(FindUciMove(position, uci, code)) << uci << " in " << FenForTest(position);
  return Move::FromCode(code);
}

// The members are destroyed in reverse order: the commentator before its cursor, the cursor before
// its game, and all three before the observer, book and chatter they were given.
struct CommentatorFixture : ::testing::Test {
  RecordingServices services;
  CoachSettings settings;
  std::unique_ptr<Chatter> chatter;
  FixedBook book;
  LastReport observer;
  std::unique_ptr<TQGame> game;
  std::unique_ptr<GameCursor> cursor;
  std::unique_ptr<MoveCommentator> commentator;
  MarkList marks;

  void SetUp() override {
    for (int id : {23, 41, 133, 134}) services.texts[id] = "m" + std::to_string(id);
    // Overwrites three of the four texts just set, so only 41 keeps the "m<id>" form here.
    services.texts[23] = "KQNBRP";
    services.texts[133] = "~white";
    services.texts[134] = "~black";
    for (int id = 387; id <= 450; ++id) services.texts[id] = "m" + std::to_string(id);
    chatter = std::make_unique<Chatter>(ChatterFolders{std::string(ZH_DATA_DIR) + "/Chatter", "English"},
                                        settings, nullptr);
  }

  // The game of the moves from the FEN, standing after them; a new commentator.
  void Play(const std::string& fen, const std::vector<std::string>& moves, EcoTable* eco = nullptr) {
    // An illegal move leaves Play at the ASSERT, before anything is replaced: the previous game
    // and commentator stay, or null pointers on the first call.
    CoachGame source{ParseFenForTest(fen), {}};
    Position position = source.start;
    for (const auto& uci : moves) {
      MoveCode code{};
      ASSERT_TRUE(FindUciMove(position, uci, code)) << uci;
      source.moves.push_back(code);
      position.MakeMove(Move::FromCode(code));
    }
    // Taken down from the top, since the cursor was built on the raw pointer of the game that is
    // replaced next.
    commentator.reset();
    cursor.reset();
    game = MakeGame(source);
    cursor = std::make_unique<GameCursor>(game.get());
    cursor->GoToPly(static_cast<int>(moves.size()));
    commentator = std::make_unique<MoveCommentator>(*cursor, book, chatter.get(), eco);
    commentator->SetObserver(&observer);
  }

  // The candidate (and the line after it) valued `candidate`, the best line `best`
  // (centipawns, white's view).
  std::string Describe(const std::vector<std::string>& line, int candidate, int best) {
    return Describe(line, Cp(candidate), Cp(best));
  }
  // Needs a Play before it, as the cursor is null until then. The line is played out on a local
  // position, so the cursor stays where it is.
  std::string Describe(const std::vector<std::string>& line, EvalValue candidate, EvalValue best) {
    EvaluatedVariation variation;
    Position position = cursor->GetPosition();
    for (const auto& uci : line) {
      Move move = UciToMove(position, uci);
      variation.Append(move);
      move.CompleteFrom(position.board);
      position.MakeMove(move);
    }
    variation.value = candidate;
    return commentator->DescribeMove(variation, best, marks);
  }
  const CommentReport& Report() const { return observer.report; }
};

}  // namespace zh::test
