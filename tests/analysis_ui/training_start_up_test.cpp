// From the program's start-up: a game with two move questions, read from a header-set
// database with its media folder, asks whether the user takes the test, then asks the
// first question beside the board, judges the move dragged on the board, plays the
// questions' sounds and goes on to the next question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "analysis/training/mate_questions.h"
#include "analysis/training/training_question.h"
#include "analysis/training/training_walks.h"
#include "analysis/ui/training_dialogs.h"
#include "analysis_ui/analysis_ui_support.h"
#include "shell/message_ids.h"
#include "coach/recording_audio_sink.h"
#include "coach/sound_manager.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"
#include "gamewindow/ui/centered_text.h"

namespace zh::test {
namespace {

int StartUpSquare(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }
MoveCode StartUpCode(const char* from, const char* to) {
  return MoveCode(static_cast<uint8_t>(StartUpSquare(from)), static_cast<uint8_t>(StartUpSquare(to)), 0, 0);
}

// 1.e4 e5 2.Nf3 Nc6: a question on e4 (worth 6, with a question sound and an answer
// sound) and one on Nf3.
void WriteTrainingGame(TqgDatabase& database) {
  TQGame game;
  GameCursor cursor(&game);
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"})
    ASSERT_EQ(cursor.AddMove(StartUpSquare(m), StartUpSquare(m + 2), 0, 0), 0) << m;
  cursor.Rewind();
  ASSERT_TRUE(AttachMoveQuestion(cursor, StartUpCode("e2", "e4"), 0, 100, 6));
  ASSERT_TRUE(AttachMoveQuestion(cursor, StartUpCode("g1", "f3"), 2, 100, 4));
  auto* holder = dynamic_cast<TrainingHolder*>(game.body.mainLine.GetMove(0)->annotations->GetTraining());
  ASSERT_NE(holder, nullptr);
  MoveInputItem& first = *holder->CurrentMoveInput();
  first.SetText(0, 0, 0, "How does White open?");
  first.SetText(0, 0, 1, "question");
  first.SetAnswerText(StartUpCode("e2", "e4"), "The king's pawn, well done.", 0, 0);
  first.SetAnswerText(StartUpCode("e2", "e4"), "applause", 0, 1);
  ASSERT_EQ(CountTrainingQuestions(game.body), 2);
  ASSERT_EQ(database.AppendGame(game), 0);
}

TEST(TrainingStartUp, AGameWithQuestionsRunsAsAScoredTest) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  RecordingAudioSink sink;
  SoundManager sound(sink);
  dialogs->SetWavePlayer([&sound](const std::string& path) { sound.PlayWave(path, kPlayCloseAfter); });
  ProgramPlay p;
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Training", true);
    WriteTrainingGame(database);
    p.app->App()->likesTraining = false;

    // The query; the user takes the test.
    QTimer::singleShot(0, [&] {
      auto* query = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(query, nullptr);
      query->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
      query->accept();
    });
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, true), 0);
    EXPECT_TRUE(p.app->App()->likesTraining);

    // The first move's question opens with the game; replaying keeps it open.
    ModelessDialogTRAIN_MI* d = dialogs->Dialog();
    ASSERT_NE(d, nullptr) << "the question of the first move opens at load";
    p.Key(Qt::Key_Right);
    EXPECT_EQ(dialogs->Dialog(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle().toStdString(),
              GetMessageTextPlain(msg::M_TRAINING_QUESTIONS) + ": " + GetMessageTextPlain(msg::M_WHITE_MOVE));
    EXPECT_EQ(d->Text(), QString("How does White open?"));
    EXPECT_EQ(p.game->Cursor().Ply(), 0);

    // The best answer on the board: its comment and the score, then continue.
    QString comment, score;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (dialogs->Dialog() != d || !d->Session().Moved() || !comment.isEmpty()) return;
      comment = d->Text();
      score = d->ScoreValue(0);
      d->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
    });
    poll.start(20);
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.Wait([&] { return !comment.isEmpty(); }));
    EXPECT_EQ(comment, QString("The king's pawn, well done."));
    EXPECT_EQ(score, QString("6/6"));  // the question's full points for the best answer at once

    // The game goes on to the next question, past the opponent's move.
    poll.stop();
    EXPECT_EQ(dialogs->Dialog(), nullptr);
    EXPECT_EQ(p.game->Cursor().Ply(), 2);
    p.Key(Qt::Key_Right);
    ASSERT_NE(dialogs->Dialog(), nullptr);
    EXPECT_EQ(p.game->Cursor().Ply(), 2);

    // The sounds came from the database's media folder.
    auto played = [&](const std::string& name) {
      const std::string path = database.MediaFilePath(name, 16);
      return std::any_of(sink.calls.begin(), sink.calls.end(),
                         [&](const std::string& call) { return call.find(path) != std::string::npos; });
    };
    EXPECT_TRUE(played("question"));
    EXPECT_TRUE(played("applause"));
    dialogs->Dialog()->Close();
  });
  dialogs->SetWavePlayer(nullptr);
}

// F10 (the database window's next game) while the answered question's box is open:
// the box goes before the next game comes, and the wait for its answer ends.
TEST(TrainingStartUp, TheNextGameClosesTheAnsweredQuestionsBoxFirst) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  ProgramPlay p;
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Training", true);
    WriteTrainingGame(database);
    TQGame plain;
    GameCursor cursor(&plain);
    for (const char* m : {"d2d4", "d7d5"})
      ASSERT_EQ(cursor.AddMove(StartUpSquare(m), StartUpSquare(m + 2), 0, 0), 0) << m;
    ASSERT_EQ(database.AppendGame(plain), 0);
    QTimer::singleShot(0, [&] {
      auto* query = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(query, nullptr);
      query->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
      query->accept();
    });
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, true), 0);
    ModelessDialogTRAIN_MI* d = dialogs->Dialog();
    ASSERT_NE(d, nullptr);

    // Answered: the box shows the comment; the next game is loaded as F10 loads it.
    bool loaded = false, stillOpen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (loaded || dialogs->Dialog() != d || !d->Session().Moved()) return;
      loaded = true;
      EXPECT_EQ(p.game->LoadGame(&database, 2, 0, false), 0);
      stillOpen = dialogs->Dialog() != nullptr;
      // An old box left open would hold the move's wait: it is closed as the user would.
      if (stillOpen) dialogs->Dialog()->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
    });
    poll.start(20);
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.Wait([&] { return loaded; }));
    poll.stop();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(dialogs->Dialog(), nullptr);
    EXPECT_EQ(p.game->trainingInput, 0);
    ASSERT_EQ(p.game->Game().body.mainLine.Count(), 2);
    EXPECT_EQ(p.game->Cursor().Ply(), 0) << "the next game stands at its start";
  });
}

// A mate puzzle as the mate-training generator stores it: the rook mates in one at
// once and without help, and wins the question's full points.
TEST(TrainingStartUp, AMateInOneSolvedAtOnceScoresItsFullPoints) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  ProgramPlay p;
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Mates", true);
    p.game->NewPosition(test::ParseFenForTest("k7/8/1K6/8/8/8/8/2R5 w - - 0 1"), 1);
    ASSERT_EQ(p.game->Cursor().AddMove(StartUpSquare("c1"), StartUpSquare("c8"), 0, 0), 0);
    // The engine's lines at the start: Rc8 mates in one, Rc2 does not mate.
    EvaluatedVariation lines;
    EvaluatedLine mate, other;
    mate.line.Append(Move::FromSquares(StartUpSquare("c1"), StartUpSquare("c8")));
    mate.value = {kEvalMate, 1, 0};
    other.line.Append(Move::FromSquares(StartUpSquare("c1"), StartUpSquare("c2")));
    other.value = {kEvalCentipawns, 500, 0};
    lines.AddLine(mate);
    lines.AddLine(other);
    std::unique_ptr<MoveInputItem> item = BuildMateQuestion(1, true, 4, lines, false);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->maxPoints, 240);
    auto holder = std::make_unique<TrainingHolder>();
    holder->SetItem(std::move(item));
    GetAnnotations(*const_cast<GameMove*>(p.game->Cursor().GetMove(0)))->SetTraining(std::move(holder));
    ASSERT_EQ(database.AppendGame(p.game->Game()), 0);

    std::string query;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (auto* words = dialog->findChild<CenteredText*>()) query = words->Text().toStdString();
      dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
      dialog->accept();
    });
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, true), 0);
    EXPECT_EQ(query, GetMessageText(msg::M_TRAIN_GAME_HOLDS) + " 1 " + GetMessageText(msg::M_TRAIN_QUESTION) + ". " +
                         GetMessageText(msg::M_TRAIN_YOU_CAN_SCORE) + " 240 " + GetMessageText(msg::M_TRAIN_POINTS) + ".");
    EXPECT_NE(GetMessageText(msg::M_TRAIN_QUESTION), GetMessageText(msg::M_TRAIN_QUESTIONS));
    ModelessDialogTRAIN_MI* d = dialogs->Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ScoreValue(0), QString("240")) << "points to win";

    QString comment, score, total;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (dialogs->Dialog() != d || !d->Session().Moved() || !comment.isEmpty()) return;
      comment = d->Text();
      score = d->ScoreValue(0);
      total = d->ScoreValue(1);
      d->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
    });
    poll.start(20);
    p.Drag("c1", "c8");
    ASSERT_TRUE(p.Wait([&] { return !comment.isEmpty(); }));
    poll.stop();
    EXPECT_EQ(comment, QString("This is mate in 1"));
    EXPECT_EQ(score, QString("240/240"));
    EXPECT_EQ(total, QString("240/240 =  100%"));
  });
}

// A question for black (on 1...e5) turns the board to black's side while its box is
// up; once the box closes, after the answer or from its own button unanswered, the
// board stands as it stood before the question.
TEST(TrainingStartUp, ABlackQuestionTurnsTheBoardBackWhenItsBoxCloses) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  ProgramPlay p;
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Training", true);
    TQGame game;
    GameCursor cursor(&game);
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"})
      ASSERT_EQ(cursor.AddMove(StartUpSquare(m), StartUpSquare(m + 2), 0, 0), 0) << m;
    cursor.Rewind();
    ASSERT_TRUE(AttachMoveQuestion(cursor, StartUpCode("e7", "e5"), 1, 100, 6));
    ASSERT_EQ(database.AppendGame(game), 0);
    for (const bool answered : {true, false}) {
      SCOPED_TRACE(answered ? "answered" : "closed unanswered");
      QTimer::singleShot(0, [&] {
        auto* query = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(query, nullptr);
        query->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
        query->accept();
      });
      ASSERT_EQ(p.game->LoadGame(&database, 1, 0, true), 0);
      ASSERT_EQ(p.board->IsFlipped(), 0);
      // 1.e4, then the question on black's answer.
      p.Key(Qt::Key_Right);
      EXPECT_EQ(p.board->IsFlipped(), 0);
      p.Key(Qt::Key_Right);
      ASSERT_EQ(p.game->Cursor().Ply(), 1);
      ModelessDialogTRAIN_MI* d = dialogs->Dialog();
      ASSERT_NE(d, nullptr) << "black's question";
      EXPECT_EQ(p.board->IsFlipped(), 1) << "asked from black's side";
      if (answered) {
        bool closed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
          if (closed || dialogs->Dialog() != d || !d->Session().Moved()) return;
          closed = true;
          d->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
        });
        poll.start(20);
        p.Drag("e7", "e5");
        ASSERT_TRUE(p.Wait([&] { return closed && dialogs->Dialog() == nullptr; }));
        poll.stop();
      } else {
        d->close();  // the box's own close button
        ASSERT_TRUE(p.Wait([&] { return dialogs->Dialog() == nullptr; }, std::chrono::seconds(10)));
      }
      EXPECT_EQ(p.board->IsFlipped(), 0);
    }
  });
}

// Declining the test leaves the questions unasked.
TEST(TrainingStartUp, DecliningReplaysWithoutQuestions) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  ProgramPlay p;
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Training", true);
    WriteTrainingGame(database);
    QTimer::singleShot(0, [&] {
      auto* query = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(query, nullptr);
      query->ControlAs<QRadioButton>(ControlKind::RadioButton, 2)->setChecked(true);
      query->accept();
    });
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, true), 0);
    EXPECT_FALSE(p.app->App()->likesTraining);
    p.Key(Qt::Key_Right);
    EXPECT_EQ(dialogs->Dialog(), nullptr);
    EXPECT_EQ(p.game->Cursor().Ply(), 1);

    // A game without questions loaded for training: its notation stops at no question.
    TQGame plain;
    GameCursor cursor(&plain);
    for (const char* m : {"d2d4", "d7d5"})
      ASSERT_EQ(cursor.AddMove(StartUpSquare(m), StartUpSquare(m + 2), 0, 0), 0) << m;
    ASSERT_EQ(database.AppendGame(plain), 0);
    ASSERT_NE(p.window->Notation(), nullptr);
    ASSERT_EQ(p.game->LoadGame(&database, 2, 0, true), 0);
    EXPECT_EQ(p.window->Notation()->training, 0);
    EXPECT_EQ(dialogs->Dialog(), nullptr);
  });
}

}  // namespace
}  // namespace zh::test
