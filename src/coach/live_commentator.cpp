/*
 * Decides when the coach speaks during a game and which remark it makes, while a Chatter finds the
 * words. An event of the game arrives as a call, the Chatter composes a text, and Deliver speaks
 * it or puts it on the message line. After a move, CommentOnMove gathers the facts once and hands
 * them to a chain of rules, where the first rule that speaks ends the search. Counters and flags
 * in the object limit how often a remark returns, and StartGame resets the per-game ones, so it
 * has to run before the first move of a new game. The newest commentator sits in a shared slot
 * through which the window's voice finds it.
 */
#include "coach/live_commentator.h"

#include <cstdlib>

#include "shell/app_params.h"
#include "shell/coach_voice.h"
#include "coach/chatter.h"
#include "coach/patterns.h"
#include "coach/pawn_structure.h"
#include "coach/sound_effects.h"
#include "coach/talk_item.h"
#include "core/rules/square_list.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "database/eco_table.h"
#include "database/game/game_cursor.h"
#include "engines/eval_watch.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// The slot is handed out by reference, so the constructor can put itself in and the destructor can
// put the earlier commentator back.
LiveCommentator*& CurrentCommentator() {
  static LiveCommentator* current = nullptr;
  return current;
}

// Looked up again for each remark, so a voice installed after a commentator was made is used from
// its next remark on.
LiveVoice& InstalledVoice() {
  static LiveVoice voice;
  return voice;
}

// The game window's coach: the installed voice's coach words the remarks, the
// program's commentator takes the scores per ply.
class WindowVoice final : public CoachVoice {
 public:
  std::string EventRemark(int event, bool speak) override {
    Chatter* chatter = TheChatter();
    if (!chatter) return {};
    chatter->SayEvent(event, {});
    return Spoken(*chatter, speak);
  }

  // The sign picks the side and the wording gets the size: -150 becomes SayEngineBetter(150),
  // while 0 counts as the user's side.
  std::string MarginRemark(int userMargin, bool speak) override {
    Chatter* chatter = TheChatter();
    if (!chatter) return {};
    if (userMargin >= 0)
      chatter->SayUserBetter(userMargin);
    else
      chatter->SayEngineBetter(-userMargin);
    return Spoken(*chatter, speak);
  }

  // Goes to the commentator that is current at this moment; with none the link is dropped, and a
  // commentator made later does not receive it.
  void SetEvalHistory(std::function<const EvalHistory*()> evals) override {
    if (LiveCommentator* live = LiveCommentator::Current()) live->SetEvalHistory(std::move(evals));
  }

 private:
  static Chatter* TheChatter() {
    const LiveVoice& voice = InstalledVoice();
    return voice.chatter ? voice.chatter() : nullptr;
  }

  // The composed remark; with `speak` its prepared talk follows what is being spoken.
  static std::string Spoken(Chatter& chatter, bool speak) {
    // Copied out before speaking, so the returned text does not depend on what SpeakText leaves
    // behind.
    std::string text = chatter.GetText();
    if (speak) chatter.SpeakText(kTalkAppend);
    return text;
  }
};

// A single instance with a lasting address, which the destructor of LiveCommentator compares to
// see whether this voice is still the installed one.
WindowVoice& TheWindowVoice() {
  static WindowVoice voice;
  return voice;
}

// Without a score the limits of the piece and rook rules see 0.
constexpr int kNoScore = 0;
// Material of pieces and pawns above which castling and rook moves are worth a word.
constexpr int kMiddlegameMaterial = 1800;
constexpr int kOpeningLastPly = 31;

// Switches the coach's time-based choice off for a step and back when it ends.
class TimeBasedChoiceOff {
 public:
  // SetTimeBasedChoice answers the earlier setting, which is kept for the destructor, so nested
  // uses unwind to the right value.
  explicit TimeBasedChoiceOff(Chatter& chatter)
      : chatter_(chatter), before_(chatter.SetTimeBasedChoice(false)) {}
  ~TimeBasedChoiceOff() { chatter_.SetTimeBasedChoice(before_); }
  TimeBasedChoiceOff(const TimeBasedChoiceOff&) = delete;
  TimeBasedChoiceOff& operator=(const TimeBasedChoiceOff&) = delete;

 private:
  Chatter& chatter_;
  bool before_;
};

// The pawn on the square is passed (not merely a pawn of a file that holds a passed one).
bool IsPassedPawnOn(const Board& board, int square) {
  // The passed pawns are worked out for the colour standing on the square, so the caller must
  // already know that a pawn is there.
  PawnMap white, black, passed;
  BuildPawnMaps(board, white, black);
  PassedPawns(ColourOf(board.squares[square]) ? 1 : 0, white, black, passed);
  return passed.Has(square);
}

int MaterialOf(const Position& position, int side) {
  return position.GetMaterialSum(side, false) + position.GetMaterialSum(side, true);
}

}  // namespace

EngineEvaluation LiveEvaluation(const EvalWatch* watch) {
  EngineEvaluation evaluation;
  if (!watch) return evaluation;
  evaluation.score = watch->GetLastScore();
  evaluation.swing = watch->LastSwing();
  return evaluation;
}

void SetLiveVoice(LiveVoice voice) {
  InstalledVoice() = std::move(voice);
}

const LiveVoice& InstalledLiveVoice() { return InstalledVoice(); }

// What the rules know of the move just played.
struct LiveCommentator::MoveFacts {
  // These three refer to the arguments of CommentOnMove, so the facts must not outlive that call.
  const Move& move;
  const Position& position;
  const Move& previousMove;
  bool byEngine;
  int piece;  // 1 king .. 6 pawn
  int mover;  // 0 white, 1 black
  bool capture;
  bool engineWhite;  // the engine holds white
  bool hasScore;
  bool mate;  // the score is a mate
  int score;  // white's view
  int absScore;
  int swing;
  int plies;
};

// The links must be usable already, because StartGame asks them for the settings and the voice.
// That call also counts: it raises gamesStarted from 0 to 1 before any game has been played.
LiveCommentator::LiveCommentator(Links links)
    : links_(std::move(links)), previous_(CurrentCommentator()) {
  CurrentCommentator() = this;
  SetCoachVoice(&TheWindowVoice());
  StartGame();
}

LiveCommentator::~LiveCommentator() {
  // Only the current commentator gives the slot back, to the one it displaced. The window voice is
  // withdrawn when no commentator is left, and only if nobody else has installed another voice
  // since.
  if (CurrentCommentator() == this) CurrentCommentator() = previous_;
  if (!CurrentCommentator() && InstalledCoachVoice() == &TheWindowVoice()) SetCoachVoice(nullptr);
}

LiveCommentator* LiveCommentator::Current() {
  return CurrentCommentator();
}

// A chatter link that is set decides alone, even when it answers null; the installed voice is
// asked only when the link is empty.
Chatter* LiveCommentator::Voice() const {
  if (links_.chatter) return links_.chatter();
  return InstalledVoice().chatter ? InstalledVoice().chatter() : nullptr;
}

// A hold comes before the setting, and without a settings record the coach counts as on.
bool LiveCommentator::CoachOn() const {
  if (chatterHeld) return false;
  const AppParams* app = links_.app ? links_.app() : nullptr;
  return app ? app->chatter : true;
}

// Without a settings record this is off, the opposite default to CoachOn.
bool LiveCommentator::Garrulous() const {
  const AppParams* app = links_.app ? links_.app() : nullptr;
  return app && app->garrulous;
}

// Gate(60) passes for draws 0 to 59. A garrulous coach passes without drawing, so the setting also
// changes how many random numbers are used up.
bool LiveCommentator::Gate(int percent) const {
  return Garrulous() || static_cast<int>(Random().Next() % 100) < percent;
}

// Without a game this is 0, which keeps the rules that wait for a later ply silent.
int LiveCommentator::Plies() const {
  return game_ ? game_->Cursor().Ply() : 0;
}

bool LiveCommentator::EngineToMove() const {
  return game_ && game_->IsEngineToMove();
}

// ---- the game's frame

void LiveCommentator::StartGame() {
  // Reset with the coach off too, because RemarkOnDrawOffer counts offers in that state as well.
  drawOffers = 0;
  if (CoachOn()) {
    takeBacks = 0;
    clockRemarkMade = onceRemarkMade = developmentRemarkMade = openingDone = 0;
    longestThinkRemarked = 0;
    clockRemarkAllowed = 1;
    Chatter* chatter = Voice();
    // The count is tested before it is raised. The constructor leaves it at 1, so the first later
    // call is silent and the second one says SayGameCount(2).
    if (gamesStarted > 1 && chatter) {
      chatter->SayGameCount(gamesStarted);
      talkKind = kTalkGreeting;
      Deliver(false);
    }
  }
  ++gamesStarted;
}

// The bands are up to 1, 2 to 15, 16 to 50 and above 50; the tests run out of numeric order, so
// the last branch is the 16 to 50 one.
void LiveCommentator::GreetByStartCount(int32_t starts) {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  if (starts <= 1)
    chatter->SayGeneralEvent111();
  else if (starts > 50)
    chatter->SayGeneralEvent114();
  else if (starts < 16)
    chatter->SayGeneralEvent112();
  else
    chatter->SayGeneralEvent113();
  talkKind = kTalkGreeting;
  Deliver(false);
  // RemarkOnClock makes no spoken remark until this is set. StartGame leaves it alone, so one
  // greeting serves the later games too.
  greetingMade = 1;
}

void LiveCommentator::RemarkAtStart(int flag) {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter || !Gate(60)) return;
  if (flag)
    chatter->SayGameEvent44();
  else
    chatter->SayGameEvent43();
  talkKind = kTalkStart;
  Deliver(false);
}

bool LiveCommentator::RemarkOnOpening(uint16_t eco) {
  Chatter* chatter = Voice();
  // Cleared before the conditions are tested, so a call that finds nothing to say leaves no
  // earlier remark in the Chatter.
  if (chatter) chatter->ClearText();
  const int plies = Plies();
  bool made = false;
  if (!openingDone && plies >= 2 && chatter && game_) {
    // A code of 0 means that the caller has none, and the game's own moves are classified instead.
    if (eco == 0) {
      EcoTable* table = CurrentEcoTable();
      eco = table ? table->Classify(game_->Cursor(), false) : 0;
    }
    // openingDone is set only after a successful remark, so an opening that yields nothing at ply
    // 4 is tried again at the next call.
    if (chatter->TalkOpening(eco)) {
      openingDone = 1;
      Deliver(false);
      made = true;
    }
  }
  // Tested after the attempt, so ply 31 still gets its chance; from then on the subject is closed,
  // spoken or not.
  if (plies >= kOpeningLastPly) openingDone = 1;
  return made;
}

// ---- the move comment

void LiveCommentator::CommentOnMove(const Move& move, const Position& position,
                                    const Move& previousMove, bool byEngine) {
  // Collects the facts and runs the rules in a fixed order of importance, stopping at the first
  // that speaks. The rules fetch the voice again without a null test, so the check below has to
  // stay ahead of them.
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter || !IsOnBoard(move.to)) return;
  const int code = position.board.squares[move.to];
  if (code == kEmpty) return;
  talkKind = kTalkMove;
  // The position stands after the move, so if black is to move now, white has just moved.
  const int mover = position.IsBlackToMove() ? 0 : 1;
  // After a promotion the type comes from the board, so a pawn that became a queen is judged as a
  // queen.
  const int piece =
      move.piece != 0 && !(move.kind & kPromotion) ? TypeOf(move.piece) : TypeOf(code);
  const bool capture = (move.kind & kCapture) != 0 || move.captured != 0;
  // A new move reopens the clock remark and, on the next line, the tick; RemarkOnClock closes each
  // after using it.
  clockRemarkAllowed = 1;
  tickPlayed = 0;
  // Lives to the end of the method, so the delivery below still runs with the time-based choice
  // off.
  const TimeBasedChoiceOff choice(*chatter);

  const EngineEvaluation evaluation = links_.evaluation ? links_.evaluation() : EngineEvaluation{};
  const LiveSwitches switches = links_.switches ? links_.switches() : LiveSwitches{};
  const bool hasScore = evaluation.score.kind != kEvalNone && !switches.noEvaluation;
  const int score = hasScore ? evaluation.score.GetComparable() : kNoScore;
  const bool mate = hasScore && evaluation.score.kind == kEvalMate;
  // The values must follow the order of the fields. The engine's colour comes from byEngine !=
  // (mover == 1): an engine move by white gives true, a user move by black gives true as well, an
  // engine move by black gives false.
  const MoveFacts m{move,
                    position,
                    previousMove,
                    byEngine,
                    piece,
                    mover,
                    capture,
                    byEngine != (mover == 1),
                    hasScore,
                    mate,
                    score,
                    std::abs(score),
                    evaluation.swing,
                    Plies()};

  bool spoke = ScoreRules(m) || CastlingRule(m) || PieceRules(m) || CaptureAndCheckRules(m);
  if (!spoke) {
    const int attack = AttackRules(m);
    // A negative answer means that the attack rules chose silence, so the later rules are skipped
    // and the old text is cleared.
    if (attack < 0) {
      chatter->ClearText();
    } else {
      spoke = attack > 0 || LongMoveRules(m) || EvaluationRules(m);
      if (!spoke) EngineRemark(m);
    }
  }
  // Also runs after silence: with speech off, the empty text then blanks the message line instead
  // of leaving the last remark there.
  Deliver(false);
}

// An engine move is remarked on when the score swung by more than 100 its way: with the engine
// black, a swing of -150 gives SaySwing(150). A user move gets the development remark once per
// game, between plies 13 and 19.
bool LiveCommentator::ScoreRules(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  if (m.byEngine) {
    if (m.hasScore && std::abs(m.swing) > 100 && (m.swing > 0) == m.engineWhite) {
      chatter.SaySwing(std::abs(m.swing));
      return true;
    }
    return false;
  }
  if (m.plies > 12 && m.plies < 20 && !developmentRemarkMade &&
      DevelopmentScore(m.position, m.mover) < 6) {
    chatter.SayGameEvent88();
    developmentRemarkMade = 1;
    return true;
  }
  return false;
}

bool LiveCommentator::CastlingRule(const MoveFacts& m) {
  if (!(m.move.kind & kCastleBits) || m.piece != kKing) return false;
  // With little material left the king's shelter no longer matters, so castling passes without a
  // word.
  if (MaterialOf(m.position, m.mover) <= kMiddlegameMaterial) return false;
  const Wing wing = FileOf(m.move.to) == 6 ? kKingSide : kQueenSide;
  // The board already shows the king castled; a shelter of 8 or more on that wing needs no remark.
  if (KingShelterScore(m.position.board, wing, m.mover) >= 8) return false;
  Voice()->SayGameEvent89or90(m.byEngine);
  return true;
}

bool LiveCommentator::PieceRules(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  const Board& board = m.position.board;
  const int to = m.move.to;
  // A remark worth making early in the game more often than later.
  auto earlyGate = [&](int always, int early) {
    // Before ply 60 there are two chances: (30, 70) passes with 30 percent plus 70 percent of the
    // remaining 70, about 79 in all, and later with 30 only.
    return Gate(always) || (m.plies < 60 && Gate(early));
  };
  if ((m.piece == kKnight || m.piece == kBishop || m.piece == kRook) && !m.capture &&
      m.absScore < 400 && IsOutpost(to, m.mover, board) && earlyGate(30, 70)) {
    chatter.SayGameEvent82or83(m.byEngine);
    return true;
  }
  int pawnSquare = 0;
  if ((m.piece == kKnight || m.piece == kBishop) && !m.capture && m.absScore < 400 &&
      IsBlockadeOfWeakPawn(to, m.mover, board, pawnSquare) && earlyGate(30, 70)) {
    chatter.SayGameEvent91or92(m.byEngine);
    return true;
  }
  // Measures the queen's distance to the enemy king before and after the move. Going from 7 to 3
  // is remarked on with 3; a change of only one step is not, nor is a queen ending more than 4
  // away.
  if (m.piece == kQueen && !m.capture) {
    const int king = m.mover == 0 ? m.position.blackKing : m.position.whiteKing;
    const int d1 = ManhattanDistance(king, m.move.from);
    const int d2 = ManhattanDistance(king, to);
    if (d2 <= 4 && std::abs(d1 - d2) > 1) {
      chatter.SayQueenNearKing(d2, m.byEngine);
      return true;
    }
  }
  if (m.piece == kPawn && m.absScore < 400 && !m.capture && IsPassedPawnOn(board, to) &&
      earlyGate(20, 60)) {
    chatter.SayGameEvent104or103(m.byEngine);
    return true;
  }
  return false;
}

bool LiveCommentator::CaptureAndCheckRules(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  // Taking back on the square of the previous move is expected, so it is not announced as a
  // capture, though it may still be announced as a check.
  const bool recapture = !m.previousMove.IsNull() && m.previousMove.to == m.move.to;
  if (m.capture && !recapture && m.plies >= 11 && Gate(60)) {
    chatter.SayGameEvent62or47(m.byEngine);
    return true;
  }
  if (m.position.IsInCheck()) {
    chatter.SayGameEvent61or48(m.byEngine);
    return true;
  }
  return false;
}

// The rules run from the queen under attack through advanced knights and pawns to rooks on open
// files.
int LiveCommentator::AttackRules(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  const Board& board = m.position.board;
  const int to = m.move.to;
  const int opponent = 1 - m.mover;
  // What the moved piece could take with its side to move again: a queen it attacks
  // but may not take (pinned, or guarded against the king) is not under attack.
  Position again = m.position;
  again.side = static_cast<uint32_t>(m.mover);
  // The en-passant right belonged to the opponent, so it must not survive the change of turn.
  again.epFile = 0;
  SquareList targets;
  again.GetMoveTargets(to, targets);
  const int queen = kQueen | (opponent == 1 ? kBlackBit : 0);
  bool attacksQueen = false;
  for (int i = 0; i < targets.count; ++i)
    attacksQueen |= board.squares[targets.squares[i]] == queen;
  if (attacksQueen && m.piece != kQueen && Gate(60)) {
    chatter.SayGameEvent63or49(m.byEngine);
    return 1;
  }
  const bool opponentHasQueen = !m.position.GetPieceSquares(kQueen, opponent).IsEmpty();
  const int rank = RankOf(to);
  // Ranks count from 0, so this is the fifth rank or beyond as the mover sees it. A failed gate
  // ends the whole comment, which keeps weaker remarks from taking this one's place.
  if (opponentHasQueen && m.piece == kKnight && (m.mover == 0 ? rank >= 4 : rank <= 3)) {
    if (!Gate(60)) return -1;
    chatter.SayGameEvent100or99(m.byEngine);
    return 1;
  }
  // The sixth rank or beyond from the mover's side, and no gate: this remark comes whenever the
  // earlier rules were silent.
  if (opponentHasQueen && m.piece == kPawn && (m.mover == 0 ? rank >= 5 : rank <= 2)) {
    chatter.SayGameEvent102or101(m.byEngine);
    return 1;
  }
  if (m.piece == kRook && FileOf(m.move.from) != FileOf(to) &&
      MaterialOf(m.position, m.mover) > kMiddlegameMaterial) {
    const int file = FileOf(to);
    // An open file is never called half-open: when its own remark is not made, none is.
    if (IsOpenFile(board, file)) {
      if (!m.capture && m.absScore < 500 && Gate(50)) {
        chatter.SayGameEvent84or85(m.byEngine);
        return 1;
      }
    } else if (IsHalfOpenFile(board, m.mover, file) && m.absScore < 500 && Gate(65)) {
      chatter.SayGameEvent86or87(m.byEngine);
      return 1;
    }
  }
  return 0;
}

bool LiveCommentator::LongMoveRules(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  const int ranks = RankOf(m.move.to) - RankOf(m.move.from);
  const int k = std::abs(ranks);
  if (k >= 4 && m.plies > 35 && Gate(70)) {
    // Ranks grow towards black's side, so a positive difference is an advance for white and a
    // retreat for black.
    const bool forward = m.mover == 0 ? ranks > 0 : ranks < 0;
    if (forward)
      chatter.SayLongMoveForward(k, m.byEngine);
    else
      chatter.SayLongMoveBack(k, m.byEngine);
    return true;
  }
  // Only moves towards the a-file count.
  const int f = FileOf(m.move.from) - FileOf(m.move.to);
  // A move from the h-file to the c-file has f = 5 and gets the first remark; a rook going from h1
  // to e1 has f = 3 and ends on file 4, which gets the second.
  if (f >= 2 && m.plies > 30) {
    if (f > 4) {
      chatter.SayGameEvent68or54(m.byEngine);
      return true;
    }
    const int file = FileOf(m.move.to);
    if (m.piece == kRook && (file == 3 || file == 4)) {
      chatter.SayGameEvent81();
      return true;
    }
  }
  return false;
}

bool LiveCommentator::EvaluationRules(const MoveFacts& m) {
  if (!m.hasScore || m.plies <= 25) return false;
  if (m.absScore > 100) {
    const EvalHistory* evals = links_.evals ? links_.evals() : nullptr;
    // The means of the last 6 and the last 20 plies up to this one.
    const int mean6 = evals ? evals->GetAverage(m.plies, 5) : 0;
    const int mean20 = evals ? evals->GetAverage(m.plies, 19) : 0;
    const int diff = mean6 - mean20;
    if (std::abs(diff) > 200 && Gate(20)) {
      // True when the trend runs against the engine. With the engine white, means of -50 and 200
      // give a difference of -250 and event 58; with the engine black the same numbers give event
      // 78.
      if ((diff < 0) == m.engineWhite)
        Voice()->SayGameEvent58();
      else
        Voice()->SayGameEvent78();
      return true;
    }
    if (!Gate(15)) return false;
    ScoreRemark(m);
    return true;
  }
  if (m.absScore > 40 && Gate(15)) {
    ScoreRemark(m);
    return true;
  }
  return false;
}

// The score is white's view, so a negative one with the engine white, or a positive one with the
// engine black, favours the user. The caller must have a score.
void LiveCommentator::ScoreRemark(const MoveFacts& m) {
  // A mate counts below 20000 as a comparable value; the coach's mate form of the
  // engine's remark is asked for by a value above every such score.
  if ((m.score < 0) == m.engineWhite)
    Voice()->SayUserBetter(m.absScore);
  else
    Voice()->SayEngineBetter(m.mate ? kMateScore + 1 : m.absScore);
}

// The last resort after all other rules: one special remark per game if the engine allows it,
// otherwise silence.
void LiveCommentator::EngineRemark(const MoveFacts& m) {
  Chatter& chatter = *Voice();
  // Every silent ending clears the remark, so that the last one is not shown again.
  if (Gate(15) && m.plies > 20 && !onceRemarkMade && links_.engineRemarks &&
      links_.engineRemarks()) {
    chatter.SayGameEvent93or94(m.byEngine);
    onceRemarkMade = 1;
    return;
  }
  chatter.ClearText();
}

// ---- the clock, take-backs, offers and the end

void LiveCommentator::RemarkOnClock(int32_t elapsed) {
  // Runs while a move is being thought about and has two independent parts, a spoken remark and a
  // single tick. The tick needs no Chatter and no greeting.
  Chatter* chatter = Voice();
  const LiveSwitches switches = links_.switches ? links_.switches() : LiveSwitches{};
  if (!CoachOn() || !switches.gameRunning || !game_) return;
  if (links_.ratedGame && links_.ratedGame()) return;
  // A game that has ended (lost on time among others) has no clock to speak of: the
  // tick that ends it says nothing, nor does a clock still counting after it.
  if (game_->ResultCode() != kNoResult) return;
  const bool engineToMove = EngineToMove();
  if (chatter && greetingMade && clockRemarkAllowed && Plies() > 8) {
    // The first remark of a game comes without a gate. Later ones need more than 15 seconds and a
    // new longest think: after a remark at 20 seconds, a think of 18 stays silent and one of 21
    // may speak.
    if (!clockRemarkMade) {
      chatter->SayGameEvent79or59(engineToMove);
      clockRemarkAllowed = 0;
      clockRemarkMade = 1;
      Deliver(false);
    } else if (elapsed > 15 && switches.laterClockRemarks && elapsed > longestThinkRemarked &&
               Gate(40)) {
      longestThinkRemarked = elapsed;
      clockRemarkAllowed = 0;
      chatter->SayGameEvent80or60(engineToMove);
      Deliver(false);
    }
  }
  const AppParams* app = links_.app ? links_.app() : nullptr;
  const bool sound = app ? app->sound : true;
  // The tick is meant for the user's thinking time, once per move.
  if (!engineToMove && switches.laterClockRemarks && !tickPlayed && sound) {
    SoundEffects* effects = links_.effects             ? links_.effects()
                            : InstalledVoice().effects ? InstalledVoice().effects()
                                                       : nullptr;
    if (effects) effects->PlayTick();
    // Set even when there are no sound effects, so the search for them is not repeated until the
    // next move.
    tickPlayed = 1;
  }
}

// The wording changes with each take-back up to the fourth and stays there for the rest; StartGame
// begins the series again.
void LiveCommentator::RemarkOnTakeBack() {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  switch (takeBacks) {
    case 0:
      chatter->SayGameEvent107();
      break;
    case 1:
      chatter->SayGameEvent108();
      break;
    case 2:
      chatter->SayGameEvent109();
      break;
    default:
      chatter->SayGameEvent110();
      break;
  }
  ++takeBacks;
  Deliver(false);
}

void LiveCommentator::OnGameEnd(int code) {
  Chatter* chatter = Voice();
  const LiveSwitches switches = links_.switches ? links_.switches() : LiveSwitches{};
  // The switch for end remarks also overrides a held coach, because CoachOn covers both the hold
  // and the setting.
  if ((!CoachOn() && !switches.endRemarksWithCoachOff) || !chatter) return;
  if (code == 1) {
    chatter->SayGameEvent42();
  } else if (code == kEngineWins) {
    // The user has the side opposite to the engine; without a game the user counts as white.
    const int userSide = game_ && game_->EngineSide() == 0 ? 1 : 0;
    chatter->SayResignation(Plies(), userSide);
  } else if (code == kUserWins) {
    chatter->SayGameEvent41();
  }
  Deliver(false);
}

void LiveCommentator::RemarkOnDrawOffer() {
  // Counted before the coach is asked, so an offer made in silence still moves the later wording
  // on.
  ++drawOffers;
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  if (drawOffers == 1)
    chatter->SayGameEvent117();
  else if (drawOffers == 2)
    chatter->SayGameEvent118();
  else
    chatter->SayGameEvent119();
  Deliver(false);
}

void LiveCommentator::RemarkIdle() {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  chatter->SayGameEvent45();
  Deliver(false);
}

void LiveCommentator::AnnounceEngineGame() {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  chatter->SayGeneralEvent116();
  Deliver(false);
}

void LiveCommentator::RemarkFromTutorDialog() {
  Chatter* chatter = Voice();
  if (!CoachOn() || !chatter) return;
  chatter->SayGameEvent32();
  Deliver(false);
}

void LiveCommentator::Deliver(bool textWanted) {
  Chatter* chatter = Voice();
  const AppParams* app = links_.app ? links_.app() : nullptr;
  // Speech replaces the message line unless the caller wants the text too; with speech off the
  // text is shown whatever was asked.
  if (app && app->talk) {
    if (chatter) chatter->SpeakText(static_cast<uint16_t>(talkKind));
    if (!textWanted) return;
  }
  const std::string text = chatter ? chatter->GetText() : std::string();
  // A single blank stands for no remark, so the line is overwritten rather than left as it was; a
  // real remark is put in quotation marks.
  const std::string line = text.empty() ? std::string(" ") : "\"" + text + "\"";
  if (game_)
    game_->ShowMessageLine(line);
  else
    GameWindowDisplay().ShowMessageLine(line);
}

}  // namespace zh
