// The full-game analysis: the current engine walks a game backwards from the end of
// its main line (or a chosen ply) with a fixed time per position and writes what it
// finds into the game: the evaluation of each examined position, its judgement of
// each move (only moves, mistakes with the better line, tempting alternatives,
// refutations, quiet remarks) as symbols, engine lines, arrows, comments and training
// questions, the engine's continuation after a lost final position, reference games
// with the novelty, the annotator's comments and the medal word. The walk ends at a
// book position, at the novelty against a reference database, at the start of the
// game or on Stop.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_remarks.h"
#include "analysis/game_annotator_hooks.h"
#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/engine_session.h"
#include "analysis/jobs/ply_mask.h"
#include "analysis/jobs/reference_games.h"
#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/variation.h"
#include "engines/eval_watch.h"

namespace zh {

class AnalysisParams;
class BookManager;
class Database;
class DatabaseManager;
class GameCursor;
class EngineQuery;
class GameManager;
class ScoredMoveList;
struct GameMove;
struct Position;

// Moves counted per side: at most 10 different ones.
class MoveTally {
 public:
  static constexpr int kCapacity = 10;
  // The count of an equal move of the same side so far, then raised; a new move is
  // entered with 0 and answers 0; a full table enters nothing and answers 0.
  int16_t Count(const Move& move, int side);
  void Clear() { size_ = 0; }
  int16_t Size() const { return size_; }

 private:
  struct Entry {
    Move move;
    int side = 0;
    int16_t count = 0;
  };
  std::array<Entry, kCapacity> entries_{};
  int16_t size_ = 0;
};

// A mate seen in a comparable value: for whom and in how many moves.
struct MateInfo {
  bool mate = false;
  bool forMover = false;  // the value's side mates; false: it is mated
  int length = 0;
};

// What a remark chooser decides: the symbol text, the analysis-script event (0 none)
// or a mate remark of a length (0 none), and for a good move whether it is the first
// (only) good move, marked by the numeric symbol instead.
struct RemarkChoice {
  std::string symbol;
  int event = 0;
  int mateIn = 0;
  bool first = false;
  bool withEval = false;            // the evaluation is the remark's context
  bool replacedByOnlyMove = false;  // event 172 stands for the mistake remark
  bool HasRemark() const { return event != 0 || mateIn != 0; }
  bool operator==(const RemarkChoice&) const = default;
};

// A move the alternatives pass picked, with its static exchange score.
struct ScoredAlternative {
  Move move;
  int score = 0;
};

class GameAnalysis final : public StopTarget {
 public:
  // Medal bits of the game.
  static constexpr uint16_t kOnlyMoveMedal = 0x40;
  static constexpr uint16_t kAnnotatedMedal = 0x80;
  static constexpr uint16_t kMistakeMedal = 0x2000;
  static constexpr int kMedalLoss = 200;
  // Book positions are looked for up to this ply.
  static constexpr int kLastBookPly = 60;
  // The reference search lists at most this many games; a merged game keeps this many
  // plies after it leaves the analysed line.
  static constexpr size_t kReferenceGames = 100;
  static constexpr int kMergedPlies = 30;
  // The position symbol of the novelty.
  static constexpr int kNoveltySymbol = 146;
  // The final position is searched at least this long.
  static constexpr int kFinalSeconds = 5;
  // Evaluations strictly inside this band make a quiet position.
  static constexpr int kQuietBand = 80;

  // The job over the game manager's game and the session's engine; `book` the engine's
  // book (may be null). The game loses its annotations and variations here. With
  // "Reference" the database of "ReferencePath" is opened through `databases`.
  GameAnalysis(GameManager& game, EngineSession& session, BookManager* book, const AnalysisParams& params,
               AnalysisHost& host, DatabaseManager* databases = nullptr);
  ~GameAnalysis() override;
  GameAnalysis(const GameAnalysis&) = delete;
  GameAnalysis& operator=(const GameAnalysis&) = delete;

  // The whole run from `startPly` (below 3 or beyond the line: its end); true unless
  // it was stopped.
  bool Run(int startPly);
  // The search display's Stop.
  void Stop() override;

  // Replaces the reference games (tests give a source of their own).
  void SetReferenceSource(std::unique_ptr<ReferenceSource> source) { reference_ = std::move(source); }
  bool HasReferenceSource() const { return reference_ != nullptr; }

  // The engine's level and the searches the job waits for.
  void SetLevel(int32_t value, bool byDepth, int16_t lines);
  SessionResult SearchAndWait();
  // The game up to the cursor searched; false without a line.
  bool Analyse(const GameCursor& cursor, int32_t value, bool byDepth, EvaluatedVariation& line);
  // The position under the cursor; `keep` stores the evaluation at its ply.
  bool AnalyseCurrent(EvaluatedVariation& line, int32_t value, bool byDepth, bool keep);
  void StoreEval(const EvalValue& eval, int ply);

  // The move tests of each examined position.
  uint8_t TestOnlyMove(bool& firstFlag, int depth);
  bool TestMistake(int& loss);
  void AlternativesPass(int32_t seconds, int depth, const Move& followingMove);
  bool TestRefutation();
  // The engine's line from `firstMove` as a new variation of the move at the cursor;
  // the cursor is back at the examined position afterwards.
  void BuildLine(const Move& firstMove, const EvalValue& eval, int ownerSide, const std::string& symbolText,
                 const std::string& commentText, int symbolCode, int32_t seconds, int depth);
  void SetPendingRemark(const std::string& text, int ply, const Move& move);
  void FlushPendingRemark();
  // The change of evaluation the played move causes, for the mover.
  int EvalChange();
  // `value` (for the mover) minus the stored evaluation of the previous ply for the
  // mover; 0 before ply 2 or without one.
  int EvalGain(int value) const;
  void QuietRemarks();
  bool WriteRefutationRemark(int d, const Move& reply, const std::string& replyText);

  // The choices of symbols and remarks, from numbers alone (values for the mover).
  static MateInfo MateOf(int comparableForMover);
  // `best` the mover's evaluation, `material` its material balance, `evalGain` of best.
  static RemarkChoice ChooseGoodMoveRemark(int gap, int gain, bool givesCheck, bool capture, int best, int material,
                                           int evalGain);
  // `onlyMoveAhead`: plies from the examined move to the last only move (-1 none).
  static RemarkChoice ChooseMistakeRemark(int change, int best, bool bestIsMate, int onlyMoveAhead);
  static RemarkChoice ChooseBetterLineRemark(int best, int nextEval, int exchange);
  static RemarkChoice ChooseAlternativeRemark(int altEval, int best, int score, bool sameTarget, int repeats);
  // The refutation event for the examined move's loss `change` and the reply's `d`.
  static int ChooseRefutationEvent(int change, int d);
  // The moves worth an alternative line: `lines` the survey, `scored` the legal moves
  // sorted by their static score.
  static std::vector<ScoredAlternative> SelectAlternatives(EvaluatedVariation& lines, const ScoredMoveList& scored,
                                                           bool moverIsBlack);

  // Writers at the move of the cursor's ply plus `offset`, clamped to the line.
  void AddText(const std::string& text, int offset, bool after);
  void SetSymbolsFromText(const std::string& text, int offset);
  void SetEvalSymbol(int code, int offset);
  void SetPrefixSymbol(int code, int offset);

  // Material of the cursor's position, x10 centipawns, for white (or black).
  int MaterialBalance(bool forBlack) const;
  static int MaterialBalance(const Position& position, bool forBlack);

  const EvalHistory& Evals() const { return evalHistory_; }
  bool StopRequested() const { return stopRequested_; }
  uint16_t Medals() const { return medals_; }
  int BookPly() const { return bookPly_; }
  // The novelty ply of the last reference search (-1 none).
  int NoveltyPly() const { return noveltyPly_; }
  // The plies the mistake test reported, in the order of the walk.
  const std::vector<int>& MistakePlies() const { return mistakePlies_; }
  // Whether a reference database (or source) takes part.
  bool HasReference() const { return reference_ != nullptr; }

 private:
  GameCursor& Cursor() const;
  bool Stopped() const { return stopRequested_; }
  void OpenReferenceDatabase(const std::string& path);
  int SearchReferenceGames();
  void MergeReferenceGame(const ReferenceEntry& entry);
  void ExamineFinalPosition();
  void ShowFinalContinuation(const Position& finalPosition);
  // The continuation from the cursor (inside a new line): searched positions appended
  // until the line ends.
  // Answers the line's last evaluation.
  EvalValue ExtendLine(EvalValue eval, int ownerSide, int32_t seconds, int depth);
  void ExaminePly(const Move& followingMove);
  // The 25-line survey of the cursor's position at depth 1.
  void SurveyCandidates();
  // A search of the cursor's position for `seconds` with `lines` lines.
  SessionResult SearchCurrent(int32_t seconds, int16_t lines);
  // An engine query of `position` as it stands (its side to move moves).
  bool QueryPosition(EngineQuery& query, const Position& position, int16_t lines, int16_t value, int16_t kind);
  // The played move from the cursor's position, completed from the board; false at
  // the end of the line.
  bool PlayedMove(Move& move) const;
  int Mover() const;
  int ForMover(const EvalValue& value) const;
  std::string RemarkText(const RemarkChoice& choice, const RemarkContext& context) const;
  RemarkContext ContextOf(const Move& move) const;
  // The ply of the move at the cursor's ply plus `offset`, clamped to the line (-1
  // without moves), and that move.
  int TargetPly(int offset) const;
  GameMove* TargetMove(int offset) const;
  void TraceManoeuvre(int ply, const Move& move);
  bool KingCastlesSoon(int ply, int side) const;

  GameManager& game_;
  EngineSession& session_;
  BookManager* book_;
  const AnalysisParams& params_;
  AnalysisHost& host_;
  DatabaseManager* databases_;
  std::unique_ptr<MoveTally> candidateMoves_;
  EvalValue currentEval_{kEvalNone, 0, 0};
  Move bestMove_;
  bool haveSearchResult_ = false;
  int16_t onlyMovePly_ = -1;
  bool stopRequested_ = false;
  int16_t lineCount_ = 1;
  EvalHistory evalHistory_;
  PlyMask plyMask_{};
  EvaluatedVariation candidateLines_;
  bool haveCandidateLines_ = false;
  std::unique_ptr<GameAnnotatorHooks> annotator_;
  int gameResult_ = 3;
  std::array<int16_t, 2> developmentRemarked_{};
  std::array<uint8_t, 2> outpostSquare_{255, 255};
  std::array<uint8_t, 2> minorPieceSquare_{255, 255};
  Database* referenceDatabase_ = nullptr;
  std::unique_ptr<ReferenceSource> reference_;
  struct PendingRemark {
    bool set = false;
    int16_t ply = 0;
    Move move;
    std::string text;
  } pendingRemark_;
  uint16_t medals_ = 0;
  std::vector<int> mistakePlies_;
  int bookPly_ = -1;
  int noveltyPly_ = -1;
};

}  // namespace zh
