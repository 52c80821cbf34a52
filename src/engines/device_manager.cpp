/*
 * Keeps the list of loaded devices, saves and restores it through a settings group, and carries
 * traffic between the devices and the game. Outgoing commands go to every device in the list.
 * Incoming events are matched to a device by its id and either update that device or reach
 * OnGameEvent, which acts on the game, the engines and the window. The partner_ flag, set from the
 * partner code in match events, decides whether draw, resign, book and save traffic counts.
 * Waiting runs pending events that can change the list, so code that waits finds its devices again
 * by id.
 */
#include "engines/device_manager.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {
namespace {

constexpr const char* kGroup = "Devices";
constexpr uint32_t kNameWaitMs = 1000;
// Events arrive as a bare pointer without a length, so every read assumes a whole
// DeviceEventRecord behind it.
constexpr size_t kRecordSize = sizeof(DeviceEventRecord);

// Shared default for a manager with no linked window, so that event code can call Window() without
// a null check.
DeviceWindowActions& NullWindow() {
  static DeviceWindowActions window;
  return window;
}

template <class T>
T Field(const void* record, size_t offset) {
  return devrec::Read<T>(record, kRecordSize, offset);
}

// The castling rights that the placement allows: king and rook on their squares.
uint8_t RightsFromPlacement(const Board& board) {
  // Squares are numbered up the files, file * 8 + rank with both counted from 0: e1 is 4 * 8 + 0 =
  // 32, h8 is 7 * 8 + 7 = 63.
  constexpr int e1 = 32, a1 = 0, h1 = 56, e8 = 39, a8 = 7, h8 = 63;
  const uint8_t wk = kKing, wr = kRook, bk = kKing | kBlackBit, br = kRook | kBlackBit;
  uint8_t rights = 0;
  // The placement cannot show whether king or rook moved earlier, so a right may be granted that
  // the real game has already lost.
  if (board[e1] == wk && board[h1] == wr) rights |= kWhiteShort;
  if (board[e1] == wk && board[a1] == wr) rights |= kWhiteLong;
  if (board[e8] == bk && board[h8] == br) rights |= kBlackShort;
  if (board[e8] == bk && board[a8] == br) rights |= kBlackLong;
  return rights;
}

// The same pieces on the same squares and the same side to move (a device knows no
// castling rights or en-passant file).
bool SameBoard(const Position& a, const Position& b) {
  return a.IsBlackToMove() == b.IsBlackToMove() &&
         std::equal(std::begin(a.board.squares), std::end(a.board.squares), std::begin(b.board.squares));
}

}  // namespace

// Load already creates and starts devices, so links_ has to be complete first: it supplies the
// settings file, the devices folder and the event window.
DeviceManager::DeviceManager(const Links& links) : links_(links) {
  Load();
}

DeviceManager::~DeviceManager() {
  UnloadAll();
}

DeviceWindowActions& DeviceManager::Window() {
  return links_.window ? *links_.window : NullWindow();
}

// ---- the settings group ----

void DeviceManager::Load() {
  ProfileFile file;
  const bool opened =
      links_.settingsFile.empty() ? file.OpenDefault() : file.Open(links_.settingsFile);
  if (opened) Load(file);
}

void DeviceManager::Load(ProfileFile& profile) {
  profile.SelectGroup(kGroup);
  int32_t count = 0;
  profile.ReadLong("NumDevices", count);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string suffix = std::to_string(n);
    const std::string name = profile.ReadText("Device" + suffix).value_or("");
    int32_t port = 0;
    profile.ReadLong("ComPort" + suffix, port);
    // An entry without a name or with port 0 is skipped, so list positions need not follow the key
    // numbers: with Device2 on port 0, Device3 lands at position 1.
    if (!name.empty() && port != 0) AddDevice(name, port);
  }
}

void DeviceManager::Save() {
  ProfileFile file;
  const bool opened =
      links_.settingsFile.empty() ? file.OpenDefault() : file.Open(links_.settingsFile);
  if (!opened) return;
  Save(file);
  file.Flush();
}

void DeviceManager::Save(ProfileFile& file) const {
  // The whole group goes first; otherwise, after the list shrinks from three devices to two, the
  // keys Device3 and ComPort3 would stay behind.
  file.DeleteGroup(kGroup);
  file.SelectGroup(kGroup);
  file.WriteLong("NumDevices", static_cast<int32_t>(devices_.size()));
  for (size_t i = 0; i < devices_.size(); ++i) {
    const std::string suffix = std::to_string(i + 1);
    file.WriteString("Device" + suffix, devices_[i]->BaseName());
    file.WriteLong("ComPort" + suffix, devices_[i]->Port());
  }
}

// ---- the list ----

std::filesystem::path DeviceManager::GetDevicesDirectory() const {
  if (!links_.devicesFolder.empty()) return links_.devicesFolder;
  return std::filesystem::path(Settings().programFolder) / "Devices";
}

int DeviceManager::AddDevice(std::string_view name, int32_t port) {
  const std::string path = (GetDevicesDirectory() / (std::string(name) + ".dev")).string();
  devices_.push_back(std::make_unique<Device>(links_.eventWindow, path, port));
  // Start does not wait for the host. Its thread and the device's names come in later through
  // OnDeviceEvent, so a caller that needs the names follows up with WaitForNames.
  devices_.back()->Start();
  return static_cast<int>(devices_.size()) - 1;
}

bool DeviceManager::RemoveDevice(int position) {
  if (position < 0 || position >= Count()) return false;
  // The device leaves the list before its destructor runs, so code reached during the unload never
  // finds a half-destroyed entry.
  std::unique_ptr<Device> device = std::move(devices_[static_cast<size_t>(position)]);
  devices_.erase(devices_.begin() + position);
  device.reset();
  return true;
}

void DeviceManager::UnloadAll() {
  while (!devices_.empty()) RemoveDevice(Count() - 1);
}

Device* DeviceManager::GetDevice(int position) {
  if (position < 0 || position >= Count()) return nullptr;
  return devices_[static_cast<size_t>(position)].get();
}

bool DeviceManager::HasDevice(int32_t id) const {
  for (const auto& device : devices_)
    if (device->Id() == id) return true;
  return false;
}

// A line counts from the attach event, which stores the host thread, until the thread is forgotten
// again.
bool DeviceManager::HasLine() const {
  for (const auto& device : devices_)
    if (device && device->HostThread() != 0) return true;
  return false;
}

// Replaces each device whose line has gone by a fresh one at the same position, with the same
// driver and port. The new device takes its own identifier, so an id remembered from before no
// longer finds it.
int DeviceManager::ReopenGoneLines() {
  std::vector<int32_t> reopened;
  for (auto& device : devices_) {
    if (!device || !device->LineGone()) continue;
    // Copied, not referenced: the string belongs to the device that is destroyed two steps further
    // on.
    const std::string path = device->DriverPath();
    const int32_t port = device->Port();
    // The old device goes first so that its slot is free for the new one. Until the assignment the
    // entry is null, which is why HasLine tests the pointer.
    device.reset();
    device = std::make_unique<Device>(links_.eventWindow, path, port);
    device->Start();
    reopened.push_back(device->Id());
  }
  if (reopened.empty()) return 0;
  // The host opens the port and says so; a port with nothing on it stays without a line.
  const auto attached = [&] {
    // A device holds up the wait only while it is listed, has no host thread and has not lost its
    // line; one removed meanwhile counts as settled.
    for (const int32_t id : reopened)
      for (const auto& device : devices_)
        if (device && device->Id() == id && device->HostThread() == 0 && !device->LineGone()) return false;
    return true;
  };
  WaitUntil(attached, DeadlineIn(kNameWaitMs));
  WaitForNames();
  // Counts the devices replaced, whether or not their line came up in time.
  return static_cast<int>(reopened.size());
}

// The result tells whether every name was there when asked for; one that arrives only during the
// wait still makes it false. A silent device can cost two waits of 1000 ms, so three of them take
// up to about six seconds.
bool DeviceManager::WaitForNames() {
  bool allKnown = true;
  for (int i = 0; i < Count(); ++i) {
    RunPendingEvents();
    // The list may change while events run.
    if (i >= Count()) break;
    const int32_t id = devices_[static_cast<size_t>(i)]->Id();
    // Searches by id on each check and answers true when the device has gone, so that its removal
    // ends the wait.
    auto named = [&](bool second) {
      for (const auto& device : devices_)
        if (device->Id() == id)
          return !(second ? device->SecondName() : device->FirstName()).empty();
      return true;
    };
    Device& device = *devices_[static_cast<size_t>(i)];
    // Both names are asked for before the first wait, so the second can arrive during it. The
    // device reference must not be used after these two calls, since a wait may remove the device.
    const bool first = !device.GetName().empty();
    const bool second = !device.GetSecondName().empty();
    // One wait for each missing name; the device may go while events run.
    if (!first) WaitUntil([&] { return named(false); }, DeadlineIn(kNameWaitMs));
    if (!second) WaitUntil([&] { return named(true); }, DeadlineIn(kNameWaitMs));
    allKnown = allKnown && first && second;
  }
  return allKnown;
}

// ---- commands ----

int DeviceManager::SendCommand(int32_t code) {
  for (auto& device : devices_) {
    // The code has to be in the block before the post, because the post says only that a command
    // is ready, not which one.
    device->SetCommand(code);
    device->Post(kDevCommandReady);
  }
  return Count();
}

bool DeviceManager::SendMove(const Move& move) {
  for (auto& device : devices_) device->SendMove(move);
  return true;
}

int DeviceManager::SendResetCommand() {
  return SendCommand(kDevNewGame);
}
int DeviceManager::RequestMove() {
  return SendCommand(kDevMoveNow);
}
int DeviceManager::SendOnOff(bool on) {
  return SendCommand(on ? kDevOpponentOn : kDevOpponentOff);
}
int DeviceManager::SendBookOff() {
  // Without a full partner nothing is sent and the result is 0, the same as for an empty list.
  return partner_ ? SendCommand(kDevBookOff) : 0;
}
int DeviceManager::SendDrawOffer() {
  return partner_ ? SendCommand(kDevDrawOffer) : 0;
}
int DeviceManager::SendResign() {
  return partner_ ? SendCommand(kDevResign) : 0;
}

int DeviceManager::StartMatch(DeviceMatchRunner* runner) {
  // Cleared until the other side answers with its partner code, so partner-only commands stay
  // silent in between. The runner is kept as a plain pointer and has to outlive its use here.
  partner_ = 0;
  matchRunner_ = runner;
  return SendCommand(kDevMatchStart);
}

int DeviceManager::SendPartnerReady() {
  return SendCommand(kDevPartnerReady);
}
int DeviceManager::SendNotReady() {
  return SendCommand(kDevNotReady);
}
int DeviceManager::SendSaveGame() {
  return SendCommand(kDevSaveGame);
}

// ---- events ----

void DeviceManager::OnDeviceEvent(int32_t code, int32_t id, const void* record) {
  if (!eventsEnabled_ || record == nullptr) return;
  // Handling an event may change the list: each device is looked up again.
  for (size_t i = 0; i < devices_.size(); ++i) {
    Device& device = *devices_[i];
    if (device.Id() != id) continue;
    switch (code) {
      case kDevAttached:
        device.SetHostThread(record, kRecordSize);
        break;
      case kDevDetached:
        device.SetHostThread(nullptr, 0);
        break;
      case kDevFirstName:
        device.SetFirstName(devrec::ReadText(record, kRecordSize, devrec::kText));
        break;
      case kDevSecondName:
        device.SetSecondName(devrec::ReadText(record, kRecordSize, devrec::kText));
        break;
      case kDevOptions:
        // Only the lowest bit counts: options 3 switches echo suppression on, 2 switches it off.
        // While it is on, OnGameEvent ignores the device's take-back events.
        device.SetEchoSuppress(Field<int32_t>(record, devrec::kOptions) & 1);
        break;
      case kDevGameEvent:
        OnGameEvent(device, record);
        break;
      default:
        break;
    }
  }
}

void DeviceManager::OnGameEvent(Device& device, const void* record) {
  GameManager* game = links_.game;
  EngineManager* engines = links_.engines;
  const int32_t sub = Field<int32_t>(record, devrec::kSubCode);
  const auto from = Field<uint8_t>(record, devrec::kFrom), to = Field<uint8_t>(record, devrec::kTo);
  switch (sub) {
    case kDevMove: {
      // The squares come from outside and are unsigned bytes, so testing against 63 is enough to
      // keep them on the board.
      if (game == nullptr || from > 63 || to > 63) return;
      const Position& position = game->Cursor().GetPosition();
      Move move = Move::FromSquares(from, to, Field<uint8_t>(record, devrec::kPromotion));
      move.Complete(position.board);
      // A piece outside kQueen to kRook becomes a queen, so a device that names no promotion piece
      // can still match a move in the legal list.
      if ((move.kind & kPromotion) && (move.promotion < kQueen || move.promotion > kRook))
        move.promotion = kQueen;
      MoveList legal;
      legal.GenerateLegal(position);
      // A move that is not legal in the current position is dropped without a message.
      if (legal.Contains(move)) game->PlayDeviceMove(move);
      return;
    }
    case kDevPosition: {
      if (game == nullptr) return;
      Board board;
      for (int s = 0; s < 64; ++s)
        board[s] = Field<uint8_t>(record, devrec::kBoard + static_cast<size_t>(s));
      // Any nonzero byte becomes 1, so the position gets a side of 0 or 1 whatever the device
      // sends.
      const uint8_t side = Field<uint8_t>(record, devrec::kSide) ? 1 : 0;
      Position position;
      position.Set(board, side, 0, RightsFromPlacement(board));
      // A board no game can reach (no king, two kings, a pawn on the edge ranks, the
      // side not to move in check) would break the game: it is left out.
      if (!position.IsValid()) {
        LogLine(GetMessageText(msg::M_DEVICE_BAD_POSITION) + " " + device.BaseName());
        return;
      }
      // In a device match the device reports the board it was set up to: the game's
      // own position confirms the set-up and is not entered again.
      if (game->IsDeviceMatchRunning() && SameBoard(position, game->Cursor().GetPosition())) {
        game->DeviceSetup().setupDone = true;
        return;
      }
      game->NewPosition(position, 1);
      game->OnDevicePosition();
      return;
    }
    case kDevNewGame:
      if (game == nullptr) return;
      game->NewGame();
      // Both calls are toggles, so the state is tested first. With analysis on, only that is
      // switched and the engine opponent is left as it is.
      if (Window().IsAnalysisOn())
        Window().ToggleAnalysis();
      else if (!Window().IsEngineOpponentOn())
        Window().ToggleEngineOpponent();
      return;
    case kDevClocks: {
      if (engines != nullptr) engines->PauseClock();
      const uint8_t flags = Field<uint8_t>(record, devrec::kClockFlags);
      // Either of bits 0 and 2 makes the record's times unused and passes -1 for both clocks:
      // flags 4 gives 4 & 5 = 4, so -1; flags 2 gives 0, so the seconds are shown.
      if (flags & 0x05) {
        Window().ShowClockTimes(-1, -1);
      } else {
        Window().ShowClockTimes(
            static_cast<int32_t>(Field<uint32_t>(record, devrec::kWhiteSeconds)),
            static_cast<int32_t>(Field<uint32_t>(record, devrec::kBlackSeconds)));
      }
      return;
    }
    case kDevResult:
      if (game != nullptr) game->SetGameResult(Field<uint8_t>(record, devrec::kResult) & 3);
      return;
    case kDevTakeBackMove: {
      if (game == nullptr || device.EchoSuppress()) return;
      GameCursor& cursor = game->Cursor();
      // Read before anything is taken back. At ply 10 the last move has index 9; if the device
      // names the move at index 8 instead, both are taken back, the later one first.
      const int ply = cursor.Ply();
      auto matches = [&](int at) {
        if (at < 0) return false;
        const GameMove* played = cursor.GetMove(at);
        if (played == nullptr) return false;
        const MoveCode code = MoveCode::FromGameMove(*played);
        // Equal squares never match, so a record with from and to both 0 takes nothing back.
        return code.from == from && code.to == to && code.from != code.to;
      };
      if (matches(ply - 1)) {
        game->TakeBackByUser();
      } else if (matches(ply - 2)) {
        game->TakeBackByUser();
        game->TakeBackByUser();
      }
      return;
    }
    case kDevMoveNow:
    case kDevMoveNow2:
      if (game != nullptr) game->MoveNow();
      return;
    case kDevTakeBack:
      if (game != nullptr && !device.EchoSuppress()) game->TakeBackByUser();
      return;
    case kDevOpponentOff:
    case kDevOpponentOn:
      if (partner_) Window().SetEngineOpponentMode(sub == kDevOpponentOn);
      return;
    case kDevBookOn:
    case kDevBookOff:
      // The book switch reaches the engine only with a full partner and while a match runner is
      // set.
      if (partner_ && matchRunner_ != nullptr && engines != nullptr && engines->Engine() != nullptr)
        engines->Engine()->Params.BookOn = sub == kDevBookOn ? 1 : 0;
      return;
    case kDevDrawOffer:
      // The engine decides. On acceptance the game is scored as a draw and every device is told,
      // not just the one that offered; otherwise no reply is sent.
      if (partner_ && engines != nullptr && engines->Engine() != nullptr &&
          engines->Engine()->AcceptsDraw()) {
        if (game != nullptr) game->SetGameResult(kDraw);
        SendCommand(kDevDrawAccepted);
      }
      return;
    case kDevDrawAccepted:
      if (!partner_) return;
      LogLine(GetMessageText(msg::M_DEVICE_DRAW_ACCEPTED));
      if (game != nullptr) game->SetGameResult(kDraw);
      return;
    case kDevDrawRejected:
      if (partner_) LogLine(GetMessageText(msg::M_DEVICE_DRAW_REJECTED));
      return;
    case kDevResign:
      if (!partner_) return;
      LogLine(GetMessageText(msg::M_DEVICE_RESIGNS));
      if (game != nullptr) game->SetGameResult(kEngineWins);
      return;
    case kDevMatchStart:
      if (engines != nullptr && engines->CheckSlotEnginesOption()) {
        // The partner code is taken over before the reply goes out, and opponentReady is set
        // before StartDeviceMatch, so that both already hold when the match begins. In a rated
        // game the match is not started from here.
        partner_ = Field<int32_t>(record, devrec::kPartner) == kFullPartnerCode ? 1 : 0;
        if (game != nullptr) game->DeviceSetup().opponentReady = true;
        SendPartnerReady();
        if (!Window().IsRatedGame()) Window().StartDeviceMatch();
      } else {
        SendNotReady();
      }
      return;
    case kDevPartnerReady:
      partner_ = Field<int32_t>(record, devrec::kPartner) == kFullPartnerCode ? 1 : 0;
      if (game != nullptr) game->DeviceSetup().opponentReady = true;
      // A runner takes over from here when there is one; without it a new game starts and MoveNow
      // follows at once.
      if (matchRunner_ != nullptr) {
        matchRunner_->OnPartnerReady();
      } else if (game != nullptr) {
        game->NewGame();
        game->MoveNow();
      }
      return;
    case kDevNotReady:
    case kDevMatchEnd:
      if (game != nullptr) {
        // The opponent leaves the match: a set-up waiting for it ends.
        DeviceMatchSetup& setup = game->DeviceSetup();
        // Here setupDone only releases the waiting side and does not mean that the board is set
        // up; opponentReady being false tells the two cases apart.
        setup.opponentReady = false;
        setup.setupDone = true;
      }
      Window().EndRatedGame();
      return;
    case kDevSaveGame:
      // Clearing the device position after the save keeps a repeated event from storing the same
      // game twice.
      if (partner_ && game != nullptr && game->DevicePosition()) {
        game->AutosaveGame(true, !Window().IsRatedGame());
        game->ClearDevicePosition();
      }
      return;
    case kDevPartner:
      // Any code other than kFullPartnerCode clears the flag and so shuts off the partner-only
      // commands and events.
      partner_ = Field<int32_t>(record, devrec::kPartner) == kFullPartnerCode ? 1 : 0;
      return;
    default:
      return;
  }
}

}  // namespace zh
