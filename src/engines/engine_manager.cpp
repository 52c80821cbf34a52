#include "engines/engine_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "shell/message_ids.h"
#include "core/rules/game_move.h"
#include "core/toolbox/profile_file.h"
#include "database/game/game_cursor.h"
#include "engines/book_manager.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/engine_views.h"
#include "engines/engine_wait.h"
#include "engines/time_control.h"

namespace zh {
namespace {

constexpr std::string_view kProductWord = "ZELKO";
constexpr const char* kEndgameModule = "CDRom_WF.eng";
constexpr uint32_t kAfterLoadMs = 500;
// The pauses of the wait for a module's start (an external engine may take seconds to
// come up on a busy machine), then for its name and author.
constexpr int kStartPauses = 40;
constexpr int kNamePauses = 10;
constexpr uint32_t kNamePauseMs = 200;

EngineManager*& CurrentManager() {
  static EngineManager* manager = nullptr;
  return manager;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The number after the product word in a module's name: every digit that follows,
// other characters skipped; none counts as 0. Negative when the name is not one.
int64_t DefaultModuleNumber(const std::string& stem) {
  const std::string name = Upper(stem);
  if (!name.starts_with(kProductWord)) return -1;
  int64_t number = 0;
  for (size_t i = kProductWord.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) continue;
    number = std::min<int64_t>(number * 10 + (name[i] - '0'), INT64_MAX / 20);
  }
  return number;
}

bool IsModuleFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  return entry.is_regular_file(ec) && Upper(entry.path().extension().string()) == ".ENG";
}

// A file of the folder by name, without regard to case; empty when none.
std::string FindInFolder(const std::string& folder, std::string_view name) {
  std::error_code ec;
  const std::string wanted = Upper(std::string(name));
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (Upper(entry.path().filename().string()) == wanted && IsModuleFile(entry)) return entry.path().string();
  }
  return {};
}

}  // namespace

// On equal numbers the first in name order stays.
std::string FindDefaultModule(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (IsModuleFile(entry)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string best;
  int64_t bestNumber = -1;
  for (const auto& file : files) {
    const int64_t number = DefaultModuleNumber(file.stem().string());
    if (number > bestNumber) {
      bestNumber = number;
      best = file.string();
    }
  }
  return best;
}

EngineManager::EngineManager(int32_t window, std::unique_ptr<LoadedBooks> books, uint64_t physicalKb)
    : window_(window), previous_(CurrentManager()) {
  startTick_ = pauseTick_ = Now();
  countUp_ = true;
  table_ = EngineTable::Current();
  if (table_ == nullptr) {
    ownTable_ = std::make_unique<EngineTable>(physicalKb);
    table_ = ownTable_.get();
  }
  ownBooks_ = books ? std::move(books) : std::make_unique<LoadedBooks>();
  books_ = ownBooks_.get();
  pool_ = EnginePool::Current();
  if (pool_ == nullptr) {
    ownPool_ = std::make_unique<EnginePool>();
    pool_ = ownPool_.get();
  }
  CurrentManager() = this;
  SetEngineManagerLink(this);
  timer_ = Timers().MakeTimer([this] { OnClockTick(); });
  timer_->StartPeriodic(kTickMs);
}

EngineManager::~EngineManager() {
  if (timer_) timer_->Stop();
  if (watched_ != nullptr && table_->IndexOf(watched_) >= 0)
    watched_->RemoveHostGoneObserver(CallbackLink::Bind<EngineManager, &EngineManager::HostGone>(this));
  ownPool_.reset();
  ownTable_.reset();
  ownBooks_.reset();
  SetEngineManagerLink(nullptr);
  if (CurrentManager() == this) CurrentManager() = previous_;
}

EngineManager* EngineManager::Current() { return CurrentManager(); }

std::string EngineManager::EnginesFolder() const {
  return enginesFolder_.empty() ? GetEnginesDirectory() : enginesFolder_;
}

uint32_t EngineManager::Now() const { return static_cast<uint32_t>(Clock().TicksMs()); }

int32_t EngineManager::Elapsed() const {
  const uint32_t end = paused_ ? pauseTick_ : Now();
  return static_cast<int32_t>((end - startTick_ + 5) / 10);
}

int32_t EngineManager::BudgetFor(int ply) const { return engine_ != nullptr ? engine_->Clock.GetBudget(ply) : 0; }

void EngineManager::MarkSide() { ClockDisplay().MarkSide(ClockOf(ply_)); }

// ---- clocks ----

void EngineManager::OnClockTick() {
  if (tickBusy_) return;
  const PlaySettings& play = PlayingSettings();
  if (play.analysisMode != 0 && !play.conference) {
    // Analysis counts up from the start tick, paused or not; the hundredths show 1.
    const int32_t t = static_cast<int32_t>((Now() - startTick_ + 5) / 10);
    SearchDisplay().ShowMoveTime(t);
    ClockDisplay().ShowCountUp(ClockOf(ply_), t - t % 100 + 1);
    ClockDisplay().ShowCountUp(1 - ClockOf(ply_), 0);
    return;
  }
  tickBusy_ = true;
  const int32_t e = Elapsed();
  int32_t v = 0;
  const int clock = ClockOf(ply_);
  if (countUp_) {
    v = e + ((ply_ & 1) != 0 ? totalA_ : totalB_);
    ClockDisplay().ShowCountUp(clock, v);
  } else {
    v = budget_ - e;
    if (v < 0) {
      ClockDisplay().ShowCountdown(clock, ClockView::kTimeOver);
      if (TimeOverLink.Call(kFlagOfSideToMove) != 0) PauseClock();
    } else {
      ClockDisplay().ShowCountdown(clock, v);
    }
  }
  // The coach hears the running move's thinking time: the clock's value (the time
  // left on a countdown) would make its long-think remarks follow the time left.
  if (e > kCommentAfter) EngineCoach().ThinkingTime(e / 100);
  if (engine_ == nullptr || !engine_->Pondering) SearchDisplay().ShowMoveTime(e);
  tickBusy_ = false;
}

void EngineManager::Tick() { OnClockTick(); }

void EngineManager::StartEngineMove(const GameCursor& cursor) {
  if (engine_ == nullptr) return;
  const int ply = cursor.Ply();
  // What the engine's move finds, given back when the move is refused.
  beforeEngineMove_ = ClockState{totalA_, totalB_, budget_, startTick_, pauseTick_, Now(),
                                 ply_, engineThinking_, paused_, countUp_, standing_, true};
  if (recordBeforeEngineMove_)
    *recordBeforeEngineMove_ = engine_->Clock;
  else
    recordBeforeEngineMove_ = std::make_unique<TimeControl>(engine_->Clock);
  standing_ = ended_ = false;
  // The engine's own move asked for again (its search was cancelled, or its move was
  // refused): the time it has thought on it stays its own and runs on.
  // So does a move whose time so far a take-back kept.
  const bool again = (engineThinking_ || keptAt_ == ply) && ply == ply_ && countUp_ == LevelCountsUp() &&
                     PlayingSettings().analysisMode == 0;
  keptAt_ = -1;
  if (!again) {
    const int32_t e = Elapsed();
    // The user's time for the move he has just played at the end of the game's line; a
    // move asked for before the end (browsed back to) or in a variation records nothing.
    if (ply >= 1 && ply >= cursor.LineEnd() && cursor.Lines().Count() == 0 &&
        RecordTimeLink.Call(reinterpret_cast<std::intptr_t>(this)) != 0)
      engine_->Clock.RecordMoveTime(e, ply - 1);
    startTick_ = pauseTick_ = Now();
    ply_ = ply;
    countUp_ = LevelCountsUp();
    if (countUp_) {
      budget_ = kCountUpBudget;
      ((ply_ & 1) == 0 ? totalA_ : totalB_) += e;
    } else {
      budget_ = BudgetFor(ply_);
      totalA_ += e;
    }
    StartWithKeptTime();
  }
  engineThinking_ = true;
  MarkSide();
  ResumeClock();
  // The user's face too: the time his next move has, a new period's included.
  DrawBoth();
  WatchPlayingHost();
  if (const GameMove* last = cursor.LastMove(); last != nullptr && engine_->OnOpponentMove(last->ToMove())) return;
  engine_->SetGame(cursor);
  engine_->StartSearch();
  // No move came from the book and no engine is there to search one: none will come,
  // and no clock runs for it.
  if (engineThinking_ && ply_ == ply && !engine_->Searching && engine_->GetActiveInstance() == nullptr) {
    StandClock();
    NoMoveLink.Call(reinterpret_cast<std::intptr_t>(this));
  }
}

bool EngineManager::EngineMoveRefused() {
  if (engine_ == nullptr || !beforeEngineMove_.valid) return false;
  const ClockState& s = beforeEngineMove_;
  totalA_ = s.totalA;
  totalB_ = s.totalB;
  budget_ = s.budget;
  ply_ = s.ply;
  engineThinking_ = s.engineThinking;
  countUp_ = s.countUp;
  // The time since the engine was asked is nobody's: the clock stands where it stood.
  startTick_ = s.startTick;
  pauseTick_ = s.paused ? s.pauseTick : s.at;
  paused_ = true;
  if (timer_) timer_->Stop();
  if (recordBeforeEngineMove_) engine_->Clock = *recordBeforeEngineMove_;
  beforeEngineMove_.valid = false;
  standing_ = s.standing;
  DrawBoth();
  ClockDisplay().MarkSide(ClockView::kNoClock);
  return !s.paused && !s.standing;
}

void EngineManager::StandClock() {
  PauseClock();
  standing_ = true;
  ClockDisplay().MarkSide(ClockView::kNoClock);
}

void EngineManager::DrawBoth() {
  if (engine_ == nullptr) return;
  // The other side's clock as its last move left it, then the running side's.
  DrawOther();
  Tick();
}

void EngineManager::DrawOther() {
  const int other = ply_ + 1;
  // Time a take-back kept for a side that has no move to carry it counts already.
  const int32_t kept = keptTime_[other & 1];
  if (countUp_) {
    ClockDisplay().ShowCountUp(ClockOf(other), ((other & 1) != 0 ? totalA_ : totalB_) + kept);
  } else {
    const PlyTimesLeft left = TimeLeftAtPly(engine_->Clock, ply_);
    const int32_t v = left.other - kept;
    ClockDisplay().ShowCountdown(ClockOf(other),
                                 v < 0 || left.otherAtItsMove - kept < 0 ? ClockView::kTimeOver : v);
  }
}

void EngineManager::WatchPlayingHost() {
  const CallbackLink link = CallbackLink::Bind<EngineManager, &EngineManager::HostGone>(this);
  if (watched_ != nullptr && table_->IndexOf(watched_) >= 0) watched_->RemoveHostGoneObserver(link);
  watched_ = nullptr;
  for (int s = 1; s <= 3 && watched_ == nullptr; ++s) watched_ = engine_->Slots[static_cast<size_t>(s)];
  if (watched_ != nullptr) watched_->AddHostGoneObserver(link);
}

int32_t EngineManager::HostGone(std::intptr_t engineId) {
  if (watched_ == nullptr || watched_->Id() != engineId) return 0;
  watched_->RemoveHostGoneObserver(CallbackLink::Bind<EngineManager, &EngineManager::HostGone>(this));
  watched_ = nullptr;
  if (!engineThinking_) return 0;
  // The engine's move will not come: the user gets the board back.
  engineThinking_ = false;
  PauseClock();
  HostGoneLink.Call(reinterpret_cast<std::intptr_t>(this));
  return 0;
}

Move EngineManager::GetEngineMove() const {
  Move move;
  if (engine_ != nullptr) engine_->ChooseMove(move);
  return move;
}

int32_t EngineManager::OnMoveReady(std::intptr_t engine) {
  Tick();
  // The game's record takes the engine's move time from the clock its face shows: the
  // engine measures its search alone, not the time it had thought on the move before
  // (a take-back's kept time, a search asked for again).
  if (!queryClient_ && engine_ != nullptr && reinterpret_cast<ChessEngine*>(engine) == engine_ && engineThinking_ &&
      engine_->Ply == ply_ && PlayingSettings().countClock && engine_->Params.SearchType != kLevelInfinite &&
      RecordTimeLink.Call(reinterpret_cast<std::intptr_t>(this)) != 0)
    engine_->Clock.RecordMoveTime(Elapsed(), ply_);
  // Only a move stops the clock.
  if (!queryClient_) PauseClock();
  return ClientLink.Call(engine);
}

void EngineManager::SwitchClock(int ply) {
  const int32_t e = Elapsed();
  startTick_ = pauseTick_ = Now();
  ply_ = ply;
  if (countUp_) {
    budget_ = kCountUpBudget;
    ((ply_ & 1) == 0 ? totalA_ : totalB_) += e;
  } else {
    budget_ = BudgetFor(ply_);
    totalB_ += e;
  }
  StartWithKeptTime();
  keptAt_ = -1;
  engineThinking_ = false;
  standing_ = ended_ = false;
  beforeEngineMove_.valid = false;
  MarkSide();
  ResumeClock();
  // The engine's face too: the time its next move has, a new period's included.
  DrawBoth();
}

void EngineManager::ResetClocks(int side) {
  // A new game: the books opened for the last one close.
  books_->ResetAll();
  startOffset_ = side == 1 ? 1 : 0;
  totalA_ = totalB_ = 0;
  keptTime_[0] = keptTime_[1] = 0;
  keptAt_ = -1;
  standing_ = ended_ = false;
  beforeEngineMove_.valid = false;
  if (engine_ == nullptr) return;
  engine_->Clock.RecordMoveTime(0, 0);
  engine_->Clock.RecordMoveTime(0, 1);
  engine_->CancelSearch();
  SearchDisplay().Reset(*engine_);
  pool_->NewGame();
  startTick_ = pauseTick_ = Now();
  // The level may have changed since the clock last ran (the level dialog resets the
  // clocks after it has set the level): they count as the level says.
  countUp_ = LevelCountsUp();
  if (countUp_) {
    budget_ = kCountUpBudget;
    totalA_ = totalB_ = 10;
  } else {
    budget_ = BudgetFor(1);
  }
  ply_ = 1;
  engineThinking_ = true;
  Tick();
  ply_ = 0;
  engineThinking_ = false;
  Tick();
  ClockDisplay().MarkSide(ClockView::kNoClock);
  PauseClock();
}

void EngineManager::ShowClocks() {
  if (engine_ == nullptr) return;
  DrawBoth();
  ClockDisplay().MarkSide(paused_ ? ClockView::kNoClock : ClockOf(ply_));
}

void EngineManager::SetClockAt(int ply) {
  ply_ = std::max(ply, 0);
  engineThinking_ = false;
  countUp_ = LevelCountsUp();
  if (countUp_) {
    budget_ = kCountUpBudget;
    TotalsFromRecord(ply_);
  } else {
    budget_ = BudgetFor(ply_);
  }
}

// A count-up clock shows the total of the side of odd plies (A) or of even plies (B):
// each side's time up to its latest ply before `ply`.
void EngineManager::TotalsFromRecord(int ply) {
  for (const int p : {ply - 1, ply - 2}) ((p & 1) != 0 ? totalA_ : totalB_) = p < 0 ? 0 : engine_->Clock.GetUsedSoFar(p);
}

void EngineManager::DrawClocksAt(int ply) {
  const PlyTimesLeft left = TimeLeftAtPly(engine_->Clock, ply);
  for (const int p : {ply + 1, ply}) {
    const int clock = ClockOf(p);
    if (countUp_) {
      ClockDisplay().ShowCountUp(clock, (p & 1) != 0 ? totalA_ : totalB_);
    } else {
      const int32_t v = p == ply ? left.mover : left.other;
      const bool over = v < 0 || (p != ply && left.otherAtItsMove < 0);
      ClockDisplay().ShowCountdown(clock, over ? ClockView::kTimeOver : v);
    }
  }
}

// The taken-back move's time runs on, also from a paused clock (a take-back pauses
// it): paused, the clock stands at that time.
void EngineManager::TakeBackClock(int ply) { TakeBackKeepingTime(ply, -1); }

void EngineManager::TakeBackKeepingTime(int ply, int run) {
  if (engine_ == nullptr) return;
  ply = std::max(ply, 0);
  const bool wasRunning = !paused_;
  TimeControl& record = engine_->Clock;
  // Each side's time to keep, by its plies' parity: what no move carried yet, the
  // running move's time (not in the record yet), the moves taken back.
  int32_t kept[2] = {keptTime_[0], keptTime_[1]};
  keptTime_[0] = keptTime_[1] = 0;
  if (ply_ >= ply && ply_ >= record.RecordedCount()) kept[ply_ & 1] += Elapsed();
  for (int p = ply; p < record.RecordedCount(); ++p) kept[p & 1] += record.GetMoveTime(p);
  record.TakeBackTo(ply);
  // The other side's last move kept, then the side to move's: the record shows each
  // side's time used at every ply, as the faces do.
  int32_t running = 0;
  if (!record.AddToMove(ply - 1, kept[(ply + 1) & 1])) keptTime_[(ply + 1) & 1] = kept[(ply + 1) & 1];
  if (!record.AddToMove(ply - 2, kept[ply & 1])) running = kept[ply & 1];
  PauseClock();
  SetClockAt(ply);
  pauseTick_ = Now();
  startTick_ = pauseTick_ - static_cast<uint32_t>(running) * 10u;  // ticks wrap; the product must too
  keptAt_ = running != 0 ? ply_ : -1;
  beforeEngineMove_.valid = false;
  ended_ = false;
  standing_ = run == 0;
  DrawBoth();
  if (standing_) {
    ClockDisplay().MarkSide(ClockView::kNoClock);
    return;
  }
  MarkSide();
  if (run > 0 || wasRunning) ResumeClock();
}

void EngineManager::StartWithKeptTime() {
  int32_t& kept = keptTime_[ply_ & 1];
  startTick_ -= static_cast<uint32_t>(kept) * 10u;
  kept = 0;
}

void EngineManager::ClockBackToPly(int ply, bool run) {
  if (engine_ == nullptr) return;
  PauseClock();
  SetClockAt(ply);
  keptAt_ = -1;
  // Nothing of the move at that ply has been used: the time since the move taken back
  // (or since the game's end) is nobody's.
  startTick_ = pauseTick_ = Now();
  beforeEngineMove_.valid = false;
  ended_ = false;
  standing_ = !run;
  DrawClocksAt(ply_);
  if (run) {
    MarkSide();
    ResumeClock();
  } else {
    ClockDisplay().MarkSide(ClockView::kNoClock);
  }
}

void EngineManager::TimeControlChanged() { ApplyClockKind(countUp_, false); }

void EngineManager::ApplyClockKind(bool wasCountUp, bool levelChange) {
  if (engine_ == nullptr) return;
  // A decided game's clocks stand as the game left them (a level given back at its
  // end changes neither).
  if (ended_) return;
  countUp_ = LevelCountsUp();
  // A new level keeps the time the side to move has thought on this move: it is
  // charged against the new level's time as the moves before it are.
  if (!levelChange) startTick_ = pauseTick_ = Now();
  if (countUp_) {
    budget_ = kCountUpBudget;
    // From a countdown each side counts up from the time it has used.
    if (!wasCountUp && levelChange) {
      totalA_ = levelChangeA_;
      totalB_ = levelChangeB_;
    } else if (!wasCountUp) {
      TotalsFromRecord(ply_);
    }
  } else {
    budget_ = BudgetFor(ply_);
  }
  if (!standing_) MarkSide();
  // A clock that stood (a game not begun, a box up) stands on.
  if (!paused_) ResumeClock();
  // The other side's clock first, then the current one: each with its time left after
  // its last move, or the time it has used, the running side's with its move's time.
  DrawClocksAt(ply_);
  if (levelChange) {
    Tick();
    FlagSideNotToMove();
  }
}

// A new level can leave the side that is not to move with its time already used up:
// its flag falls now, not when its clock next starts. Analysis has no flags (its clock
// counts up, as at the tick).
void EngineManager::FlagSideNotToMove() {
  const PlaySettings& play = PlayingSettings();
  if (play.analysisMode != 0 && !play.conference) return;
  if (countUp_ || ended_ || TimeLeftAtPly(engine_->Clock, ply_).otherAtItsMove >= 0) return;
  if (TimeOverLink.Call(kFlagOfSideNotToMove) != 0) PauseClock();
}

int EngineManager::SideOutOfTimeUnder(const TimeControl& clock) const {
  const PlaySettings& play = PlayingSettings();
  if (engine_ == nullptr || ended_ || (play.analysisMode != 0 && !play.conference)) return -1;
  TimeControl kept = clock;
  kept.KeepUsedOf(engine_->Clock);
  const PlyTimesLeft left = TimeLeftAtPly(kept, ply_);
  if (left.otherAtItsMove < 0) return ClockOf(ply_ + 1);
  if (left.mover - Elapsed() < 0) return ClockOf(ply_);
  return -1;
}

void EngineManager::BeginLevelChange() {
  levelChanging_ = true;
  levelChangeWasCountUp_ = countUp_;
  // Each side's time used so far, read before the new level rebuilds the time tables.
  if (!countUp_ && engine_ != nullptr) TotalsFromRecord(ply_);
  levelChangeA_ = totalA_;
  levelChangeB_ = totalB_;
  if (engine_ == nullptr)
    recordBeforeLevelChange_.reset();
  else if (recordBeforeLevelChange_)
    *recordBeforeLevelChange_ = engine_->Clock;
  else
    recordBeforeLevelChange_ = std::make_unique<TimeControl>(engine_->Clock);
}

void EngineManager::LevelChanged(int ply) {
  levelChanging_ = false;
  if (engine_ == nullptr) return;
  ply_ = std::max(ply, 0);
  // The new level's tables came without the times each side has used: they are the
  // game's, and the new allowance is charged against them.
  if (recordBeforeLevelChange_) engine_->Clock.KeepUsedOf(*recordBeforeLevelChange_);
  recordBeforeLevelChange_.reset();
  ApplyClockKind(levelChangeWasCountUp_, true);
  levelChangeWasCountUp_ = countUp_;
}

bool EngineManager::TimeControlChanged(ChessEngine& engine) {
  // Inside a level change the clocks follow the new level once it is whole.
  if (&engine == engine_ && !levelChanging_) TimeControlChanged();
  return true;
}

void EngineManager::ReleaseInstance(EngineInstance* instance) { pool_->ReleaseInstance(instance); }

void EngineManager::PauseClock() {
  if (holds_ > 0) runAfterHold_ = false;
  if (paused_) return;
  paused_ = true;
  if (timer_) timer_->Stop();
  pauseTick_ = Now();
}

void EngineManager::StopClockAtGameEnd() {
  StandClock();
  ended_ = true;
}

void EngineManager::HoldClock() {
  if (holds_++ == 0) runAfterHold_ = !paused_;
  const bool run = runAfterHold_;
  PauseClock();
  runAfterHold_ = run;
}

void EngineManager::ReleaseClock() {
  if (holds_ == 0 || --holds_ > 0) return;
  if (runAfterHold_) ResumeClock();
}

void EngineManager::ResumeClock() {
  // No clock runs for a side that will not move.
  if (userPause_ || standing_) return;
  if (holds_ > 0) {
    runAfterHold_ = true;
    return;
  }
  if (paused_) {
    // The paused span does not count.
    const uint32_t now = Now();
    startTick_ = now + startTick_ - pauseTick_;
    pauseTick_ = startTick_;
    paused_ = false;
  }
  GameWindowDisplay().RefreshAfterClockResume();
  if (timer_) timer_->StartPeriodic(kTickMs);
}

void EngineManager::PauseByUser() {
  PauseClock();
  userPause_ = true;
}

void EngineManager::ResumeByUser() {
  userPause_ = false;
  ResumeClock();
}

void EngineManager::StopEngine() {
  PauseClock();
  if (engine_ != nullptr) engine_->CancelSearch();
}

void EngineManager::StartPondering() {
  if (engine_ != nullptr) engine_->StartPonder();
}

// ---- links ----

int32_t EngineManager::InfoRelay(std::intptr_t engine) {
  // Copied first: a listener may remove itself.
  const std::vector<CallbackLink> listeners = infoListeners_;
  // One listener may end the search whose report this is: the others see none of it.
  const auto* reporting = reinterpret_cast<const ChessEngine*>(engine);
  for (const CallbackLink& listener : listeners) {
    if (reporting != nullptr && reporting->Stale) break;
    listener.Call(engine);
  }
  return 0;
}

void EngineManager::AddInfoListener(CallbackLink listener) {
  if (!listener.IsSet()) return;
  infoListeners_.push_back(listener);
  for (int i = 0; i < pool_->Count(); ++i) BindLinks(*pool_->GetSession(i));
}

void EngineManager::RemoveInfoListener(CallbackLink listener) { std::erase(infoListeners_, listener); }

void EngineManager::SetSearchStartedLink(CallbackLink link) {
  searchStartedLink_ = link;
  for (int i = 0; i < pool_->Count(); ++i) pool_->GetSession(i)->SearchStartedLink = link;
}

void EngineManager::SetMainLineLink(CallbackLink link) {
  mainLineLink_ = link;
  for (int i = 0; i < pool_->Count(); ++i) pool_->GetSession(i)->MainLineLink = link;
}

void EngineManager::SetNodesLink(CallbackLink link) {
  nodesLink_ = link;
  for (int i = 0; i < pool_->Count(); ++i) pool_->GetSession(i)->NodesLink = link;
}

void EngineManager::BindLinks(ChessEngine& engine) {
  if (&engine == engine_) engine.MoveReadyLink = CallbackLink::Bind<EngineManager, &EngineManager::OnMoveReady>(this);
  if (!infoListeners_.empty()) engine.DepthLink = CallbackLink::Bind<EngineManager, &EngineManager::InfoRelay>(this);
  if (searchStartedLink_.IsSet()) engine.SearchStartedLink = searchStartedLink_;
  if (mainLineLink_.IsSet()) engine.MainLineLink = mainLineLink_;
  if (nodesLink_.IsSet()) engine.NodesLink = nodesLink_;
}

// ---- engines ----

bool EngineManager::AdjustLineCount(int delta) {
  if (engine_ == nullptr) return false;
  const int lines = engine_->NumberOfMainlines + delta;
  if (lines < 1 || lines > kMaxLines) return false;
  engine_->NumberOfMainlines = static_cast<int16_t>(lines);
  PlayingSettings().nLines = static_cast<int16_t>(lines);
  engine_->Stale = true;
  if (engine_->Searching) engine_->StartSearch();
  return true;
}

bool EngineManager::AdjustLevel(int delta) {
  if (engine_ == nullptr) return false;
  const int level = engine_->Params.SearchDepth + delta;
  if (level < 1 || level > kMaxLevel) return false;
  engine_->Params.SearchDepth = static_cast<int16_t>(level);
  engine_->Stale = true;
  if (engine_->Searching) engine_->StartSearch();
  return true;
}

std::vector<EngineInstance*> EngineManager::PlayingEngines() const {
  std::vector<EngineInstance*> list;
  table_->ListPlayingEngines(list);
  return list;
}

bool EngineManager::SelectEngine(int index) {
  if (engine_ == nullptr) return false;
  const std::vector<EngineInstance*> list = PlayingEngines();
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  lastChosen_ = static_cast<size_t>(index);
  engine_->AttachEngine(list[static_cast<size_t>(index)]);
  return true;
}

bool EngineManager::NextEngine() {
  const std::vector<EngineInstance*> list = PlayingEngines();
  if (list.size() < 2) return false;
  return SelectEngine(static_cast<int>((lastChosen_ + 1) % list.size()));
}

int32_t EngineManager::GetEngineRating() const {
  if (engine_ == nullptr || engine_->Params.SearchType != kLevelStrength) return 0;
  return engine_->Estimator.EngineRating();
}

bool EngineManager::CheckSlotEnginesOption() const { return engine_ != nullptr && engine_->HasOption2000(); }

int32_t EngineManager::OnEngineNameChanged(std::intptr_t) {
  GameWindowDisplay().ShowEngineName();
  return 0;
}

// ---- start-up and close ----

EngineInstance* EngineManager::LoadModule(const std::string& path) {
  int32_t error = 0;
  const int index = table_->LoadEngine(window_, path, error);
  if (index < 0) {
    if (error != 0) EngineTable::ReportLoadStatus(error);
    return nullptr;
  }
  EngineInstance* instance = table_->GetInstance(index);
  const int32_t id = instance->Id();
  // The module starts on its own thread meanwhile. Its start result is the last of
  // its start reports: once that is in, the rest of the pause would wait for nothing.
  // A pause is counted in slices, which a program busy with events runs through before
  // a slow module has started: more pauses follow until it has.
  const auto started = [&] {
    if (table_->HasHostGone(id)) return true;
    const EngineInstance* live = table_->FindById(id);
    return live == nullptr || live->StartResultReceived();
  };
  for (int i = 0; i < kStartPauses && PauseWithEvents(kAfterLoadMs, started) == WaitEnd::kDeadline; ++i) {
  }
  table_->QueryEngineInfo();
  instance = table_->FindById(id);
  if (table_->DropIfStartFailed(instance)) return nullptr;
  // The engine is named from the start (the window's title, an analysis's annotator):
  // its name and author are asked for, also before the event loop runs.
  const auto named = [&] {
    const EngineInstance* live = table_->FindById(id);
    return live == nullptr || live->HostGone() || !live->StartResultReceived() ||
           (!live->Name().empty() && !live->Author().empty());
  };
  for (int i = 0; i < kNamePauses; ++i) {
    EngineInstance* live = table_->FindById(id);
    if (live == nullptr || named()) break;
    // Both questions go out together, so one pause can bring both answers.
    live->GetName();
    live->GetAuthor();
    if (PauseWithEvents(kNamePauseMs, named) == WaitEnd::kQuit) break;
  }
  return table_->FindById(id);
}

void EngineManager::LoadDefaultEngine(std::string_view defaultBook) {
  const int index = pool_->CreateSession();
  engine_ = userEngine_ = pool_->GetSession(index);
  if (engine_ == nullptr) return;
  BindLinks(*engine_);
  {
    ProfileFile file;
    if (file.OpenDefault()) engine_->LoadSetup(file);
  }

  bool hasPlaying = false, hasEndgame = false;
  for (int i = 0; i < table_->Count(); ++i) {
    EngineInstance* instance = table_->GetInstance(i);
    if (instance == nullptr) continue;
    (instance->IsEndgameEngine() ? hasEndgame : hasPlaying) = true;
  }
  const std::string folder = EnginesFolder();
  if (!hasPlaying) {
    const std::string path = FindDefaultModule(folder);
    if (path.size() < 3) {
      ErrorBox(GetMessageText(msg::M_NO_ENGINE_FOUND));
    } else if (EngineInstance* instance = LoadModule(path)) {
      engine_->SetSlot(1, instance);
      engine_->BindInstance(instance);
      engine_->SetSearchParams(SearchParams{3, 99, kLevelAverageTime, 0, kNoSlot, 1, 1, 1});
      engine_->RefreshRating();
    } else {
      ErrorBox(GetMessageText(msg::M_PROBLEMS_WITH) + " " + path);
    }
  }
  if (!hasEndgame) {
    // The endgame-table module is optional here: without it nothing is said.
    const std::string path = FindInFolder(folder, kEndgameModule);
    if (!path.empty()) {
      if (EngineInstance* instance = LoadModule(path)) {
        engine_->SetSlot(kEndgameSlot, instance);
        engine_->BindInstance(instance);
      } else {
        ErrorBox(GetMessageText(msg::M_PROBLEMS_WITH) + " " + path);
      }
    }
  }
  engine_->MoveReadyLink = CallbackLink::Bind<EngineManager, &EngineManager::OnMoveReady>(this);

  if (books_->Count() == 0 && !defaultBook.empty()) {
    std::filesystem::path path(defaultBook);
    if (path.is_relative() && !Settings().programFolder.empty()) path = Settings().programFolder / path;
    std::error_code ec;
    // A tree whose tree file is lost beside its other files is opened to say so.
    const auto left = [&](const char* extension) {
      std::filesystem::path other = path;
      return std::filesystem::exists(other.replace_extension(extension), ec);
    };
    if (std::filesystem::is_regular_file(path, ec) || left(".ctb") || left(".cto")) {
      const int book = books_->AddBookWithOptions(path.string(), BookOptions{0, 2, true, false, false});
      if (BookManager* manager = books_->At(book); book >= 0 && manager != nullptr)
        AttachBookToSession(manager, *engine_);
    } else {
      ErrorBox(GetMessageText(msg::M_NO_OPENINGS_BOOK));
    }
  }
  if (PlayingSettings().friendMode) engine_->SetFunThreshold(static_cast<int16_t>(PlayingSettings().friendLevel));
}

void EngineManager::ReleaseAll() {
  const CallbackLink link = CallbackLink::Bind<EngineManager, &EngineManager::HostGone>(this);
  if (watched_ != nullptr && table_->IndexOf(watched_) >= 0) watched_->RemoveHostGoneObserver(link);
  watched_ = nullptr;
  pool_->ReleaseAllSlots();
  table_->ReleaseAll();
}

ChessEngine* EngineManager::UserEngine() const {
  return userEngine_ != nullptr && pool_->IndexOf(userEngine_) >= 0 ? userEngine_ : nullptr;
}

void EngineManager::SaveSetup() {
  ChessEngine* own = UserEngine();
  if (own == nullptr) own = engine_;
  if (own == nullptr) return;
  ProfileFile file;
  if (!file.OpenDefault()) return;
  own->SaveSetup(file);
  file.Flush();
}

}  // namespace zh
