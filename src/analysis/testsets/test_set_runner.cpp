/*
 * Lets an engine search the positions of a test database and keeps its results in the stored
 * games. Run shows the dialog, prepares the engine and hands over to RunPositions, which calls
 * RunPosition for one game after another. While RunPosition waits, OnTimer compares the engine's
 * main line with the solution; it reports through `solved_` and `timedOut_`, and the stop button
 * through `stopRequested_`. StoreResult then puts the outcome into the game's results text and
 * medals. The results list, the deletion and the clipboard table all work from those stored texts.
 */
#include "analysis/testsets/test_set_runner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "analysis/jobs/engine_session.h"
#include "analysis/testsets/test_set_models.h"
#include "analysis/testsets/test_set_view.h"
#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "core/rules/eval_value.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/shown_database.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"

namespace zh {

namespace {

// Short passes of the event loop where the job lets the windows catch up.
constexpr int kEventPasses = 3;
// The pause around each position.
constexpr uint32_t kSettleMs = 500;
// How long a stopped engine may take to end its search.
constexpr uint32_t kStopWaitMs = 5000;

void LetEventsRun() {
  for (int i = 0; i < kEventPasses; ++i) RunPendingEvents();
}

// "Last, First", or the last name alone.
std::string FullName(const TQPlayer& player) {
  const std::string last = player.LastName();
  const std::string first = player.FirstName();
  // With neither name the answer is empty, and ResultsTable relies on that to fall back on the
  // tournament for its row label.
  if (first.empty()) return last;
  return last.empty() ? first : last + ", " + first;
}

// Medals are held both in the game's body and as bits in its header; the two must change together
// or they would disagree.
void SetMedal(TQGame& game, uint16_t bit, bool on) {
  game.body.ChangeMedals(bit, on);
  const uint16_t medals = game.header.GetMedals();
  game.header.SetMedals(static_cast<uint16_t>(on ? medals | bit : medals & ~bit));
}

// Results live in the text after the game annotations. SetResultsText uses the same place and
// language, so each finds what the other wrote.
std::string ResultsText(TQGame& game) { return game.body.GetGameAnnotations()->GetTextAfter(kAllLanguages); }

void SetResultsText(TQGame& game, const std::string& text) {
  game.body.GetGameAnnotations()->SetTextAfter(text, 0, kAllLanguages);
}

std::string UnreadableLine(int32_t number) {
  std::string text = GetMessageText(msg::M_TESTSET_UNREADABLE);
  // The message has a "$" where the position number goes; without one it is shown unchanged.
  const size_t mark = text.find('$');
  if (mark != std::string::npos) text.replace(mark, 1, std::to_string(number));
  return text;
}

}  // namespace

TestSetRunner::TestSetRunner(GameManager& game, EngineManager& engines, AppParams& params, ShownDatabase& shown,
                             TestSetView& view)
    : game_(game), engines_(engines), params_(params), shown_(shown), view_(view) {}

TestSetRunner::~TestSetRunner() = default;

ChessEngine* TestSetRunner::Engine() const { return engines_.Engine(); }

void TestSetRunner::Run() {
  // The positions will take the place of the user's game in the window, so that game is finished
  // first; an answer of 0 ends the command before anything has changed.
  if (game_.FinishWithResult() == 0) return;
  Database* database = shown_.GetDatabase();
  if (database == nullptr) {
    ErrorBox(GetMessageText(msg::M_TESTSET_NO_DATABASE));
    return;
  }
  const int32_t games = database->GetCount();
  if (games <= 0) {
    ErrorBox(GetMessageText(msg::M_TESTSET_EMPTY));
    return;
  }

  std::string engineName;
  int32_t hashKb = 0;
  if (ChessEngine* engine = Engine()) {
    engine->GetEngineName(engineName, false);
    EngineInstance* instance = engine->GetActiveInstance();
    // The hash size is needed only for the proposed result name; with no instance at all the name
    // ends in "0MB".
    if (instance == nullptr) instance = engine->Slots[1];
    if (instance != nullptr) hashKb = instance->HashKb();
  }
  const std::string path = database->GetFilePath();
  TestSetDialogModel model(params_, std::filesystem::path(path).filename().string(), games, engineName, hashKb);
  // Cancelling or asking for the results leaves before Confirm, so the settings stay as they were.
  switch (view_.RunTestSetDialog(model)) {
    case TestSetChoice::kCancel:
      return;
    case TestSetChoice::kShowResults:
      ShowResults();
      return;
    case TestSetChoice::kOk:
      break;
  }
  resultName_ = model.Confirm(params_);
  // The dialog's number is forced into 1 to `games`. The clamp itself needs `games` to be at least
  // 1, which the test above ensures.
  const int32_t first = std::clamp(model.firstPosition, 1, games);

  view_.SetLogOwner(TestSetView::kGameWindow);
  view_.AddLogLine(GetMessageText(msg::M_TESTSET_JOB) + ": " + path);
  view_.AddLogLine(GetMessageTextPlain(msg::M_TESTSET_TIME) + " = " + std::to_string(params_.testTime) + "s.");
  view_.ShowLog();

  // Must be read before PrepareEngine, which clears `analysisMode`.
  const bool analysing = PlayingSettings().analysisMode != 0;
  PrepareEngine();
  LetEventsRun();
  if (BeginProcess(GetMessageText(msg::M_TESTSET_JOB))) {
    // The earlier stop target is kept and put back after the run, so this object receives stop
    // requests only while positions run.
    StopTarget* previous = view_.SetStopTarget(this);
    view_.AddToolButton(TestSetView::kStopToolButton);
    positionsRun_ = solvedCount_ = totalTime_ = solvedTime_ = 0;
    stopRequested_ = 0;
    // The positions are loaded into the game window one by one; the user's game (as it
    // was finished above) comes back after them, with the mode he played in.
    const TQGame userGame(game_.Game());
    const int userPly = game_.Cursor().Ply();
    RunPositions(*database, first);
    // PrepareEngine switched analysis on; it stays on only for a user who was analysing before.
    if (!analysing) view_.SwitchAnalysisOff();
    game_.RestoreGame(userGame, userPly);
    game_.UpdateAll();
    view_.ShowLog();
    view_.AddLogLine(FormatSummary(positionsRun_, solvedCount_, totalTime_, solvedTime_));
    view_.RemoveToolButton(TestSetView::kStopToolButton);
    view_.SetStopTarget(previous);
    EndProcess();
    view_.SetLogOwner(TestSetView::kDatabaseWindow);
  }
  // Stands outside the branch because PrepareEngine has already changed the engine and the
  // display, even when no process could begin.
  RestoreEngine();
}

void TestSetRunner::PrepareEngine() {
  PlayingSettings().analysisMode = 0;
  view_.SwitchAnalysisOn();
  if (ChessEngine* engine = Engine()) {
    // Multiplied before dividing, so short times do not drop to 0: 3 s gives 2, and 30 s gives 22.
    engine->AnalysisSeconds = params_.testTime * 3 / 4;
    engines_.ResetClocks(game_.Cursor().GetPosition().IsBlackToMove() ? 1 : 0);
    // A changed copy of the engine's parameters, so all settings not named here keep their values.
    SearchParams search = engine->Params;
    search.SearchType = kLevelInfinite;
    search.EngineType = 1;
    // Engine type 1 is tried first; an engine that refuses it gets the same parameters with type
    // 0.
    if (!engine->SetSearchParams(search)) {
      search.EngineType = 0;
      engine->SetSearchParams(search);
    }
    // One line is enough, since OnTimer judges only the first move of the main line.
    engine->SetNumberOfMainlines(1);
  }
  view_.SetSearchDisplay(false);
}

void TestSetRunner::RestoreEngine() {
  if (ChessEngine* engine = Engine()) engine->AnalysisSeconds = 0;
  view_.SetSearchDisplay(true);
}

void TestSetRunner::RunPositions(Database& database, int32_t first) {
  const int32_t games = database.GetCount();
  for (int32_t i = first;; ++i) {
    if (i > games) {
      // After the last position the next dialog proposes 1 again. A run stopped during position 8
      // leaves 7 here, so the next one proposes 8.
      params_.testPos = 0;
      break;
    }
    if (view_.IsLogCancelled()) break;
    // Items that are no games, cannot be loaded or have no moves, and a position that was stopped,
    // answer false: they neither move `testPos` nor count as run.
    if (RunPosition(i, database)) {
      params_.testPos = i;
      ++positionsRun_;
    }
    if (stopRequested_) break;
  }
}

bool TestSetRunner::RunPosition(int32_t number, Database& database) {
  GameHeader header;
  if (database.ReadHeader(number, header) != 0 || !header.IsGame()) return false;
  if (game_.LoadGame(&database, number, 0, false) != 0) return false;
  TQGame& game = game_.Game();
  const GameMove* first = game.body.mainLine.GetMove(0);
  if (game.body.mainLine.Count() == 0 || first == nullptr) return false;
  ChessEngine* engine = Engine();
  if (engine == nullptr) return false;

  std::string title = FullName(game.header.white);
  if (!game.header.black.IsEmpty()) title += " - " + FullName(game.header.black);
  if (const std::string event = game.header.tournament.Title(); !event.empty()) title += ",  " + event;
  // The first move of the main line is the solution, and the first move of its first variation is
  // accepted as well. Further variations are not looked at. A null `alternative_` means there is
  // none.
  solution_ = Move::FromGameMove(*first);
  alternative_ = Move();
  if (first->variations != nullptr && first->variations->Count() > 0) {
    const MoveLine* line = first->variations->GetLine(0);
    if (line != nullptr && line->Count() > 0) alternative_ = Move::FromGameMove(*line->GetMove(0));
  }
  view_.AddLogLine(std::to_string(number) + ". " + title);

  // Everything OnTimer reads must be reset before the timer starts. The -1 in `depthLimit_` says
  // that no late find is waiting for depth, and in `solveTime_` that the solution is not in the
  // main line at present.
  solved_ = stopRequested_ = timedOut_ = 0;
  timeLimit_ = params_.testTime;
  depthLimit_ = -1;
  solveTime_ = -1;
  findDepth_ = 0;
  kiloNodes_ = 0;

  PauseWithEvents(kSettleMs);
  LetEventsRun();
  timer_ = Timers().MakeTimer([this] { OnTimer(); });
  // Taken after the settling pause but before the engine starts, so the measured time leaves out
  // the one and includes the other.
  startTick_ = Clock().TicksMs();
  timer_->Start(kCheckMs);
  engines_.StartEngineMove(game_.Cursor());
  const int32_t watched = engine->GetActiveInstance() != nullptr ? engine->GetActiveInstance()->Id() : 0;
  // OnTimer ends every position by twice the time; the bound only keeps a wait
  // without a timer from running for ever.
  const uint32_t boundMs = static_cast<uint32_t>(std::max(params_.testTime, 1)) * 2000 + 2 * kCheckMs;
  // The stop key's question is asked while the position runs; a Yes stops the run as
  // its Stop button does.
  const WaitEnd end = WaitUntil(
      [this] { return solved_ || timedOut_ || JobShouldStop(stopRequested_ != 0, *this); }, DeadlineIn(boundMs),
      watched);
  // Running into the bound counts as an unsolved position and is stored. A quit or a lost engine
  // counts as a stop, so no failure is recorded against the engine.
  if (end == WaitEnd::kDeadline && !solved_) timedOut_ = 1;
  if (end == WaitEnd::kQuit || end == WaitEnd::kHostGone) stopRequested_ = 1;
  // Dropped before the engine is stopped, so no late check can change the outcome during the waits
  // that follow.
  timer_.reset();

  engine->StopSearch();
  WaitUntil([engine] { return !engine->Searching; }, DeadlineIn(kStopWaitMs), watched);
  engines_.PauseClock();
  LetEventsRun();

  // The log line names a find even if a stop came as well, but the position is still not counted
  // then.
  const bool solved = solved_ != 0;
  if (solved) {
    view_.AppendToLogLine("   " + GetMessageText(msg::M_TESTSET_SOLVED_IN) + " " + std::to_string(solveTime_) + "s");
  } else if (!timedOut_) {
    // Stopped before it was solved or its time was up: it did not run its time.
    view_.AppendToLogLine("   " + GetMessageText(msg::M_ANALYSIS_STOPPED));
  } else {
    view_.AppendToLogLine("   > " + std::to_string(params_.testTime) + "s.");
  }
  // The stop flag is tested only after this pause, so a stop pressed here also keeps the result
  // from being stored.
  PauseWithEvents(kSettleMs);
  LetEventsRun();
  // A position the user stopped counts nowhere and keeps no result.
  if (stopRequested_) return false;
  // An unsolved position costs the full time: with 20 s per position, one find at 6 s and one miss
  // give a total of 26 s and a solved time of 6 s.
  if (solved) {
    ++solvedCount_;
    solvedTime_ += solveTime_;
    totalTime_ += solveTime_;
  } else {
    totalTime_ += params_.testTime;
  }
  StoreResult(database, number);
  LetEventsRun();
  return true;
}

void TestSetRunner::OnTimer() {
  // Returning without a new start ends the checks for this position.
  if (solved_ || timedOut_ || stopRequested_) return;
  ChessEngine* engine = Engine();
  if (engine == nullptr) {
    timedOut_ = 1;
    return;
  }
  // Whole seconds, rounded down: a find after 2.9 s counts as 2.
  const int32_t e = static_cast<int32_t>((Clock().TicksMs() - startTick_) / 1000);
  EvalValue value{kEvalNone, 0, 0};
  int16_t d = 0;
  const bool scored = engine->GetScore(value, &d);

  // A late find waits for the depth to grow; it also ends when the engine has stopped
  // searching (a fixed-depth or timed engine gets no deeper) or at twice the time.
  const bool late = depthLimit_ != -1;
  // With 20 s per position the check at second 20 still looks at the main line, and the one at 21
  // ends the position.
  if ((!late && e > timeLimit_) ||
      (late && (d >= depthLimit_ || !engine->Searching || e >= 2 * params_.testTime))) {
    // A solution that stood until the limit counts, with the second at which it appeared and not
    // the present one.
    if (solveTime_ != -1) solved_ = 1;
    else timedOut_ = 1;
    return;
  }

  Variation line;
  const bool shown = engine->GetMainLine(line) && line.Count() > 0 &&
                     (line.Moves()[0].Equals(solution_) || (!alternative_.IsNull() && line.Moves()[0].Equals(alternative_)));
  // A solution lost at second 12 of 20 may come back until 20, but it is then timed from its
  // return. A change between the solution and the alternative loses nothing, because either move
  // counts as shown.
  if (!shown) {
    // A lost solution starts the clock limit anew.
    solveTime_ = -1;
    depthLimit_ = -1;
    timeLimit_ = params_.testTime;
  } else if (solveTime_ == -1) {
    solveTime_ = e;
    findDepth_ = d;
    kiloNodes_ = static_cast<int32_t>(engine->GetNodeCount() / 1000);
    // A mate or a score beyond `kDecidedScore`, for either side, needs no confirmation. Otherwise
    // a find within the first `kEarlyFindSeconds` must stand for as long again, and a later one
    // must last for the extra plies: found at depth 9 with 2 extra plies, it waits for depth 11.
    const bool decided = scored && (value.kind == kEvalMate || std::abs(value.GetComparable()) >= kDecidedScore);
    if (decided || params_.testExtraPly == 0) solved_ = 1;
    else if (e > kEarlyFindSeconds) depthLimit_ = static_cast<int16_t>(d + params_.testExtraPly);
    else timeLimit_ = e + kEarlyFindSeconds;
  } else if (e >= timeLimit_) {
    // Reached by an early find that has stood long enough. A late find still has `testTime` as its
    // limit, so it also counts here if it is still shown then.
    solved_ = 1;
  }
  // Each check has to start the next one; without this line the solution would be looked for only
  // once.
  if (!solved_ && timer_) timer_->Start(kCheckMs);
}

void TestSetRunner::OnStopRequest() {
  view_.SetWorkAreaTitle(GetMessageText(msg::M_ANALYSIS_STOPPED));
  // Only the flag is set here. The wait in RunPosition sees it and ends the search in its usual
  // order.
  stopRequested_ = 1;
}

void TestSetRunner::StoreResult(Database& database, int32_t number) {
  TQGame game;
  // The game is read afresh from the database, so nothing that happened to the copy in the game
  // window is written back.
  if (database.ReadGame(number, game, true) != 0) {
    view_.AddLogLine(GetMessageText(msg::M_TESTSET_WRITE_ERROR));
    return;
  }
  std::string text = ResultsText(game);
  TestResult result;
  result.name = resultName_;
  // May be -1 when the position was not solved; UpdateResults then stores the time per position
  // and depth 0 instead.
  result.time = solveTime_;
  result.depth = findDepth_;
  result.notSolved = solved_ ? 0 : 1;
  const std::optional<bool> anySolved = UpdateResults(text, result, params_.testTime);
  // An unreadable text may hold something other than results, so the game is not written and the
  // text survives.
  if (!anySolved) {
    view_.AddLogLine(UnreadableLine(number));
    return;
  }
  SetResultsText(game, text);
  // This medal speaks for the present run alone, the next for all stored names: if another engine
  // solved the position and this one did not, the first is on and the second off.
  SetMedal(game, kUnsolvedMedal, !solved_);
  SetMedal(game, kNoneSolvedMedal, !*anySolved);
  WriteBack(database, number, game);
}

void TestSetRunner::WriteBack(Database& database, int32_t number, TQGame& game) {
  TQFileDatabase* file = database.AsFileDatabase();
  // A database that is not a file database cannot take the game back and is reported like a failed
  // write.
  if (file == nullptr || file->ReplaceGame(number, game) != 0)
    view_.AddLogLine(GetMessageText(msg::M_TESTSET_WRITE_ERROR));
}

ResultColumns TestSetRunner::BuildColumns(Database& database, std::vector<PositionLabel>* labels) {
  ResultColumns columns;
  const int32_t games = database.GetCount();
  OpenFeedback(games, false);
  TQGame game;
  for (int32_t n = 1; n <= games; ++n) {
    StepFeedback(1);
    if (database.ReadGame(n, game, true) != 0 || !game.header.IsGame()) continue;
    // The label is added before the results are read, so a game with unreadable results still gets
    // its row, with empty cells. Label and times share the number `n`, by which the table joins
    // them.
    if (labels != nullptr)
      labels->push_back(PositionLabel{n, FullName(game.header.white), FullName(game.header.black),
                                      game.header.tournament.Title()});
    std::vector<TestResult> entries;
    if (!ReadResults(ResultsText(game), entries)) {
      view_.AddLogLine(UnreadableLine(n));
      continue;
    }
    columns.Add(n, entries);
  }
  CloseFeedback();
  return columns;
}

void TestSetRunner::ShowResults() {
  Database* database = shown_.GetDatabase();
  if (database == nullptr) {
    ErrorBox(GetMessageText(msg::M_TESTSET_NO_DATABASE));
    return;
  }
  // The list is built once. Copying the table or declining a question shows it again, while a
  // deletion makes it out of date and therefore closes it.
  const TestResultsModel model(BuildColumns(*database, nullptr));
  for (;;) {
    const TestResultsChoice choice = view_.RunResultsList(model);
    switch (choice.action) {
      case TestResultsChoice::kClose:
        return;
      case TestResultsChoice::kDeleteSelected:
        if (const std::optional<std::string> name = model.NameToDelete(choice.line);
            name && AskOkCancel(GetMessageText(msg::M_TESTSET_DELETE_NAME) + *name)) {
          DeleteResults(*name);
          return;
        }
        break;
      case TestResultsChoice::kDeleteAll:
        if (AskOkCancel(GetMessageText(msg::M_TESTSET_DELETE_ALL))) {
          // The empty name tells DeleteResults to clear everything.
          DeleteResults({});
          return;
        }
        break;
      case TestResultsChoice::kCopyTable:
        CopyResultsTable();
        break;
    }
  }
}

void TestSetRunner::DeleteResults(const std::string& name) {
  Database* database = shown_.GetDatabase();
  if (database == nullptr) return;
  const int32_t games = database->GetCount();
  TQGame game;
  for (int32_t n = 1; n <= games; ++n) {
    if (database->ReadGame(n, game, true) != 0 || !game.header.IsGame()) continue;
    if (!name.empty()) {
      std::string text = ResultsText(game);
      const std::optional<bool> anySolved = RemoveResult(text, name, params_.testTime);
      // Deleting one name skips a game whose text cannot be read; clearing everything below does
      // not read the text and so resets such a game too.
      if (!anySolved) {
        view_.AddLogLine(UnreadableLine(n));
        continue;
      }
      SetResultsText(game, text);
      SetMedal(game, kUnsolvedMedal, false);
      // Only switched on, never off: taking an entry away cannot turn a position that nobody
      // solved into a solved one.
      if (!*anySolved) SetMedal(game, kNoneSolvedMedal, true);
    } else {
      AnnotationSet* set = game.body.GetGameAnnotations();
      // Takes away all medals of the game, not just the two set by the test, so the header's bits
      // are set to 0 to match.
      set->RemoveType(kMedalAnnotation);
      SetResultsText(game, {});
      game.header.SetMedals(0);
      if (GameMove* first = game.body.mainLine.GetMove(0); first != nullptr && first->annotations)
        first->annotations->SetTextAfter({}, 0, kAllLanguages);
    }
    WriteBack(*database, n, game);
  }
}

void TestSetRunner::CopyResultsTable() {
  Database* database = shown_.GetDatabase();
  if (database == nullptr) return;
  std::vector<PositionLabel> labels;
  // Built again because the list's columns were made without labels; unreadable games are
  // therefore logged once more.
  const ResultColumns columns = BuildColumns(*database, &labels);
  view_.SetClipboardText(ResultsTable(columns, labels));
}

}  // namespace zh
