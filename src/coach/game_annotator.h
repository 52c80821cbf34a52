// The game annotator: after the full-game analysis has evaluated a game ply by ply it
// explains the game in words. It finds the phases in which one side held the
// initiative, the files that runs of pawn moves opened and who used them, the passed
// pawns that appeared and were pushed, growing pressure on weak pawns, pawn advances
// being prepared and the attacks of pieces that manoeuvred and then threatened, and
// writes the coach's remarks on them into the game's moves.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/game_annotator_hooks.h"
#include "coach/chatter.h"
#include "coach/pawn_structure.h"
#include "coach/piece_events.h"
#include "core/rules/position.h"

namespace zh {

class AnalysisParams;
class EvalHistory;
struct GameMove;
class TQGame;

class GameAnnotator : public GameAnnotatorHooks {
 public:
  static constexpr int kPlies = 600;
  static constexpr int kSlotEvents = 200;
  static constexpr int kFromStart = 0x8000;

  // `side`: 1 favours neither side in the wording of the initiative remarks, 2 white,
  // any other black. `arrows` draws arrows with the pressure and advance remarks. The
  // remarks are worded by `chatter` (none: no remark has words, nothing is written).
  GameAnnotator(TQGame& game, const EvalHistory& evals, int side, bool arrows, Chatter* chatter);
  ~GameAnnotator() override;
  GameAnnotator(const GameAnnotator&) = delete;
  GameAnnotator& operator=(const GameAnnotator&) = delete;

  // ---- what the analysis hands over while it runs ----
  void MarkForcing(int ply);
  void MarkCheck(int ply);
  // After the move of `ply` its mover threatens `threat` worth `value`.
  void MarkThreat(int ply, const Move& threat, int value);
  bool FindCaptureAhead(int ply, const Move& move, int moves) override;
  void NoteExchange(int ply) override { MarkForcing(ply); }
  void NoteCheck(int ply) override { MarkCheck(ply); }
  void NoteThreat(int ply, const Move& threat, int value) override { MarkThreat(ply, threat, value); }
  void ClearMark(int ply) override;

  // ---- the comments ----
  // The walk met the book at `bookPly` (-1 none): the comments start there.
  bool Run(int bookPly) override;
  // `flags` kFromStart or the first ply to look at; answers whether a comment was
  // written. `hadThreatRemark` is set when a remark on threats close to a piece was.
  bool Run(int flags, bool& hadThreatRemark);

  // ---- what it found ----
  int Plies() const { return plies_; }
  PlyMark& Mark(int ply);
  void SetPlyAllowed(int ply, bool allowed);
  const std::vector<std::unique_ptr<PieceEvent>>& Events(int side, int slot) const;
  const std::vector<InitiativeInterval>& Intervals() const { return intervals_; }
  const std::vector<AttackEvent>& Attacks() const { return attacks_; }
  const std::vector<PawnPressureEvent>& PawnPressure() const { return pawnPressure_; }
  const std::vector<PrepareAdvanceEvent>& PrepareAdvance() const { return prepareAdvance_; }
  const PawnStructure& Pawns() const { return *pawnTracker_; }
  // The position before the move of `ply` (Plies(): after the last move).
  const Position& PositionAt(int ply) const;
  // The slot of the piece on `square` before the move of `ply`, 0 none.
  int SlotAt(int ply, int square) const;
  // The square of the side's piece of that slot before the move of `ply` closest to
  // `near`, -1 none.
  int SlotSquare(int ply, int side, int slot, int near) const;
  // The mover of a ply: 0 white, 1 black.
  int SideOf(int ply) const { return (startSide_ + ply) & 1; }

  // The passes of Run, callable one by one.
  void FindInitiative(int first);
  bool WriteInitiativeRemarks(bool& hadThreatRemark);
  bool PawnEventPass();
  bool PawnPressurePass();
  bool PrepareAdvancePass();
  bool AttackPass();

  // Whether a list entry passes the growth test: an earlier entry of the same side on
  // the same target exists and all such earlier entries involve fewer pieces.
  template <class Event>
  static bool Grows(const std::vector<Event>& list, size_t index);

 protected:
  // The remark of an event, worded by the coach.
  virtual std::string Say(int code, const ChatContext& context);

 private:
  void BuildPositions();
  void AddEvent(int side, int slot, std::unique_ptr<PieceEvent> event);
  void SortEvents();
  void FindAttackEvents();
  void FindPressureEvents();
  void FindPrepareAdvanceEvents();
  // The side's pieces (without pawns and king when `piecesOnly`) that can take on
  // `square` before the move of `ply`, as if the side were to move.
  SquareSet Takers(int ply, int side, int square, bool piecesOnly) const;
  SquareSet Guards(int ply, int side, int square) const;
  int EvalFor(int ply, int side, bool* has = nullptr) const;
  GameMove* MoveAt(int ply);
  bool Write(int ply, const std::string& text, bool after);
  void AddArrow(int ply, int from, int to);
  bool IsAllowed(int ply) const;

  TQGame& game_;
  const EvalHistory& evals_;
  int16_t plies_ = 0;
  int32_t side_ = 2;
  bool arrows_ = true;
  Chatter* chatter_ = nullptr;
  int startSide_ = 0;
  std::unique_ptr<PawnStructure> pawnTracker_;
  std::array<std::array<std::vector<std::unique_ptr<PieceEvent>>, kPieceSlots + 1>, 2> events_;
  std::vector<Position> positions_;
  // Slot | 16 for black per square, before each ply.
  std::vector<std::array<uint8_t, 64>> slots_;
  std::array<PlyMark, kPlies> marks_{};
  std::array<uint8_t, kPlies> plyAllowed_{};
  std::vector<InitiativeInterval> intervals_;
  std::vector<AttackEvent> attacks_;
  std::vector<PawnPressureEvent> pawnPressure_;
  std::vector<PrepareAdvanceEvent> prepareAdvance_;
};

// Installs the maker of the analysis's annotator: it words its remarks through the
// coach that `chatter` answers and reads the side and arrows settings from `params`
// when the analysis starts. Empty functions bring the silent annotator back.
void InstallGameAnnotator(std::function<Chatter*()> chatter, std::function<const AnalysisParams*()> params);

}  // namespace zh
