#include "analysis/jobs/game_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "core/rules/board.h"
#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/game_merge.h"
#include "database/game/move_tree.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/engine_query.h"
#include "engines/game/game_end_tester.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Piece values by piece code (king, queen, knight, bishop, rook, pawn), in tenths.
constexpr int kPieceValues[8] = {0, 90, 80, 31, 34, 44, 11, 0};

// The side to move as 0 white, 1 black.
int SideOf(const Position& position) { return position.IsBlackToMove() ? 1 : 0; }

bool HasLegalMove(const Position& position) {
  MoveList legal;
  return legal.GenerateLegal(position) > 0;
}

// The evaluation's size as a comparable score; a mate counts near 20000.
constexpr int kMateSeen = 19900;

}  // namespace

// ---- tally ----

int16_t MoveTally::Count(const Move& move, int side) {
  for (int i = 0; i < size_; ++i) {
    Entry& e = entries_[static_cast<size_t>(i)];
    if (e.side == side && !e.move.Differs(move)) return ++e.count;
  }
  if (size_ >= kCapacity) return 0;
  entries_[static_cast<size_t>(size_++)] = Entry{move, side, 0};
  return 0;
}

// ---- the job ----

GameAnalysis::GameAnalysis(GameManager& game, EngineSession& session, BookManager* book,
                           const AnalysisParams& params, AnalysisHost& host, DatabaseManager* databases)
    : game_(game),
      session_(session),
      book_(book),
      params_(params),
      host_(host),
      databases_(databases),
      candidateMoves_(std::make_unique<MoveTally>()) {
  // A search to a fixed depth (the survey of the candidates) gets no more time than
  // a position's timed search.
  session_.SetDepthBound(static_cast<uint32_t>(std::max<int>(params_.plyDepth, 1)) * 1000);
  GameCursor& cursor = Cursor();
  cursor.Rewind();
  cursor.Rewind();
  TQGame& analysed = game_.Game();
  analysed.body.RemoveAnnotations(-1, true);
  cursor.StripGame();
  host_.RefreshViews();
  gameResult_ = analysed.header.GetResult();
  annotator_ = MakeGameAnnotator(analysed, evalHistory_, gameResult_);
  if (params_.reference && databases_ != nullptr) OpenReferenceDatabase(params_.referencePath);
}

GameAnalysis::~GameAnalysis() {
  reference_.reset();
  if (referenceDatabase_ != nullptr && databases_ != nullptr) databases_->Release(referenceDatabase_);
}

GameCursor& GameAnalysis::Cursor() const { return game_.Cursor(); }

void GameAnalysis::OpenReferenceDatabase(const std::string& path) {
  if (path.empty()) return;
  TQFileDatabase* database = databases_->Open(path, DatabaseManager::kUnknown);
  if (database == nullptr) return;
  // Without its openings key the database cannot be searched by position.
  if (!DatabaseManager::EnsureKeyOpen(*database, 4)) {
    databases_->Release(database);
    return;
  }
  referenceDatabase_ = database;
  reference_ = std::make_unique<DatabaseReferenceSource>(*database);
}

void GameAnalysis::Stop() {
  stopRequested_ = true;
  session_.Engine().StopSearch();
  host_.SetWorkAreaTitle(GetMessageText(msg::M_ANALYSIS_STOPPED));
}

// ---- engine operations ----

void GameAnalysis::SetLevel(int32_t value, bool byDepth, int16_t lines) {
  lineCount_ = lines;
  session_.SetLevel(value, byDepth, lineCount_);
}

SessionResult GameAnalysis::SearchAndWait() {
  SessionResult result = session_.SearchAndWait([this] { return JobShouldStop(stopRequested_, *this); });
  // An engine that went away or stopped answering ends the run as a stop does.
  if (result.end == SearchEnd::kEngineGone || result.end == SearchEnd::kNoAnswer) stopRequested_ = true;
  return result;
}

bool GameAnalysis::Analyse(const GameCursor& cursor, int32_t value, bool byDepth, EvaluatedVariation& line) {
  session_.SetGame(cursor);
  SetLevel(value, byDepth, 1);
  SessionResult result = SearchAndWait();
  if (!result.HasLine()) return false;
  line = result.line;
  return true;
}

bool GameAnalysis::AnalyseCurrent(EvaluatedVariation& line, int32_t value, bool byDepth, bool keep) {
  if (!Analyse(Cursor(), value, byDepth, line)) return false;
  currentEval_ = line.value;
  bestMove_ = line.Moves()[0];
  if (keep) {
    StoreEval(currentEval_, Cursor().Ply());
    haveSearchResult_ = true;
  }
  return true;
}

void GameAnalysis::StoreEval(const EvalValue& eval, int ply) {
  evalHistory_.ClearDepth(ply);
  evalHistory_.SetItem(ply, eval, 0);
}

// ---- material ----

int GameAnalysis::MaterialBalance(const Position& position, bool forBlack) {
  int white = 0, black = 0;
  for (const uint8_t piece : position.board.squares) {
    if (piece == kEmpty) continue;
    (ColourOf(piece) ? black : white) += kPieceValues[TypeOf(piece)];
  }
  return (forBlack ? black - white : white - black) * 10;
}

int GameAnalysis::MaterialBalance(bool forBlack) const { return MaterialBalance(Cursor().GetPosition(), forBlack); }

// ---- the run ----

bool GameAnalysis::Run(int startPly) {
  GameCursor& cursor = Cursor();
  stopRequested_ = false;
  const int firstSide = cursor.GetStartRecord().start.position.IsBlackToMove() ? 1 : 0;
  plyMask_ = BuildPlyMask(params_.sides, firstSide, gameResult_);
  host_.ClearMessageLine();
  cursor.GoToPly(1);
  developmentRemarked_ = {0, 0};
  outpostSquare_ = {255, 255};
  minorPieceSquare_ = {255, 255};

  int stopPly = -1;
  noveltyPly_ = -1;
  if (reference_) stopPly = SearchReferenceGames();

  cursor.Rewind();
  cursor.GoToPly(startPly < 3 ? cursor.LineEnd() : startPly);
  host_.RefreshViews();

  medals_ = 0;
  mistakePlies_.clear();
  bookPly_ = -1;
  ExamineFinalPosition();

  bool bookStop = false;
  while (cursor.Ply() > 1 && !Stopped() && !bookStop && cursor.Ply() > stopPly + 1) {
    const int p = cursor.Ply();
    Move following;
    if (const GameMove* next = p < cursor.LineEnd() ? cursor.GetMove(p) : nullptr)
      following = Move::FromGameMove(*next);
    cursor.Back(false);
    host_.RefreshViews();
    haveSearchResult_ = false;
    haveCandidateLines_ = false;
    const int ply = cursor.Ply();

    // The book ends the walk; with reference games their novelty does instead.
    if (ply <= kLastBookPly && !reference_ && book_ != nullptr && book_->HasMoves(cursor.GetPosition())) {
      if (GameMove* move = const_cast<GameMove*>(cursor.GetMove(ply)))
        AddCommentMark(*move, GetMessageText(msg::M_ANALYSIS_BOOK_POSITION));
      bookStop = true;
      bookPly_ = ply;
      continue;
    }
    if (ply < 0 || ply >= kMaskPlies || plyMask_[static_cast<size_t>(ply)] == 0 || Stopped()) continue;
    ExaminePly(following);
    if (params_.verbose && !Stopped()) {
      const EvalEntry& stored = evalHistory_.GetItem(ply);
      const int value = stored.Score().GetComparable();
      if (stored.kind != kEvalNone && value > -kQuietBand && value < kQuietBand) QuietRemarks();
    }
  }

  if (!Stopped() && annotator_->Run(bookPly_)) medals_ |= kAnnotatedMedal;
  game_.Game().body.ChangeMedals(medals_, true);
  return !stopRequested_;
}

void GameAnalysis::ExaminePly(const Move& followingMove) {
  onlyMovePly_ = -1;
  bool firstFlag = false;
  const bool onlyMoveFound = TestOnlyMove(firstFlag, 0) != 0;
  if (onlyMoveFound) onlyMovePly_ = static_cast<int16_t>(Cursor().Ply());
  bool mistake = false;
  int loss = 0;
  if (!onlyMoveFound && !Stopped()) {
    mistake = TestMistake(loss);
    if (mistake) {
      onlyMovePly_ = -1;
      mistakePlies_.push_back(Cursor().Ply());
    }
  }
  if (!Stopped()) {
    if (!mistake) {
      candidateMoves_->Clear();
      AlternativesPass(params_.plyDepth, 0, followingMove);
    }
    if (!Stopped() && !mistake)
      TestRefutation();
    else
      FlushPendingRemark();
  }
  if (onlyMoveFound) medals_ |= kOnlyMoveMedal;
  if (mistake && loss > kMedalLoss) medals_ |= kMistakeMedal;
}

// ---- the final position ----

void GameAnalysis::ExamineFinalPosition() {
  GameCursor& cursor = Cursor();
  const int32_t seconds = std::max<int32_t>(params_.plyDepth / 2, kFinalSeconds);
  const Position finalPosition = cursor.GetPosition();
  EvaluatedVariation line;
  if (HasLegalMove(finalPosition)) {
    AnalyseCurrent(line, seconds, false, true);
  } else if (cursor.Ply() > 0) {
    // Mate or stalemate: the position before the last move is searched.
    cursor.Back(false);
    AnalyseCurrent(line, seconds, false, true);
    cursor.Forward();
  }
  // A game without moves whose start is mate or stalemate has nothing to search.
  // The continuation belongs to the end of the game, not to a walk that starts earlier.
  if (Stopped() || cursor.Ply() < cursor.LineEnd()) return;

  const bool blackToMove = finalPosition.IsBlackToMove();
  const bool loserToMove =
      (gameResult_ == kWhiteWon && blackToMove) || ((gameResult_ == kBlackWon || gameResult_ == kNoResult) && !blackToMove);
  if (loserToMove && !finalPosition.IsInCheck()) ShowFinalContinuation(finalPosition);
}

namespace {

// A pass is no move of the game's notation: readers of the stored game would stop at
// it. The line built with the pass (the last move, the pass, the continuation) keeps
// the last move; the pass and what follows become its comment, "If Black passes: 38.
// d8=Q+ Kg7 ...". The cursor stands at the line's end and ends after the last move.
void WritePassAsComment(GameCursor& cursor, int passPly) {
  std::vector<GameMove> continuation;
  while (cursor.Ply() > passPly + 1 && cursor.LastMove() != nullptr) {
    continuation.insert(continuation.begin(), *cursor.LastMove());
    cursor.Back(false);
  }
  if (cursor.Ply() != passPly + 1) return;
  Position position = cursor.GetPosition();
  const bool blackPasses = !position.IsBlackToMove();
  cursor.Back(false);
  cursor.DeleteRemainder();
  GameMove* last = const_cast<GameMove*>(cursor.LastMove());
  if (last == nullptr || continuation.empty()) return;
  // The moves as the game's PGN writes them.
  NotationFormatter formatter(&cursor.GetStartRecord());
  formatter.promotionSeparator = '=';
  formatter.longCastling = {'O', '-', 'O', '-', 'O'};
  formatter.shortCastling = {'O', '-', 'O'};
  std::string text = GetMessageText(blackPasses ? msg::M_ANALYSIS_BLACK_PASSES : msg::M_ANALYSIS_WHITE_PASSES);
  int ply = passPly + 1;
  for (const GameMove& move : continuation) {
    if (!position.IsBlackToMove() || ply == passPly + 1) text += " " + formatter.FormatMovePrefix(ply).ToUtf8();
    position.DoGameMove(move);
    text += (text.empty() || text.back() == ' ' ? "" : " ") + formatter.FormatMove(position, move).ToUtf8();
    ++ply;
  }
  AddComment(*last, text, true, 0);
}

}  // namespace

// The winner's continuation from the final position, as the query finds it with the
// loser passing, goes after the last move as a line of its own: the last move, then the
// continuation after the pass in a comment.
void GameAnalysis::ShowFinalContinuation(const Position& finalPosition) {
  GameCursor& cursor = Cursor();
  EngineQuery query;
  if (!query.Run(finalPosition, 1, params_.plyDepth, 0) || Stopped()) return;
  const EvaluatedLine& answer = query.GetLine(0);
  if (answer.line.Count() == 0 || finalPosition.IsCheckmate() || cursor.Ply() == 0) return;
  const int end = cursor.Ply();
  const int ownerSide = 1 - SideOf(finalPosition);
  cursor.Back(false);
  const GameMove last = *cursor.GetMove(cursor.Ply());
  if (cursor.BeginNewLine() == 0) {
    const Move& first = answer.line.Moves()[0];
    const int pass = last.to;
    if (cursor.AddMove(last.from, last.to, last.promotion, 2) == 0 && cursor.AddMove(pass, pass, 0, 2) == 0 &&
        cursor.AddMove(first.from, first.to, first.promotion, 2) == 0)
      ExtendLine(answer.value, ownerSide, params_.plyDepth, 0);
    WritePassAsComment(cursor, end);
    cursor.EndLine();
  }
  cursor.GoToPly(end);
  host_.RefreshViews();
}

EvalValue GameAnalysis::ExtendLine(EvalValue eval, int ownerSide, int32_t seconds, int depth) {
  GameCursor& cursor = Cursor();
  EvalValue lastEval = eval;
  bool mateSeen = eval.kind == kEvalMate;
  int sinceCheck = cursor.GetPosition().IsInCheck() ? 0 : 99;
  GameEndTester gameEnd;
  bool lastCaptured = cursor.LastMove() != nullptr && cursor.LastMove()->captured != 0;
  int plies = 0;
  while (!Stopped() && cursor.Ply() < kMaskPlies - 1) {
    const Position position = cursor.GetPosition();
    if (!HasLegalMove(position)) break;
    const bool skipCheck = depth > 0 && plies > 1 ? sinceCheck == 0 : lastCaptured || sinceCheck < 2;
    if (!skipCheck && SideOf(position) != ownerSide && !mateSeen && !position.IsInCheck()) {
      // The line goes on only while the owner's threat still changes the evaluation.
      EngineQuery query;
      host_.FreezeSearchDisplay(0);
      const bool answered = query.Run(position, 1, static_cast<int16_t>(std::max(seconds / 3, 3)), 0);
      host_.ThawSearchDisplay();
      const EvalValue& threat = query.GetLine(0).value;
      const int margin = depth == 0 ? 80 : 200;
      if (answered && threat.kind != kEvalNone &&
          std::abs(threat.GetComparable() - lastEval.GetComparable()) <= margin)
        break;
    }
    if (Stopped()) break;
    session_.SetPosition(position);
    SetLevel(std::max(seconds * 2 / 3, 1), false, 1);
    const SessionResult result = SearchAndWait();
    if (!result.HasLine()) break;
    const Move& next = result.line.Moves()[0];
    if (cursor.AddMove(next.from, next.to, next.promotion, 2) != 0) break;
    ++plies;
    if (!Stopped() && depth < params_.varDepth && result.line.value.kind != kEvalMate &&
        SideOf(position) == ownerSide) {
      cursor.Back(false);
      haveCandidateLines_ = haveSearchResult_ = false;
      AlternativesPass(std::max(seconds / 3, 5), depth + 1, next);
      cursor.Forward();
      haveCandidateLines_ = haveSearchResult_ = false;
    }
    if (lastEval.kind != kEvalMate) lastEval = result.line.value;
    mateSeen = mateSeen || std::abs(result.line.value.GetComparable()) > kMateSeen;
    if (gameEnd.Test(cursor) != kGameGoesOn) break;
    const Position after = cursor.GetPosition();
    sinceCheck = after.IsInCheck() ? 0 : sinceCheck + 1;
    lastCaptured = cursor.LastMove() != nullptr && cursor.LastMove()->captured != 0;
    if (depth == 0 && plies == 1 && !Stopped()) {
      // The engine's first own move of the line may be an only move as well.
      cursor.Back(false);
      bool first = false;
      TestOnlyMove(first, 1);
      cursor.Forward();
    }
  }
  if (lastEval.kind != kEvalNone && cursor.Ply() > 0) cursor.SetPositionSymbol(cursor.Ply() - 1, lastEval.GetSymbolCode());
  return lastEval;
}

// ---- reference games ----

int GameAnalysis::SearchReferenceGames() {
  GameCursor& cursor = Cursor();
  cursor.Rewind();
  const int lineEnd = cursor.LineEnd();
  const std::vector<ReferenceEntry> found = reference_->FindGames(cursor, kReferenceGames);
  const GameHeader& header = game_.Game().header;
  const ReferenceChoice choice =
      ChooseReferenceGames(found, lineEnd, PlayerText(header.white.LastName(), header.white.FirstName()),
                           PlayerText(header.black.LastName(), header.black.FirstName()));
  if (choice.noveltyPly < 0) return -1;
  for (const size_t index : choice.merged) {
    if (Stopped()) break;
    MergeReferenceGame(found[index]);
  }
  cursor.Rewind();
  cursor.SetPositionSymbol(choice.noveltyPly, kNoveltySymbol);
  noveltyPly_ = choice.noveltyPly;
  return choice.noveltyPly;
}

void GameAnalysis::MergeReferenceGame(const ReferenceEntry& entry) {
  TQGame other;
  if (reference_->LoadGame(entry.number, other) != 0) return;
  // Only its main line, up to the plies kept after it leaves the analysed line.
  GameCursor line(&other);
  line.StripGame();
  line.GoToPly(entry.leavingPly + kMergedPlies);
  line.DeleteRemainder();
  line.Rewind();
  GameCursor& cursor = Cursor();
  cursor.Rewind();
  // The line is cut already: the merge's own limits (a counter above 0) take all of it.
  int counter = 1;
  MergeGames(cursor, line, counter, true);
  cursor.Rewind();
}

}  // namespace zh
