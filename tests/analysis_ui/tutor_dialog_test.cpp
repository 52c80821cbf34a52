// The tutor's dialog over a recording host: the coach's opening words, what each
// button does to the game, Escape as "go on", the check box; and the whole road from
// the program's start-up, with stockfish as the engine that punishes a lost queen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/recording_analysis_remarks.h"
#include "analysis/training/engine_tutor.h"
#include "analysis/training/program_tutor.h"
#include "analysis/training/tutor_choices.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/tutor_dialog.h"
#include "shell/message_file.h"
#include "shell/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "analysis_ui/analysis_ui_support.h"
#include "database/game/game_cursor.h"
#include "engines/engine_manager.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/display_lines_support.h"
#include "gamewindow_ui/panel_sight_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

int TutorSquare(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// Records what the dialog's buttons ask of the game; the engine's line d5xe4 wins 3
// pawns.
class TutorLog final : public TutorHost {
 public:
  int ThinkingHundredths() override { return 800; }
  bool EngineToMove() override { return true; }
  void PauseClock() override {}
  void ResumeClock() override {}
  void TakeBackClock() override { log.push_back("clock back"); }
  bool MainLine(Variation& line, EvalValue& value) override {
    line = Variation();
    line.Append(Move::FromSquares(TutorSquare("d5"), TutorSquare("e4")));
    value = {kEvalCentipawns, -300, 0};
    return true;
  }
  bool ReplyQuery(const Position&, EvaluatedVariation&) override { return false; }
  bool TutorSetting() override { return true; }
  bool FriendSetting() override { return false; }
  void ToggleTutorSetting() override {}
  int UserSide() override { return 0; }
  Position PositionBeforeUserMove() override { return {}; }
  Move UserMove() override { return {}; }
  void SetTutorMark(int) override {}
  void SetShowingTutor(bool) override {}
  bool DoPendingStep() override { return log.push_back("pending step"), true; }
  bool LiveCommentatorOn() override { return false; }
  void LiveCommentatorRemark() override {}
  void ClearTakeBackMark() override { log.push_back("clear take-back mark"); }
  void TakeBackByUser() override { log.push_back("take back"); }
  void ShowSquareMarker(int square, int colour) override {
    log.push_back("square " + std::to_string(square) + " " + std::to_string(colour));
  }
  void ShowArrow(const Move&, int colour) override { log.push_back("arrow " + std::to_string(colour)); }
  void ReapplyPalette() override { log.push_back("palette"); }
  void RedrawBoard() override {}
  bool RunTutorDialog(TutorSession&) override { return false; }

  std::vector<std::string> log;
};

class TutorDialog : public WithProgramTexts {};

TEST_F(TutorDialog, EachWayOutEndsTheDialogAsItsButtonSays) {
  struct Case {
    const char* name;
    std::function<void(ModalDialogTUTOR1&)> act;
    int result;
    std::vector<std::string> log;
  };
  auto press = [](int id) {
    return [id](ModalDialogTUTOR1& d) { d.ControlAs<QPushButton>(ControlKind::PushButton, id)->click(); };
  };
  const std::vector<Case> cases = {
      {"GoOn", press(3), 3, {"palette", "pending step"}},
      {"TakeBack", press(4), 4, {"palette", "clear take-back mark", "take back", "clock back"}},
      {"Escape", [](ModalDialogTUTOR1& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 3, {"palette", "pending step"}},
      {"CloseBox", [](ModalDialogTUTOR1& d) { d.close(); }, 3, {"palette", "pending step"}},
  };
  for (const Case& c : cases) {
    TutorLog host;
    RecordingAnalysisRemarks remarks;
    TutorSession session(host, remarks);
    ModalDialogTUTOR1 dialog(nullptr, session);
    QTimer::singleShot(0, [&] { c.act(dialog); });
    EXPECT_EQ(dialog.exec(), c.result) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
    EXPECT_FALSE(dialog.BoxChanged()) << c.name;
  }
}

TEST_F(TutorDialog, ShowsTheCoachsWordsAndExplainsOnRequest) {
  TutorLog host;
  RecordingAnalysisRemarks remarks;
  TutorSession session(host, remarks);
  ModalDialogTUTOR1 dialog(nullptr, session);
  EXPECT_EQ(remarks.said, (std::vector<int>{22, 23}));
  EXPECT_EQ(dialog.Words().Text(), QString::fromStdString(session.Text()));
  EXPECT_FALSE(dialog.Words().Text().isEmpty());
  EXPECT_EQ(dialog.windowTitle(), QString("Tutor"));
  for (QWidget* w : dialog.findChildren<QWidget*>())
    EXPECT_FALSE(w->property("text").toString().contains("NOTEXT"));
  EXPECT_TRUE(dialog.Words().font().bold());
  EXPECT_EQ(dialog.Words().font().pixelSize(), 16);

  // Button 2 explains with marks: the dialog stays and shows the new words.
  const QString before = dialog.Words().Text();
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2)->click();
  EXPECT_NE(dialog.Words().Text(), before);
  EXPECT_EQ(dialog.Words().Text(), QString::fromStdString(session.Text()));
  EXPECT_FALSE(host.log.empty());

  dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
  EXPECT_TRUE(dialog.BoxChanged());
}

// The sayings of `event` in the English coach script's source, with `threat` for its
// macro.
std::vector<std::string> CoachSayings(const std::string& event, const std::string& threat) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/data/src/chat/English/coach.cht.txt");
  std::vector<std::string> sayings;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(event + " {", 0) == 0) inside = true;
    else if (inside && line.rfind("}", 0) == 0) break;
    else if (inside && line.find('"') != std::string::npos) {
      std::string saying = line.substr(line.find('"') + 1);
      saying = saying.substr(0, saying.rfind('"'));
      for (size_t at; (at = saying.find("_Threat")) != std::string::npos;) saying.replace(at, 7, threat);
      sayings.push_back(saying);
    }
  }
  return sayings;
}

// Why? on the board the tutor speaks of: a piece that the threat takes is called
// hanging or left without defence only when nothing guards it. With the bishop on c1
// guarding b2 the pawn is only threatened; the knight that went where a pawn takes it
// is left without defence.
TEST(TutorWhy, AGuardedPieceIsNeverCalledUnguarded) {
  struct Case {
    const char* after;
    const char* userMove;
    const char* threat;
    bool guarded;
  } cases[] = {
      {"4k3/8/8/4b3/8/6P1/1P6/2B1K3 b - - 0 1", "g2g3", "e5b2", true},
      {"3rk3/8/8/8/8/8/3N4/4K3 b - - 0 1", "f3d2", "d8d2", true},
      {"4k3/8/8/3p4/4N3/8/8/4K3 b - - 0 1", "f2e4", "d5e4", false},
      {"r3k3/8/8/8/8/8/8/R2BK3 b - - 0 1", "a4d1", "a8a1", false},
      {"4k3/8/8/8/8/2p5/1P6/4K2N b - - 0 1", "h2h1", "c3b2", false},
  };
  const char* names[] = {"", "EV_TUTOR_PIECE_OF_SIDE_HANGS", "EV_TUTOR_PIECE_ON_SQUARE_THREATENED",
                         "EV_TUTOR_THREAT_MOVE", "EV_TUTOR_SQUARE_THREATENED", "EV_TUTOR_PIECE_UNDEFENDED",
                         "EV_TUTOR_PIECE_UNDEFENDED_ON_SQUARE"};
  const std::vector<std::string> unguarded = {"without defence", "Nothing protects", "Nobody guards", "hanging"};
  auto square = [](const std::string& name) { return TutorSquare(name.c_str()); };
  for (const Case& c : cases) {
    const Position after = ParseFenForTest(c.after);
    const std::string user(c.userMove), threat(c.threat);
    Move threatMove = Move::FromSquares(square(threat.substr(0, 2)), square(threat.substr(2, 2)));
    threatMove.Complete(after.board);
    const int event =
        ExplainEvent(AskThreatQuestions(after, Move::FromSquares(square(user.substr(0, 2)), square(user.substr(2, 2))),
                                        threatMove));
    ASSERT_TRUE(event >= 1 && event <= 6) << c.after << ": the threat takes a piece";
    const std::vector<std::string> sayings = CoachSayings(names[event], threat);
    ASSERT_FALSE(sayings.empty()) << names[event];
    bool callsItUnguarded = false;
    for (const std::string& saying : sayings)
      for (const std::string& words : unguarded) callsItUnguarded = callsItUnguarded || saying.find(words) != std::string::npos;
    if (c.guarded) {
      EXPECT_FALSE(callsItUnguarded) << c.after << ": event " << event;
    } else if (event != 1) {
      EXPECT_TRUE(callsItUnguarded) << c.after << ": event " << event;
    }
  }
}

// The tutor's opening words name its reply once: the invitation to think again says
// no move of its own.
TEST(TutorWhy, TheOpeningWordsNameTheReplyOnce) {
  const std::string threat = "Nf6xe4+";
  for (const char* opening : {"EV_TUTOR_BIG_THREAT", "EV_TUTOR_SMALL_THREAT"})
    for (const std::string& first : CoachSayings(opening, threat))
      for (const std::string& again : CoachSayings("EV_TUTOR_RECONSIDER", threat)) {
        const std::string words = first + " " + again;
        size_t count = 0;
        for (size_t at = words.find(threat); at != std::string::npos; at = words.find(threat, at + 1)) ++count;
        EXPECT_EQ(count, 1u) << words;
      }
}

// The tutor sayings of the English coach script with each macro given its longest
// kind of word, and the opening words as the dialog joins them.
std::vector<std::string> TutorWordings() {
  const std::string kThreat = "Nf6xe4+";
  auto fill = [](std::string saying) {
    const std::vector<std::pair<std::string, std::string>> words = {
        {"_ThePiece", "the knight"}, {"_Piece", "knight"}, {"_Side", "black"}, {"_Sq", "e4"}};
    for (const auto& [macro, word] : words)
      for (size_t at; (at = saying.find(macro)) != std::string::npos;) saying.replace(at, macro.size(), word);
    return saying;
  };
  std::vector<std::string> texts;
  for (const char* opening : {"EV_TUTOR_BIG_THREAT", "EV_TUTOR_SMALL_THREAT"})
    for (const std::string& threat : CoachSayings(opening, kThreat))
      for (const std::string& again : CoachSayings("EV_TUTOR_RECONSIDER", kThreat))
        texts.push_back(fill(threat + " " + again));
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/data/src/chat/English/coach.cht.txt");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("EV_TUTOR_", 0) == 0)
      for (const std::string& saying : CoachSayings(line.substr(0, line.find(' ')), kThreat))
        texts.push_back(fill(saying));
  return texts;
}

// The coach with one text: the dialog's opening words are that text.
class FixedWords final : public AnalysisRemarks {
 public:
  explicit FixedWords(std::string words) : words_(std::move(words)) {}
  void ClearText() override {}
  void Say(RemarkScript, int, const RemarkContext&) override { ++said_; }
  std::string GetText() const override { return said_ == 1 ? words_ : std::string(); }
  void SayMateIn(int) override {}

 private:
  std::string words_;
  int said_ = 0;
};

// The box as the program shows it (beside the coach's picture, over the game window):
// each of the coach's wordings is drawn whole inside its words' window, no line wider
// than the window and no ink in its outer columns.
TEST(TutorDialogStartUp, TheWordsAreNotClippedAtEitherSide) {
  const std::vector<std::string> texts = TutorWordings();
  ASSERT_GT(texts.size(), 20u);
  RunProgramWithAnalysisDialogs([&](ZelkoApp&) {
    for (const std::string& text : texts) {
      TutorLog host;
      FixedWords coach(text);
      TutorSession session(host, coach);
      ASSERT_EQ(session.Text(), "\"" + text + "\"");
      ModalDialogTUTOR1 dialog(GameWindow::Current(), session);
      dialog.adjustSize();
      const CenteredText& words = dialog.Words();
      QWidget* window = nullptr;
      for (QWidget* child : dialog.findChildren<QWidget*>())
        if (child == &words) window = child;
      ASSERT_NE(window, nullptr);
      const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(words.DrawnLines().empty()) << text;
      const QFontMetrics metrics(words.DrawnFont());
      for (const QString& line : words.DrawnLines())
        EXPECT_LE(metrics.horizontalAdvance(line), words.width()) << text << " | " << line.toStdString();
      const QRgb paper = image.pixel(image.width() / 2, 0);
      for (int x : {0, image.width() - 1})
        for (int y = 0; y < image.height(); ++y)
          EXPECT_EQ(image.pixel(x, y), paper) << text << " at " << x << "," << y;
    }
  });
}

// The user (white) to move a rook up, his king with an escape square: Re8+ leaves
// black the one answer Kh7, then Qd6 puts the queen where black's queen takes it.
constexpr char kTutorStart[] = "7k/p5p1/1q6/8/8/7P/5PP1/3QR1K1 w - - 0 1";

// Runs `act` on the tutor's dialog when it shows, once the engine's answer has come
// and is held back for it. The dialog opens inside the handling of one of the engine's
// reports; on a loaded machine the wake-ups of the reports queued behind it at times
// stayed among Qt's posted events, which the dialog's loop left undelivered until
// something else was posted, and the search's end waited in the program's inbox until
// the dialog closed. The wait delivers the posted events itself.
void OnTutorDialog(ProgramPlay& p, std::function<void(ModalDialogTUTOR1&)> act) {
  OnNextDialog<ModalDialogTUTOR1>([&p, act](ModalDialogTUTOR1& dialog) {
    EXPECT_TRUE(p.Wait([&] {
      QCoreApplication::sendPostedEvents();
      return p.game->IsMovePending();
    }));
    act(dialog);
  });
}

// The program from its start-up with stockfish through the bridge as its engine (each
// search from a new game) and the tutor on; `play` runs in its event loop. The hooks
// that the analysis dialogs installed go with it.
void PlayAgainstStockfishWithTheTutor(const std::function<void(ProgramPlay&)>& play) {
  setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
  {
    ProgramWithCoach program(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng");
    ProgramPlay& p = *program.play;
    p.Run([&] {
      p.Playing().tutor = true;
      play(p);
    });
  }
  unsetenv("ZH_BRIDGE_NEW_GAME");
  SetTacticsQuizView(nullptr);
  ProgramTutor::SetProgramDialog(nullptr);
  ProgramTutor::SetProgramHintDialog(nullptr);
}

// From the program's start-up with stockfish through the bridge as its engine: the
// user leaves the queen en prise, the engine thinks past 7 seconds on the program's
// clock, and the tutor's dialog shows with the coach's words below the clocks and the
// notation's title, which stay in sight.
TEST(TutorDialogStartUp, ALostQueenBringsTheTutorWhoseButtonsPlayOnOrTakeBack) {
  if (!std::filesystem::exists(ZH_STOCKFISH)) GTEST_SKIP() << "no stockfish";
  PlayAgainstStockfishWithTheTutor([](ProgramPlay& p) {
    const Position start = ParseFenForTest(kTutorStart);
    const std::string beforeQd6 = FenPosition(StockfishFen(kTutorStart, "e1e8 h8h7"));
    ASSERT_EQ(beforeQd6.size() > 10, true) << beforeQd6;
    // Up to the blunder: Re8+ Kh7, three seconds of thought, Qd6; the engine then
    // thinks for 8 seconds on the program's clock.
    int32_t thought = 0;
    auto blunder = [&] {
      p.game->NewGame(&start);
      p.Drag("e1", "e8");
      ASSERT_TRUE(p.WaitForPly(2));
      ASSERT_EQ(FenPosition(ProgramFen(p.game->Cursor().GetPosition())), beforeQd6);
      p.services.ticks += 3000;
      thought = EngineManager::Current()->Elapsed();
      p.Drag("d1", "d6");
      ASSERT_EQ(p.game->Cursor().Ply(), 3);
      p.services.ticks += 8000;
    };
    auto lastMove = [&] {
      const GameMove* last = p.game->Cursor().LastMove();
      return last != nullptr ? SquareName(last->from) + SquareName(last->to) : std::string();
    };

    // Go on: the words name the threat Qb6xd6; button 2 shows it on the board; the
    // engine's held answer is played.
    bool shown = false;
    OnTutorDialog(p, [&](ModalDialogTUTOR1& dialog) {
      shown = true;
      EXPECT_EQ(dialog.parentWidget(), p.window);
      EXPECT_EQ(CoveredPanelParts(dialog, *p.window), "");
      EXPECT_EQ(p.game->Cursor().Ply(), 3);  // held back
      const std::string threat = "Qb6xd6";
      bool known = false;
      for (const std::string& big : CoachSayings("EV_TUTOR_BIG_THREAT", threat))
        for (const std::string& again : CoachSayings("EV_TUTOR_RECONSIDER", threat))
          known = known || dialog.Words().Text().toStdString() == "\"" + big + " " + again + "\"";
      EXPECT_TRUE(known) << dialog.Words().Text().toStdString();
      // The reply is named once.
      const std::string words = dialog.Words().Text().toStdString();
      EXPECT_EQ(words.find(threat), words.rfind(threat)) << words;
      dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2)->click();
      EXPECT_EQ(p.board->marks.squares.ValueAt(ProgramPlay::Sq("d6")), 2);
      bool arrow = false;
      for (int i = 0; i < p.board->marks.arrows.Count(); ++i) {
        const Mark m = p.board->marks.arrows.GetMark(i);
        arrow = arrow || (m.colour == 2 && m.from == ProgramPlay::Sq("b6") && m.to == ProgramPlay::Sq("d6"));
      }
      EXPECT_TRUE(arrow);
      dialog.ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
      EXPECT_EQ(p.game->Cursor().Ply(), 4);
    });
    blunder();
    ASSERT_TRUE(p.Wait([&] { return shown; }));
    ASSERT_TRUE(p.WaitForPly(4));
    EXPECT_EQ(lastMove(), "b6d6");
    EXPECT_FALSE(p.game->IsMovePending());

    // Take back: the position before Qd6 as stockfish sets it up, and the user's clock
    // keeping the time he took for Qd6; the engine's answer is dropped, and with it
    // its line in the search display and its score in the profile (the rest of the
    // report that brought the dialog comes after the take-back).
    shown = false;
    OnTutorDialog(p, [&](ModalDialogTUTOR1& dialog) {
      shown = true;
      dialog.ControlAs<QPushButton>(ControlKind::PushButton, 4)->click();
      EXPECT_EQ(p.game->Cursor().Ply(), 2);
      EXPECT_EQ(FenPosition(ProgramFen(p.game->Cursor().GetPosition())), beforeQd6);
      EXPECT_GE(thought, 300);
      // The time he took for Qd6 stays his, charged to his move before it.
      EXPECT_EQ(EngineManager::Current()->Elapsed(), 0);
      EXPECT_GE(p.engine->Clock.GetMoveTime(0), thought);
      EXPECT_FALSE(EngineManager::Current()->IsEngineThinking());
    });
    blunder();
    ASSERT_TRUE(p.Wait([&] { return shown; }));
    for (int i = 0; i < 200; ++i) p.Step();
    EXPECT_EQ(ShownOfAnotherPosition(*p.window->SearchDisplay(), p.game->Cursor()), "");
    EXPECT_TRUE(p.window->SearchDisplay()->Model().Texts().evaluation.empty());
    EXPECT_EQ(p.window->Profile()->Model().History().GetItem(3).kind, kEvalNone) << "the bar of Qd6";
    EXPECT_EQ(p.game->Cursor().Ply(), 2);
    EXPECT_FALSE(p.game->IsEngineToMove());
    EXPECT_FALSE(p.game->IsMovePending());
    EXPECT_TRUE(p.Playing().tutor);

    // Escape goes on; the unchecked box turns the tutor off.
    shown = false;
    OnTutorDialog(p, [&](ModalDialogTUTOR1& dialog) {
      shown = true;
      dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    blunder();
    ASSERT_TRUE(p.Wait([&] { return shown; }));
    ASSERT_TRUE(p.WaitForPly(4));
    EXPECT_EQ(lastMove(), "b6d6");
    EXPECT_FALSE(p.Playing().tutor);
  });
}

// Stockfish's first choice in the position after the coordinate moves `moves`.
std::string StockfishFirstChoice(const std::string& fen, const std::string& moves) {
  std::istringstream lines(AskStockfish(fen, moves, "go depth 12"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("bestmove ", 0) == 0) return line.substr(9, 4);
  return {};
}

// White, the user, is a rook down in a quiet ending: the engine's score stays some 5
// pawns against him. He plays stockfish's first choice each move; the third he takes back with
// Ctrl+Left while the engine thinks, and plays it again. After his second move and
// after the third played again the engine thinks past 7 seconds on the program's
// clock: the tutor warns of neither, the lamp shows no blunder, and the coach finds no
// big swing in the engine's answer.
TEST(TutorDialogStartUp, AfterATakeBackTheBestMoveDrawsNoWarning) {
  if (!std::filesystem::exists(ZH_STOCKFISH)) GTEST_SKIP() << "no stockfish";
  PlayAgainstStockfishWithTheTutor([](ProgramPlay& p) {
    constexpr char kRookDown[] = "r3k3/ppp2ppp/8/8/8/8/PPP2PPP/4K3 w - - 0 1";
    MessageWindow* messages = MessageWindow::Current();
    ASSERT_NE(messages, nullptr);
    messages->SetListMode(true);
    std::vector<std::string> warnings;
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<ModalDialogTUTOR1*>(QApplication::activeModalWidget())) {
        warnings.push_back(dialog->Words().Text().toStdString());
        dialog->ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
      }
    });
    dialogs.start(5);
    const Position start = ParseFenForTest(kRookDown);
    p.game->NewGame(&start);
    std::string played;
    auto play = [&](const std::string& move) { p.Drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str()); };
    auto answered = [&](const std::string& move) {
      const GameMove* last = p.game->Cursor().LastMove();
      ASSERT_NE(last, nullptr);
      played += (played.empty() ? "" : " ") + move + " " + SquareName(last->from) + SquareName(last->to);
    };
    const int blunderLamp = SearchDisplayModel::LampState(SearchView::kLampBlunder);

    std::string move = StockfishFirstChoice(kRookDown, played);
    ASSERT_EQ(move.size(), 4u);
    play(move);
    ASSERT_TRUE(p.WaitForPly(2));
    answered(move);

    move = StockfishFirstChoice(kRookDown, played);
    play(move);
    p.services.ticks += 8000;
    ASSERT_TRUE(p.WaitForPly(4));
    EXPECT_EQ(warnings, std::vector<std::string>{}) << "without a take-back";
    answered(move);

    move = StockfishFirstChoice(kRookDown, played);
    play(move);
    ASSERT_TRUE(p.game->IsEngineToMove());
    p.Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(p.game->Cursor().Ply(), 4);
    const size_t said = MessageLines(*messages).size();
    play(move);
    p.services.ticks += 8000;
    ASSERT_TRUE(p.WaitForPly(6));
    EXPECT_EQ(warnings, std::vector<std::string>{}) << "after the take-back, " << move;
    EXPECT_NE(p.window->SearchDisplay()->Model().Texts().lamp, blunderLamp);
    EXPECT_FALSE(SaysBigSwing(MessageLines(*messages), said)) << ::testing::PrintToString(MessageLines(*messages));
  });
}

}  // namespace
}  // namespace zh::test
