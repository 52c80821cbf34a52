// The set-up board without its window: the mouse's press, pick-up and drag on the
// fake timers, the castling boxes and en-passant field, validation, the clipboard
// texts against the reference engine, and the filling from a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/fen.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "gamewindow/position_setup_model.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

using Button = PositionSetupModel::Button;

int SetupSq(const char* name) { return MakeSquare(name[0] - 'a', name[1] - '1'); }

// The first four fields of a FEN.
std::string Fields1To4(const std::string& fen) {
  size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) at = fen.find(' ', at + 1);
  return fen.substr(0, at);
}

class SetupModelTest : public ::testing::Test {
 protected:
  int Beeps() const { return static_cast<int>(services.CallsStartingWith("Beep").size()); }
  void Click(const char* square, Button button = Button::Left) {
    model.MouseButtonDown(SetupSq(square), button);
    model.MouseButtonUp(SetupSq(square));
  }
  std::vector<bool> Boxes() const {
    return {model.IsBoxChecked(1), model.IsBoxChecked(2), model.IsBoxChecked(3), model.IsBoxChecked(4)};
  }

  RecordingServices services;
  FakeTimers timers{services.ticks};
  PositionSetupModel model;
};

TEST_F(SetupModelTest, PressAndReleaseEmptiesTheSelectedPieceAndReplacesAnother) {
  model.SetInitialPosition();
  // The selection starts as the white king: e1 holds exactly it.
  Click("e1");
  EXPECT_EQ(model.GetBoard()[SetupSq("e1")], kEmpty);
  Click("d1");
  EXPECT_EQ(model.GetBoard()[SetupSq("d1")], kKing);
  // An empty square gets the piece at once, on the press.
  model.MouseButtonDown(SetupSq("e4"), Button::Left);
  EXPECT_EQ(model.GetBoard()[SetupSq("e4")], kKing);
  model.MouseButtonUp(SetupSq("e4"));
  EXPECT_EQ(model.GetBoard()[SetupSq("e4")], kKing);
}

TEST_F(SetupModelTest, HoldingAPieceLiftsItAndTheReleaseMovesItAndSelectsIt) {
  model.SetInitialPosition();
  model.MouseButtonDown(SetupSq("g8"), Button::Left);
  timers.Advance(99);
  EXPECT_FALSE(model.IsDragging());
  EXPECT_EQ(model.GetBoard()[SetupSq("g8")], kKnight | kBlackBit);
  timers.Advance(1);
  EXPECT_TRUE(model.IsDragging());
  EXPECT_EQ(model.GetBoard()[SetupSq("g8")], kEmpty);
  model.MouseButtonUp(SetupSq("f6"));
  EXPECT_EQ(model.GetBoard()[SetupSq("f6")], kKnight | kBlackBit);
  EXPECT_EQ(model.SelectedType(), kKnight);
  EXPECT_TRUE(model.IsSelectedBlack());
  EXPECT_FALSE(model.IsDragging());
  // Released before the pick-up, the press acts on its own square only.
  model.MouseButtonDown(SetupSq("f6"), Button::Left);
  timers.Advance(50);
  model.MouseButtonUp(SetupSq("h5"));
  EXPECT_EQ(model.GetBoard()[SetupSq("f6")], kEmpty);
  EXPECT_EQ(model.GetBoard()[SetupSq("h5")], kEmpty);
  EXPECT_EQ(timers.ActiveCount(), 0);
}

TEST_F(SetupModelTest, RightButtonPlacesTheOtherColourMiddleButtonEmpties) {
  model.SetEmptyBoard();
  model.SelectPiece(kQueen, false);
  Click("d4", Button::Right);
  EXPECT_EQ(model.GetBoard()[SetupSq("d4")], kQueen | kBlackBit);
  Click("d5", Button::Left);
  EXPECT_EQ(model.GetBoard()[SetupSq("d5")], kQueen);
  Click("d4", Button::Middle);
  EXPECT_EQ(model.GetBoard()[SetupSq("d4")], kEmpty);
  // The middle button on an empty square changes nothing.
  Click("a1", Button::Middle);
  EXPECT_EQ(model.GetBoard()[SetupSq("a1")], kEmpty);
  // A second press while a button is down is ignored.
  model.MouseButtonDown(SetupSq("h1"), Button::Left);
  model.MouseButtonDown(SetupSq("h2"), Button::Left);
  model.MouseButtonUp(SetupSq("h2"));
  EXPECT_EQ(model.GetBoard()[SetupSq("h2")], kEmpty);
}

TEST_F(SetupModelTest, CastlingBoxesFollowEditsOfTheBoard) {
  model.SetInitialPosition();
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, true, true}));
  // The white king dragged off e1 clears both white boxes at once.
  model.MouseButtonDown(SetupSq("e1"), Button::Left);
  timers.Advance(100);
  model.MouseButtonUp(SetupSq("e3"));
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, true, true}));
  // The black h8 rook removed clears its box only.
  Click("h8", Button::Middle);
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, false, true}));
  model.SetEmptyBoard();
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(SetupModelTest, BoxesTheUserClearedSurviveRefreshesAndSideChanges) {
  model.SetInitialPosition();
  model.SetBox(1, false);
  model.Refresh();
  model.SetBlackToMove(true);
  model.SetBlackToMove(false);
  EXPECT_FALSE(model.IsBoxChecked(1));
  Position p;
  model.ReadPosition(p);
  EXPECT_EQ(p.castling, kWhiteLong | kBlackShort | kBlackLong);
}

TEST_F(SetupModelTest, EnPassantFieldStaysOnlyBehindTheDoubleStep) {
  const std::string base = "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1";
  struct Case {
    const char* fen;
    const char* entry;
    const char* kept;
  };
  const Case cases[] = {
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "e", "e"},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "E", "E"},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "5", "5"},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "d", ""},
      {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "x", ""},
      {"4k3/8/4n3/4p3/8/8/8/4K3 w - - 0 1", "e", ""},
      {"4k3/4r3/8/4p3/8/8/8/4K3 w - - 0 1", "e", ""},
      {"4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", "e", ""},
      {"4k3/8/8/8/3P4/8/8/4K3 b - - 0 1", "d", "d"},
      {"4k3/8/8/8/3P4/8/3B4/4K3 b - - 0 1", "d", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(model.PasteFen(c.fen)) << c.fen;
    model.SetEpText(c.entry);
    model.Refresh();
    EXPECT_EQ(model.EpText(), c.kept) << c.fen << " " << c.entry;
  }
  // The digit reads as its file.
  ASSERT_TRUE(model.PasteFen(base));
  model.SetEpText("5");
  Position p;
  model.ReadPosition(p);
  EXPECT_EQ(p.epFile, 5);
}

TEST_F(SetupModelTest, InvalidBoardsDisableOk) {
  struct Case {
    const char* fen;
    bool ok;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/4K2P w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/4K2p w - - 0 1", false},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},  // the side not to move in check
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(model.PasteFen(c.fen)) << c.fen;
    EXPECT_EQ(model.IsOkEnabled(), c.ok) << c.fen;
  }
  // Two white kings made with the mouse.
  model.SetInitialPosition();
  EXPECT_TRUE(model.IsOkEnabled());
  Click("e4");
  EXPECT_FALSE(model.IsOkEnabled());
}

TEST_F(SetupModelTest, CopiedFenMatchesTheReferenceEngineAndPastesBack) {
  UciEngine engine;
  ASSERT_TRUE(engine.IsRunning());
  const std::vector<std::string> fens = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "8/2k5/8/8/2pP4/8/5K2/8 b - d3 0 40",
  };
  for (const std::string& fen : fens) {
    ASSERT_TRUE(model.PasteFen(fen)) << fen;
    const std::string copied = model.CopyFen();
    engine.SetPosition(fen);
    const auto reference = engine.Fen();
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(Fields1To4(copied), Fields1To4(*reference)) << fen;
    ASSERT_TRUE(model.PasteFen(copied));
    EXPECT_EQ(model.CopyFen(), copied);
  }
  // The initial position button gives the same as the first text.
  model.SetInitialPosition();
  EXPECT_EQ(model.CopyFen(), fens[0]);
}

TEST_F(SetupModelTest, PieceListRoundTripsAndPastesWithWhiteToMoveAndNoRights) {
  ASSERT_TRUE(model.PasteFen("r3k2r/pp6/8/8/8/8/6PP/R3K2R b KQkq - 0 12"));
  const std::string list = model.CopyPieceList();
  model.SetEmptyBoard();
  ASSERT_TRUE(model.PastePieceList(list));
  EXPECT_EQ(model.CopyPieceList(), list);
  Position p;
  EXPECT_EQ(model.ReadPosition(p), 1);
  EXPECT_EQ(p.side, 0u);
  EXPECT_EQ(p.castling, 0);
  EXPECT_EQ(p.board[SetupSq("a8")], kRook | kBlackBit);
}

TEST_F(SetupModelTest, BadPastesBeepAndLeaveTheBoard) {
  ASSERT_TRUE(model.PasteFen("\"4k3/8/8/8/8/8/8/4KQ2 w - - 0 7\""));
  EXPECT_EQ(model.MoveNumber(), 7);
  const std::string before = model.CopyFen();
  const std::vector<std::string> bad = {"", std::string(65536, ' '), "8/8/8/8/8/8/8/4K3 w - - 0 1", "hello",
                                        "4k3/8/8/8/8/8/8/8 b - - 0 1"};
  int beeps = Beeps();
  for (const std::string& text : bad) {
    EXPECT_FALSE(model.PasteFen(text));
    EXPECT_FALSE(model.PastePieceList(text));
    beeps += 2;
    EXPECT_EQ(Beeps(), beeps);
    EXPECT_EQ(model.CopyFen(), before);
  }
  // Just under the limit is read.
  std::string padded = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
  padded.resize(65535, ' ');
  EXPECT_TRUE(model.PasteFen(padded));
}

TEST_F(SetupModelTest, PastesKeepTheirCastlingAndEnPassantAsGiven) {
  // Kings and rooks at home with castling "-": no right is gained, also after a
  // refresh (a repaint) and a side change.
  ASSERT_TRUE(model.PasteFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"));
  model.Refresh();
  model.SetBlackToMove(false);
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(model.CopyFen(), "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
  // A FEN without an en-passant file empties the field a FEN before filled.
  ASSERT_TRUE(model.PasteFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  EXPECT_EQ(model.EpText(), "d");
  ASSERT_TRUE(model.PasteFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(model.EpText(), "");
  Position p;
  model.ReadPosition(p);
  EXPECT_EQ(p.epFile, 0);
}

TEST_F(SetupModelTest, MoveNumberCountsPliesFromTheStartSide) {
  struct Case {
    const char* fen;
    std::vector<std::pair<const char*, const char*>> moves;
    int number;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 10", {}, 10},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 10", {{"e8", "d8"}}, 11},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 10", {{"e8", "d8"}, {"e1", "d1"}}, 11},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 10", {{"e1", "d1"}}, 10},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 10", {{"e1", "d1"}, {"e8", "d8"}}, 11},
  };
  for (const Case& c : cases) {
    TQGame game;
    ParseFen(game.body.start, c.fen);
    game.body.flags |= kSetUpStart;
    GameCursor cursor(&game);
    cursor.Rewind();
    for (const auto& [from, to] : c.moves) ASSERT_EQ(cursor.AddMove(SetupSq(from), SetupSq(to), 0, 0), 0);
    model.SetFromGame(cursor);
    EXPECT_EQ(model.MoveNumber(), c.number) << c.fen << " after " << c.moves.size();
    EXPECT_EQ(model.IsBlackToMove(), cursor.GetPosition().side == 1);
  }
}

}  // namespace
}  // namespace zh::test
