/*
 * Joins one playing side to the engine instances in its slots and builds the position block their
 * searches start from. SetPosition or SetGame writes the board part, then PrepareSearchBlock adds
 * the level's limits and clock values, chooses a slot and tells whether an engine is ready. A
 * change of position or engine runs CancelSearch, which writes off the posted searches through
 * PostCount and StaleCount. BindInstance points an instance's handlers at this object and bound_
 * remembers it, so that UnbindInstance or the destructor can take those links back.
 */
#include "engines/chess_engine.h"

#include <algorithm>
#include <cstring>

#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "enginemodule/interface/records.h"
#include "engines/clock_change.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/handicap_presets.h"
#include "engines/slot_choice.h"

namespace zh {
namespace {

constexpr const char* kSourcePath = "Engine\\Chesseng";
constexpr int16_t kNoLimit = 0x7FFF;
constexpr int16_t kClockMode = 1, kDepthMode = 2, kAnalysisMode = 4;
constexpr uint32_t kOption2000 = 0x2000;

// The allowance of the previous ply (+2168) and the field every bare position clears
// (+2186) lie in the block's reserved tail.
constexpr size_t kPrevAllowanceAt = 2168 - offsetof(eng::PositionBlock, reserved);
constexpr size_t kBareFieldAt = 2186 - offsetof(eng::PositionBlock, reserved);

// The field has no member of its own, so its bytes are copied to an offset in the reserved tail.
void SetPrevAllowance(eng::PositionBlock& block, uint32_t hundredths) {
  std::memcpy(block.reserved + kPrevAllowanceAt, &hundredths, sizeof hundredths);
}

uint32_t Ticks() { return static_cast<uint32_t>(Clock().TicksMs()); }

// Cuts to whole seconds and turns a negative rest into zero: 1999 gives 19, -250 gives 0.
int32_t ClampSeconds(int64_t hundredths) {
  return static_cast<int32_t>(std::clamp<int64_t>(hundredths / 100, 0, INT32_MAX));
}

}  // namespace

ChessEngine::ChessEngine()
    : Search(std::make_unique<eng::PositionBlock>()),
      MainLine(std::make_unique<eng::MainLineBlock>()),
      game_(std::make_unique<TQGame>()),
      cursor_(std::make_unique<GameCursor>(game_.get())),
      notation_(std::make_unique<NotationFormatter>()) {
  GameParams.SearchType = kLevelClock;
  QueryParams = GameParams;
  std::memset(Search.get(), 0, sizeof(eng::PositionBlock));
  Search->header.size = sizeof(eng::PositionBlock);
  std::memset(MainLine.get(), 0, sizeof(eng::MainLineBlock));
  StartTick = Ticks();
  ApplyUserControl();
  Estimator.SetTimeControl({&UserControl, 1});
  Estimator.SetUserMode();
  // The block holds a complete position even before the first SetPosition or SetGame.
  WriteBarePosition(EnginePosition);
}

ChessEngine::~ChessEngine() {
  // Instances outlive engine objects: leave none of their links pointing here.
  const EngineHandlers own = OwnHandlers();
  // The loop goes by bound_, not Slots, because InstallEngine can bind an instance that it puts in
  // no slot.
  for (EngineInstance* instance : bound_) {
    instance->ForgetClient(own);
    instance->RemoveHostGoneObserver(CallbackLink::Bind<ChessEngine, &ChessEngine::OnHostGone>(this));
    instance->SetInUse(false);
  }
}

// Every period gets the same user control, so the allowance does not change as the clock moves on
// to a later period.
void ChessEngine::ApplyUserControl() {
  for (int i = 0; i < TimeControl::kPeriods; ++i) Clock.SetPeriod(UserControl, i);
}

// Slots, bound instances and the saved game and query parameters stay as they are; of the handicap
// only its record is taken over.
void ChessEngine::CopySettings(const ChessEngine& other) {
  Params = other.Params;
  Clock = other.Clock;
  UserControl = other.UserControl;
  BlitzControl = other.BlitzControl;
  TournControl = other.TournControl;
  NumberOfMainlines = other.NumberOfMainlines;
  Handicap.Record() = other.Handicap.Record();
  Estimator = other.Estimator;
  Strength = other.Strength;
}

// The copied links reach the same receivers as those of the other object. No instance is bound
// here, so the copy needs engines installed separately.
void ChessEngine::CopyEngine(const ChessEngine& other) {
  CopySettings(other);
  Book = other.Book;
  SearchStartedLink = other.SearchStartedLink;
  MainLineLink = other.MainLineLink;
  DepthLink = other.DepthLink;
  MoveReadyLink = other.MoveReadyLink;
  SavedMoveReadyLink = other.SavedMoveReadyLink;
  NodesLink = other.NodesLink;
  DrawOfferLink = other.DrawOfferLink;
  RemarkLink = other.RemarkLink;
  ResignLink = other.ResignLink;
}

void ChessEngine::ClearLinks() {
  for (CallbackLink* link : {&SearchStartedLink, &MainLineLink, &DepthLink, &MoveReadyLink, &SavedMoveReadyLink,
                             &NodesLink, &DrawOfferLink, &RemarkLink, &ResignLink})
    link->Clear();
}

// The running search is cancelled even when the parameters are then refused. A refusal changes
// only EngineType in Params; the level and its limits stay.
bool ChessEngine::SetSearchParams(const SearchParams& params) {
  Stale = true;
  CancelSearch();
  const int32_t slot = params.GetEngineSlot(true);
  // Slot 0 is accepted without an instance behind it; slots 1 to kMateSlot must hold one.
  if (slot == 0 || (slot >= 1 && slot <= kMateSlot && SlotHolds(Slots, slot))) {
    Params = params;
    return true;
  }
  Params.EngineType = kNoSlot;
  return false;
}

void ChessEngine::SetHandicap(const HandicapRecord& record) {
  Handicap.Record() = record;
  // The game parameters get the level too, so that a later RestoreGameParams does not bring back
  // the former one.
  Params.SearchType = GameParams.SearchType = kLevelHandicap;
}

// A threshold of -600 gives strength 1650 before the clamp and sets Weak; 401 gives 2651 and sets
// KeepBest. From -500 to 400 neither is set. FunThreshold keeps the value unclamped.
void ChessEngine::SetFunThreshold(int16_t value) {
  HandicapRecord& r = Handicap.Record();
  r.PlayStrength = static_cast<int16_t>(std::clamp(2250 + value, kFunStrengthMin, kFunStrengthMax));
  r.FunThreshold = value;
  r.FunScheme = 1;
  r.Weak = value < -500;
  r.KeepBest = value > 400;
  Params.SearchType = GameParams.SearchType = kLevelHandicap;
}

// Null periods apply the control stored earlier for that kind. Blitz and tournament also switch
// the level to the clock, while the user control leaves Params alone. The result is the answer of
// the engine manager.
bool ChessEngine::SetTimeControl(const TimePeriod* periods, int kind) {
  switch (kind) {
    case kBlitzControl: {
      if (periods != nullptr) std::copy_n(periods, BlitzControl.size(), BlitzControl.begin());
      SetClockPeriods(Clock, BlitzControl.data(), kind);
      Params.SearchType = kLevelClock;
      Params.PermBrain = 1;
      Estimator.SetTimeControl(BlitzControl);
      break;
    }
    case kTournamentControl:
      if (periods != nullptr) std::copy_n(periods, TournControl.size(), TournControl.begin());
      SetClockPeriods(Clock, TournControl.data(), kind);
      Params.SearchType = kLevelClock;
      Params.PermBrain = 1;
      Estimator.SetTimeControl(TournControl);
      break;
    case kUserControl:
      if (periods != nullptr) UserControl = periods[0];
      ApplyUserControl();
      Estimator.SetUserMode();
      break;
    default:
      Estimator.SetUserMode();
      break;
  }
  return EngineManagerLink().TimeControlChanged(*this);
}

// Callers must know the length: the user control is a single period, the other two are whole
// arrays. An unknown kind gets the tournament control.
const TimePeriod* ChessEngine::GetTimeControl(int kind) const {
  if (kind == kBlitzControl) return BlitzControl.data();
  if (kind == kUserControl) return &UserControl;
  return TournControl.data();
}

void ChessEngine::SetTimePerMove(int32_t seconds) {
  Params.SearchType = kLevelFixedTime;
  // Zero seconds selects the level but keeps the former time. The product is formed in 64 bits, so
  // a large value ends at INT32_MAX instead of overflowing.
  if (seconds != 0) AutoControl.Time = static_cast<int32_t>(std::clamp<int64_t>(int64_t{seconds} * 100, 0, INT32_MAX));
}

bool ChessEngine::IsBlitzClock() const {
  if (Params.SearchType != kLevelClock) return false;
  TimePeriod first;
  Clock.GetPeriod(first, 0);
  // Only the first period decides; later periods may be of another type.
  return first.ControlType == 0 || first.ControlType == 3 || first.ControlType == 4;
}

void ChessEngine::SaveGameParams(bool cancel) {
  GameParams = Params;
  if (cancel) CancelSearch();
  GameSaved = true;
}

void ChessEngine::SaveQueryParams() {
  QueryParams = Params;
  QueryLines = NumberOfMainlines;
  QueryStrength = Strength;
  QueryAutoControl = AutoControl;
  CancelSearch();
  QuerySaved = true;
}

// The saved flag is not cleared, so one save can be restored repeatedly. The number of lines
// always returns to one, as it is not saved with the game parameters.
void ChessEngine::RestoreGameParams() {
  if (!GameSaved) {
    ReportInconsistency("Inconsistent", kSourcePath, __LINE__);
    return;
  }
  SetSearchParams(GameParams);
  NumberOfMainlines = 1;
}

void ChessEngine::RestoreQueryParams() {
  if (!QuerySaved) {
    ReportInconsistency("Inconsistent", kSourcePath, __LINE__);
    return;
  }
  // SetSearchParams can refuse when the saved slot has been emptied since; the lines, strength and
  // time below are restored all the same.
  SetSearchParams(QueryParams);
  NumberOfMainlines = QueryLines;
  Strength = QueryStrength;
  AutoControl = QueryAutoControl;
}

void ChessEngine::SaveMoveCallback() {
  SavedMoveReadyLink = MoveReadyLink;
  MoveCallbackSaved = true;
}

void ChessEngine::RestoreMoveCallback() {
  // Without a saved link the current one stays, so an unmatched restore does not disconnect the
  // client.
  if (MoveCallbackSaved) MoveReadyLink = SavedMoveReadyLink;
}

// Writes only the position fields. Level and limit fields keep the values of the previous search
// until FillLevel replaces those it needs.
void ChessEngine::WriteBarePosition(const Position& position) {
  eng::PositionBlock& b = *Search;
  std::memcpy(b.board, position.board.squares, sizeof b.board);
  b.start_position = 0;
  b.side_to_move = static_cast<uint8_t>(position.side == 1 ? 1 : 0);
  b.en_passant_file = position.epFile;
  b.castling = position.castling;
  b.move_count = 0;
  std::memset(b.reserved + kBareFieldAt, 0, 2);
}

int ThreatMoveNumber(const GameCursor& cursor) {
  const int number = cursor.GetStartRecord().MoveNumberAt(cursor.Ply());
  // With Black to move White has just moved, and plays on with the next number.
  return cursor.GetPosition().side == 1 ? number + 1 : number;
}

eng::PositionBlock& ChessEngine::SetPosition(const Position& position, int moveNumber) {
  CancelSearch();
  quizPosition_.reset();
  EnginePosition = position;
  // A ply of -1 marks a position without a game; PrepareSearchBlock then reports zero moves
  // played.
  Ply = -1;
  // A bare position keeps no numbering of an earlier game.
  notation_->firstMove = static_cast<int16_t>(std::clamp(moveNumber, 1, 9999));
  notation_->startSide = position.side == 1 ? 1 : 0;
  WriteBarePosition(position);
  return *Search;
}

void ChessEngine::SetGame(const GameCursor& cursor) {
  CancelSearch();
  quizPosition_.reset();
  // The caller may pass this object's own cursor, which needs no copy.
  if (&cursor != cursor_.get()) *cursor_ = cursor;
  cursor_->SavePosition();
  notation_->SetStart(cursor_->GetStartRecord());
  // The move list of the block has a fixed size, so a game this long is handed over as the bare
  // position at the cursor.
  if (cursor_->Ply() >= eng::kMaxGameMoves) {
    SetPosition(cursor_->GetPosition(), cursor_->GetStartRecord().MoveNumberAt(cursor_->Ply()));
    return;
  }
  EnginePosition = cursor_->GetPosition();
  Ply = static_cast<int16_t>(cursor_->Ply());
  const StartRecord& start = cursor_->GetStartRecord();
  // The block gets the start of the game plus the moves up to the cursor, while EnginePosition
  // holds the position they lead to.
  WriteBarePosition(start.start.position);
  eng::PositionBlock& b = *Search;
  b.start_position = start.IsStandardStart() ? 1 : 0;
  for (int p = 0; p < Ply; ++p) {
    const GameMove* m = cursor_->GetMove(p);
    // The promotion piece is passed on only for a promoting move; otherwise the field is zero,
    // whatever the game record holds there.
    const bool promotes = (m->kind & eng::kGameMovePromotion) != 0;
    b.moves[p] = {m->from, m->to, m->kind, promotes ? m->promotion : uint8_t{0}};
  }
  // Set last, because WriteBarePosition has cleared the count.
  b.move_count = Ply;
}

void ChessEngine::ResetGameState() {
  Clock.Reset();
  Ply = 0;
  ExpectedMove = Move{};
  LastMove = Move{};
  LastBookPly = 1000;
  LastEvalPly = 1000;
  RemarkArmed = DrawOfferArmed = true;
  ZeroEvals = BadEvals = LowEvals = LostEvals = 0;
}

void ChessEngine::NewGame() {
  ResetChosenSlot(Slots, Params);
  ResetGameState();
  std::array<EngineInstance*, kEngineSlots> told{};
  for (size_t i = 0; i < Slots.size(); ++i) {
    EngineInstance* instance = Slots[i];
    // One instance may stand in several slots; it is told of the new game once.
    if (instance == nullptr || std::find(told.begin(), told.end(), instance) != told.end()) continue;
    told[i] = instance;
    instance->PostNewGame();
  }
}

// Unlike CancelSearch this leaves the stale marks and counters alone, so the search it ends is not
// written off.
void ChessEngine::StopSearch() {
  if (Params.SearchType == kLevelQuiz) Quiz.Waiting = false;
  if (EngineInstance* active = GetActiveInstance()) active->PostStop();
  if (Book != nullptr) Book->Stop();
}

void ChessEngine::CancelSearch() {
  EndVerification();
  if (Params.SearchType == kLevelQuiz) {
    Quiz.Waiting = false;
    // A decision under way ends here, unless a new search is starting (which begins
    // a decision of its own).
    if (Quiz.active != 0 && !StartingSearch) Quiz.EndDecision();
  }
  // With two searches posted, StaleCount becomes 2 and both are written off; one posted later is
  // not among them. The marks are set before the stop goes out, so that a report it brings on
  // finds them already in place.
  StaleCount = PostCount;
  CancelPending = Cancelled = Stale = true;
  if (EngineInstance* active = GetActiveInstance()) active->PostStop();
  if (Book != nullptr) Book->Stop();
  // Nothing outstanding: the cancelled search has ended already.
  SettleWhenIdle();
}

// Slots and bound_ are both searched, since an instance can be bound without standing in a slot.
bool ChessEngine::SearchRunning() const {
  if (Verifying) return true;
  auto searches = [](const EngineInstance* instance) { return instance != nullptr && instance->SearchesOutstanding() > 0; };
  return std::any_of(Slots.begin(), Slots.end(), searches) || std::any_of(bound_.begin(), bound_.end(), searches);
}

// Each level writes only the fields it uses. The active instance matters to the handicap level
// alone and may be null.
void ChessEngine::FillLevel(EngineInstance* active) {
  eng::PositionBlock& b = *Search;
  switch (Params.SearchType) {
    case kLevelStrength:
      Estimator.FillBlock(b, Strength);
      break;
    case kLevelAverageTime:
      if (UserControl.Moves > 1) {
        b.mode = kClockMode;
        break;
      }
      // Eight moves ahead at the user's time per move, less what the side has used.
      b.clock_seconds = Ply <= 1 ? ClampSeconds(int64_t{UserControl.Time} * 8)
                                 : ClampSeconds((int64_t{Ply / 2} + 8) * UserControl.Time -
                                                Clock.GetUsedSoFar(Ply - 2));
      // With 1000 hundredths per move, ply 20 and 9500 used, (10 + 8) * 1000 - 9500 leaves 8500,
      // so the clock shows 85 seconds for these eight moves.
      b.moves_to_go = 8;
      b.increment_seconds = 0;
      b.mode = kClockMode;
      break;
    case kLevelFixedTime:
      // Cut to whole seconds before multiplying, so 550 hundredths give 5 * 8 = 40 seconds; this
      // order also keeps the product within 32 bits.
      b.clock_seconds = AutoControl.Time / 100 * 8;
      b.moves_to_go = 8;
      b.increment_seconds = 0;
      b.mode = kClockMode;
      break;
    case kLevelInfinite:
      // With a time limit the depth is left open so that the clock ends the analysis; without one,
      // depth 99 is the bound.
      if (AnalysisSeconds != 0) {
        b.depth = kNoLimit;
        b.clock_seconds = AnalysisSeconds;
      } else {
        b.depth = 99;
      }
      b.mode = kAnalysisMode;
      break;
    case kLevelFixedDepth:
      b.depth = Params.SearchDepth;
      b.mode = kDepthMode;
      break;
    case kLevelMate:
    case kLevelMate2:
    case kLevelMate3: {
      constexpr int16_t kMateModes[3] = {3, 5, 6};
      b.depth = Params.MateDepth;
      // The mode is looked up by distance from kLevelMate, so the three mate levels must stay
      // consecutive and in this order.
      b.mode = kMateModes[Params.SearchType - kLevelMate];
      break;
    }
    case kLevelHandicap:
      Handicap.SetSearchLimits(b);
      if (active != nullptr && active->GetName().starts_with(kOtherBrand))
        b.depth = static_cast<int16_t>(b.depth - 1);
      break;
    case kLevelQuiz:
      Quiz.PrepareSearch(*this, b);
      break;
    default:
      b.mode = kClockMode;
      break;
  }
}

bool ChessEngine::PrepareSearchBlock(bool fillLevel) {
  eng::PositionBlock& b = *Search;
  quizPosition_.reset();
  if (fillLevel) {
    // The brand test reads the engine that was active before the choice below.
    FillLevel(GetActiveInstance());
  }
  b.one = 1;
  b.reference_seconds = ClampSeconds(Clock.GetUsedSoFar(Ply - 2));
  // Ply 21 counts as 10 moves, and the -1 of a bare position as none.
  b.reference_moves = static_cast<int16_t>(Ply >= 0 ? Ply / 2 : 0);
  // A negative budget must become zero before the cast, or it would turn into a huge unsigned
  // allowance.
  SetPrevAllowance(b, static_cast<uint32_t>(std::max(Clock.GetBudget(Ply - 1), 0)));
  // A verification search keeps its engine: CancelSearch would end the verification, and
  // GetActiveInstance takes the fallback slot by itself.
  if (!Verifying) {
    CancelSearch();
    ChooseEngineSlot(Slots, Params, EnginePosition.board);
  }
  // Asked again because ChooseEngineSlot may have changed the slot. On false the block is already
  // filled, but there is no engine to send it to.
  EngineInstance* active = GetActiveInstance();
  if (active == nullptr) return false;
  if (!active->IsEndgameEngine()) return true;
  // An endgame-table engine searches the bare position.
  // The tables lie on the data drive.
  active->PostText(PlayingSettings().cdDrive + ":\\");
  // Changed only now, so the reference time and moves above still come from the game's ply.
  Ply = -1;
  WriteBarePosition(EnginePosition);
  return true;
}

// Null means an empty slot or an instance that is not ready, so callers have to test the result.
EngineInstance* ChessEngine::GetActiveInstance() const {
  const int32_t slot = Verifying ? Params.GetFallbackSlot(Slots) : Params.GetEngineSlot(true);
  if (!SlotHolds(Slots, slot)) return nullptr;
  EngineInstance* instance = Slots[static_cast<size_t>(slot)];
  return instance->Status() == kEngineReady ? instance : nullptr;
}

bool ChessEngine::IsBound(const EngineInstance* instance) const {
  return std::find(bound_.begin(), bound_.end(), instance) != bound_.end();
}

// Binding the same methods to the same object again lets ForgetClient recognise which handlers are
// this object's. The start-result handler is left out, as it belongs to another client.
EngineHandlers ChessEngine::OwnHandlers() {
  EngineHandlers h;
  h.mainLine = CallbackLink::Bind<ChessEngine, &ChessEngine::MainLineReport>(this);
  h.searchStarted = CallbackLink::Bind<ChessEngine, &ChessEngine::SearchStartedReport>(this);
  h.currentMove = CallbackLink::Bind<ChessEngine, &ChessEngine::CurrentMoveReport>(this);
  h.nodes = CallbackLink::Bind<ChessEngine, &ChessEngine::NodesReport>(this);
  h.depth = CallbackLink::Bind<ChessEngine, &ChessEngine::DepthReport>(this);
  h.hashUsage = CallbackLink::Bind<ChessEngine, &ChessEngine::HashReport>(this);
  h.searchDone = CallbackLink::Bind<ChessEngine, &ChessEngine::SearchDoneReport>(this);
  return h;
}

void ChessEngine::BindInstance(EngineInstance* instance) {
  if (instance == nullptr) return;
  // The start-result handler that a client set stays.
  const CallbackLink startResult = instance->handlers.startResult;
  instance->handlers = OwnHandlers();
  instance->handlers.startResult = startResult;
  const CallbackLink gone = CallbackLink::Bind<ChessEngine, &ChessEngine::OnHostGone>(this);
  // Removing first keeps a repeated bind from registering the observer twice.
  instance->RemoveHostGoneObserver(gone);
  instance->AddHostGoneObserver(gone);
  instance->SetInUse(true);
  if (!IsBound(instance)) bound_.push_back(instance);
}

void ChessEngine::UnbindInstance(EngineInstance* instance) {
  // A second call for the same instance ends here, so callers may pass the contents of several
  // slots without looking for repeats.
  if (instance == nullptr || !IsBound(instance)) return;
  if (PostCount > 0) {
    // Reports already queued may bring PostCount to zero, which saves the cancel and the wait.
    RunPendingEvents();
    if (PostCount > 0) {
      CancelSearch();
      // PostCount covers all searches of this object, not just those of this instance. The
      // deadline keeps an engine that does not answer from blocking the caller for good.
      const WaitEnd end = WaitUntil([this] { return PostCount <= 0; }, DeadlineIn(kUnbindWaitMs), instance->Id());
      if (PostCount > 0) {
        // A search the engine never ends: give up on it.
        if (end == WaitEnd::kDeadline) instance->ReportNoAnswer();
        // Cleared by hand, so that SettleWhenIdle finds nothing outstanding.
        PostCount = 0;
        SettleWhenIdle();
      }
    }
    StaleCount = 0;
  }
  // Another engine object that has bound the instance since keeps its handlers.
  instance->ForgetClient(OwnHandlers());
  instance->RemoveHostGoneObserver(CallbackLink::Bind<ChessEngine, &ChessEngine::OnHostGone>(this));
  instance->SetInUse(false);
  std::erase(bound_, instance);
}

void ChessEngine::InstallEngine(EngineInstance* instance) {
  CancelSearch();
  if (instance != nullptr) {
    const uint32_t options = instance->GetOptions();
    // An instance that names no options counts as a playing engine.
    if (options == 0 || (options & kPlayingOption) != 0) {
      EngineInstance* old = Slots[1];
      // The replaced engine stays bound while slot 2 or 3 still holds it.
      if (old != nullptr && old != instance && old != Slots[2] && old != Slots[3]) UnbindInstance(old);
      Slots[1] = instance;
      if (Params.EngineType != 0) Params.EngineType = 1;
    } else if ((options & kMateOptions) != 0) {
      if (Slots[kMateSlot] != nullptr && Slots[kMateSlot] != instance) UnbindInstance(Slots[kMateSlot]);
      Slots[kMateSlot] = instance;
    }
    BindInstance(instance);
    RefreshRating();
    return;
  }
  // A null instance asks for whatever is at hand: a playing engine already in a slot is kept, and
  // only without one is the table searched.
  const bool anyPlaying = Slots[1] != nullptr || Slots[2] != nullptr || Slots[3] != nullptr;
  if (anyPlaying) {
    // The choice moves from a slot beyond the playing ones to the first playing slot that is
    // filled.
    if (Params.EngineType >= 4)
      for (int32_t s = 1; s <= 3; ++s)
        if (SlotHolds(Slots, s)) {
          Params.EngineType = s;
          break;
        }
    RefreshRating();
    return;
  }
  if (EngineTable* table = EngineTable::Current()) {
    for (int i = 0; i < table->Count(); ++i) {
      EngineInstance* candidate = table->GetInstance(i);
      // Endgame engines and instances in use are passed over; the first remaining candidate with
      // the playing option, or with no options, is taken.
      if (candidate == nullptr || candidate->IsEndgameEngine() || candidate->InUse()) continue;
      const uint32_t options = candidate->GetOptions();
      if (options != 0 && (options & kPlayingOption) == 0) continue;
      Slots[1] = candidate;
      if (Params.EngineType != 0) Params.EngineType = 1;
      BindInstance(candidate);
      break;
    }
  }
  RefreshRating();
}

void ChessEngine::AttachEngine(EngineInstance* instance) {
  CancelSearch();
  // The id is read before the release, since afterwards the pointer may no longer be valid and
  // only the id can find the instance.
  const int32_t id = instance != nullptr ? instance->Id() : 0;
  EngineTable* table = EngineTable::Current();
  const bool tabled = table != nullptr && instance != nullptr && table->IndexOf(instance) >= 0;
  EngineManagerLink().ReleaseInstance(instance);
  // The release runs events, in which the engine may have ended and left the table.
  if (tabled) instance = table->FindById(id);
  if (Slots[1] != nullptr && Slots[1] != instance) UnbindInstance(Slots[1]);
  Slots[1] = instance;
  Params.EngineType = 1;
  BindInstance(instance);
  RefreshRating();
}

void ChessEngine::DropInstance(EngineInstance* instance) {
  if (instance == nullptr) return;
  // Unbound while still in its slot, so that the cancel inside UnbindInstance can reach the engine
  // with a stop.
  UnbindInstance(instance);
  for (int s = 1; s <= kMateSlot; ++s) {
    if (Slots[static_cast<size_t>(s)] != instance) continue;
    CancelSearch();
    Slots[static_cast<size_t>(s)] = nullptr;
  }
  RefreshRating();
}

void ChessEngine::ReleaseSlots() {
  // A count of zero makes UnbindInstance skip its wait, so the slots are emptied without waiting
  // for running searches.
  PostCount = 0;
  for (int s = 1; s <= 4; ++s) {
    UnbindInstance(Slots[static_cast<size_t>(s)]);
    Slots[static_cast<size_t>(s)] = nullptr;
  }
  PostCount = StaleCount = 0;
}

void ChessEngine::Shutdown() {
  // Links go first, so that clients are not called while UnbindInstance runs events and waits.
  ClearLinks();
  for (EngineInstance* instance : Slots) UnbindInstance(instance);
}

void ChessEngine::RefreshRating() {
  for (int s = 1; s <= 3; ++s) {
    if (EngineInstance* instance = Slots[static_cast<size_t>(s)]) {
      const int32_t rating = instance->GetRating();
      // The first filled slot of 1 to 3 decides. The record holds 16 bits, hence the clamp; the
      // estimator gets the rating as it is. With no engine, both keep their former values.
      Handicap.Record().BaseStrength = static_cast<int16_t>(std::clamp(rating, 0, 32767));
      Estimator.SetEngineRating(rating);
      return;
    }
  }
}

// True only when at least one playing slot is filled and every filled one has the option; three
// empty slots give false.
bool ChessEngine::HasOption2000() const {
  bool any = false;
  for (int s = 1; s <= 3; ++s) {
    EngineInstance* instance = Slots[static_cast<size_t>(s)];
    if (instance == nullptr) continue;
    if ((instance->GetOptions() & kOption2000) == 0) return false;
    any = true;
  }
  return any;
}

int32_t ChessEngine::OnHostGone(std::intptr_t engineId) {
  // The engine took its outstanding searches with it: none of them will end.
  const bool ours = std::any_of(Slots.begin(), Slots.end(),
                                [&](const EngineInstance* i) { return i != nullptr && i->Id() == engineId; });
  // An id that belongs to no slot is ignored, so the counters of searches on other engines
  // survive.
  if (!ours) return 0;
  PostCount = StaleCount = 0;
  Searching = Pondering = ExpectedSearch = AwaitingStart = PonderHit = PonderDone = false;
  // A quiz decision waiting for one of them is over.
  if (Quiz.active != 0) Quiz.EndDecision();
  return 0;
}

}  // namespace zh
