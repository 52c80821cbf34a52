// The engine setup groups of the settings file and the short text of the level.
#include <algorithm>
#include <filesystem>
#include <string>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/handicap_presets.h"
#include "engines/hash_memory.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "shell/settings_fields.h"

namespace zh {
namespace {

// SaveSetup and LoadSetup both address their groups through these names, so a changed string cuts
// the program off from the values already stored under the old one.
constexpr const char* kEngineSetup = "EngineSetup";
constexpr const char* kOpening = "Opening";
constexpr const char* kTime = "Time";
constexpr const char* kSearch = "Search";
constexpr const char* kSpecialSearch = "Special search";
constexpr const char* kHandicap = "Handicap";
// Length of one pause in both wait loops of LoadSetup: 100 steps bound the wait for the start at
// about 20 s, 10 steps bound the wait for name and author at about 2 s.
constexpr uint32_t kLoadStepMs = 200;
// A module's start is waited for in steps of kLoadStepMs; this many bound the wait.
constexpr int kStartWaits = 100;
constexpr int kNameWaits = 10;
// Bounds both SearchDepth and MateDepth when they are read; a larger stored value is refused, not
// cut down to 999.
constexpr int16_t kMaxDepth = 999;

// The four keys of one numbered period ("Tourn0Time", "TC2Moves", ...).
void WritePeriod(ProfileFile& file, const std::string& family, int index, const TimePeriod& p) {
  // ReadPeriod builds its keys in the same way, so the stem and the four endings must change in
  // both places together.
  const std::string stem = family + std::to_string(index);
  file.WriteLong(stem + "Time", p.Time);
  file.WriteLong(stem + "TimePerMove", p.TimePerMove);
  file.WriteShort(stem + "Moves", p.Moves);
  file.WriteShort(stem + "ControlType", static_cast<int16_t>(p.ControlType));
}

// What the clock and level dialogs can set: times in hundredths of a second below 100
// hours, up to 999 moves a period or the rest of the game, the clock modes 0-5.
constexpr ValueRange kTimes = Between(0, 100 * 3600 * 100 - 1);
// The upper end is the rest-of-game mark itself, because a stored last period may hold it in place
// of a real move count.
constexpr ValueRange kMoves = Between(0, TimeControl::kRestOfGame);
// kModeExtraTime is the highest mode accepted; a mode added above it would be refused on reading
// until this bound is raised.
constexpr ValueRange kControlTypes = Between(0, TimeControl::kModeExtraTime);
// The level types the engine object knows.
constexpr int16_t kLevelTypes[] = {kLevelClock,      kLevelStrength, kLevelAverageTime, kLevelFixedTime,
                                   kLevelInfinite,   kLevelFixedDepth, kLevelMate,        kLevelMate2,
                                   kLevelMate3,      kLevelHandicap,   kLevelQuiz};

// A time, a move count or a clock mode; a value that its field cannot take leaves
// the field as it is.
void ReadTime(const ProfileFile& file, std::string_view key, int32_t& target) {
  // The result is not needed here: a refused value leaves the target alone, so the caller must
  // have a usable default in it beforehand.
  ReadInRange(file, key, kTimes, target);
}

void ReadMoves(const ProfileFile& file, std::string_view key, int16_t& target) {
  ReadInRange(file, key, kMoves, target);
}

void ReadControlType(const ProfileFile& file, std::string_view key, int32_t& target) {
  ReadInRange(file, key, kControlTypes, target);
}

void ReadPeriod(const ProfileFile& file, const std::string& family, int index, TimePeriod& p) {
  // Index 2 of family "TC" reads "TC2Time" and its three companions. The four values are judged
  // one by one, so a period can end up partly stored and partly default.
  const std::string stem = family + std::to_string(index);
  ReadTime(file, stem + "Time", p.Time);
  ReadTime(file, stem + "TimePerMove", p.TimePerMove);
  ReadMoves(file, stem + "Moves", p.Moves);
  ReadControlType(file, stem + "ControlType", p.ControlType);
}

// An empty slot gives empty text, which LoadSetup treats like a name that was never stored.
std::string ModuleName(const EngineInstance* instance) {
  return instance != nullptr ? instance->GetPath() : std::string();
}

// A stored engine or book name as a path: as it stands, else in the folder.
std::string Resolve(const std::string& name, const std::string& folder) {
  // With an error code the file test answers false for a path it cannot examine, where the other
  // overload would throw and end the loading of the settings.
  std::error_code ec;
  if (std::filesystem::exists(name, ec) || folder.empty()) return name;
  // With the name "a.so" and the folder "/e", "a.so" is tried first and then "/e/a.so". If neither
  // exists the name comes back unchanged, so the caller's IsFile test fails and the message can
  // show it.
  const std::filesystem::path inFolder = std::filesystem::path(folder) / name;
  if (std::filesystem::exists(inFolder, ec)) return inFolder.string();
  return name;
}

bool IsFile(const std::string& path) {
  // A folder is no file here, and a path that cannot be examined counts as missing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string LoadFailedText(int id, const std::string& name) {
  return GetMessageText(id) + "\n" + name + "\n" + GetMessageText(msg::M_LOAD_FAILED);
}

}  // namespace

// Each group is deleted before it is written, so a key that is skipped this time, such as the name
// of a slot now empty, does not survive from an earlier save. Saving also changes the engine
// object: it fixes the blitz fields that have no key.
void ChessEngine::SaveSetup(ProfileFile& file) {
  EngineTable* table = EngineTable::Current();

  file.DeleteGroup(kEngineSetup);
  file.SelectGroup(kEngineSetup);
  // The 0 written without a table lies below the 1024 that LoadSetup accepts, so on the next start
  // it is refused and the table keeps its own default.
  file.WriteLong("HashSizeKB", table != nullptr ? table->DefaultHashKb() : 0);
  if (Slots[1] != nullptr) file.WriteText("TacticalEngine", ModuleName(Slots[1]));
  if (Slots[kEndgameSlot] != nullptr) file.WriteText("CDEndgameEngine", ModuleName(Slots[kEndgameSlot]));
  if (Slots[kMateSlot] != nullptr) file.WriteText("MateEngine", ModuleName(Slots[kMateSlot]));
  if (Book != nullptr) file.WriteText("OpeningBook", Book->FileName());

  file.DeleteGroup(kTime);
  file.SelectGroup(kTime);
  file.WriteLong("BlitzTime", BlitzControl[0].Time);
  file.WriteLong("BlitzTimePerMove", BlitzControl[0].TimePerMove);
  // The blitz move count has no key. It is set in the live control instead, since a blitz period
  // runs for the rest of the game.
  BlitzControl[0].Moves = TimeControl::kRestOfGame;
  file.WriteShort("BlitzControlType", static_cast<int16_t>(BlitzControl[0].ControlType));
  file.WriteLong("AdditionalBlitzTime", BlitzControl[1].Time);
  file.WriteLong("AdditionalBlitzTimePerMove", BlitzControl[1].TimePerMove);
  BlitzControl[1].Moves = TimeControl::kRestOfGame;
  // The second blitz period is the extra time by definition, so its mode is set here and not
  // stored.
  BlitzControl[1].ControlType = TimeControl::kModeExtraTime;
  file.WriteLong("UserTime", UserControl.Time);
  file.WriteLong("UserTimePerMove", UserControl.TimePerMove);
  file.WriteShort("UserNumberOfMoves", UserControl.Moves);
  file.WriteShort("UserControlType", static_cast<int16_t>(UserControl.ControlType));
  file.WriteLong("AutoTime", AutoControl.Time);
  file.WriteLong("AutoTimePerMove", AutoControl.TimePerMove);
  file.WriteShort("AutoNumberOfMoves", AutoControl.Moves);
  file.WriteShort("AutoControlType", static_cast<int16_t>(AutoControl.ControlType));
  for (int k = 0; k < TimeControl::kPeriods; ++k) WritePeriod(file, "Tourn", k, TournControl[static_cast<size_t>(k)]);
  // The periods of the running clock are stored apart from the tournament control above, because
  // the clock may be running under another control.
  for (int k = 0; k < TimeControl::kPeriods; ++k) {
    TimePeriod period;
    Clock.GetPeriod(period, k);
    WritePeriod(file, "TC", k, period);
  }

  file.DeleteGroup(kSearch);
  file.SelectGroup(kSearch);
  file.WriteShort("SearchType", static_cast<int16_t>(Params.SearchType));
  // The slot comes from GetEngineSlot, and LoadSetup puts the number straight into
  // Params.EngineType.
  file.WriteShort("EngineType", static_cast<int16_t>(Params.GetEngineSlot(false)));
  file.WriteFlag("BookOn", Params.BookOn != 0);
  file.WriteFlag("PermBrain", Params.PermBrain != 0);
  file.WriteFlag("Validation", Params.Validation != 0);
  file.WriteShort("SearchDepth", Params.SearchDepth);
  file.WriteShort("MateDepth", Params.MateDepth);
  file.WriteShort("NumberOfMainlines", NumberOfMainlines);

  // Deleting and adding the group leaves it present but empty.
  file.DeleteGroup(kSpecialSearch);
  file.AddGroup(kSpecialSearch);

  file.DeleteGroup(kHandicap);
  file.SelectGroup(kHandicap);
  const HandicapRecord& h = Handicap.Record();
  file.WriteShort("PlayStrength", h.PlayStrength);
  file.WriteShort("EvalRange", h.EvalRange);
  file.WriteShort("KingAttack", h.KingAttack);
  file.WriteShort("KingDefence", h.KingDefence);
  file.WriteShort("PlayDir1", h.PlayDir1);
  file.WriteShort("PlayDir2", h.PlayDir2);
  file.WriteShort("Pieces", h.Pieces);
  file.WriteShort("PiecePlay", h.PiecePlay);
  file.WriteShort("TakeRate", h.TakeRate);

  // The group goes even when there is no book, so the options of a former book are not handed to
  // the next one; LoadSetup then starts from the defaults of BookOptions.
  file.DeleteGroup(kOpening);
  if (Book != nullptr) {
    file.SelectGroup(kOpening);
    const BookOptions options = Book->Options();
    file.WriteShort("BookType", options.type);
    file.WriteShort("BookMode", options.mode);
    file.WriteFlag("MultiOn", options.multiOn);
    file.WriteFlag("EarlySwitch", options.earlySwitch);
  }
}

// The order of the steps counts. The engine comes first, and its waits run events; the book
// options are read before the book that takes them; the user control is read before the clock
// periods that fall back on it; slot and level are set before the engine is installed. Without a
// table or a manager the steps that need them are skipped and the other settings still load.
void ChessEngine::LoadSetup(ProfileFile& file) {
  EngineTable* table = EngineTable::Current();
  EngineManager* manager = EngineManager::Current();
  const std::string folder = manager != nullptr ? manager->EnginesFolder() : std::string();

  file.SelectGroup(kEngineSetup);
  // The key counts in KB and the dialog in MB, hence the factor 1024 in both bounds. A refused
  // value leaves the table's default untouched.
  int32_t hashKb = 0;
  // The load dialog's field: 1 MB to 99999 MB.
  if (table != nullptr && ReadInRange(file, "HashSizeKB", Between(1024, int64_t{kLoadHashFieldMaxMb} * 1024), hashKb))
    table->SetDefaultHashKb(hashKb);
  // A missing key and an empty text are treated alike: no engine is loaded and slot 1 stays as it
  // is.
  if (const auto name = file.ReadText("TacticalEngine"); name && !name->empty()) {
    const std::string path = Resolve(*name, folder);
    if (!IsFile(path)) {
      ErrorBox(LoadFailedText(msg::M_LOAD_OF_ENGINE, *name));
    } else if (table != nullptr) {
      // A module that the table already holds is used again, not loaded a second time.
      EngineInstance* instance = table->FindByName(path);
      if (instance == nullptr) {
        int32_t error = 0;
        const int index = table->LoadEngine(manager != nullptr ? manager->Window() : 0, path, error);
        // A failed load is reported only when it brought an error code; with the code still 0 the
        // start goes on without a message.
        if (index < 0) {
          if (error != 0) EngineTable::ReportLoadStatus(error);
        } else {
          instance = table->GetInstance(index);
        }
      }
      if (instance != nullptr) {
        // The pauses below run events, and an event may unload the engine. The id outlives that
        // where the pointer would dangle, so the engine is looked up again by id after each pause.
        const int32_t id = instance->Id();
        // The start result is the module's last start report: the pause ends with it.
        auto started = [table, id] {
          // An engine that has left the table or lost its host can send no report, so waiting
          // longer would be pointless.
          const EngineInstance* live = table->FindById(id);
          return live == nullptr || live->HostGone() || live->StartResultReceived();
        };
        // Messages already queued are handled first, so a report that has arrived can end the
        // first pause at once.
        RunPendingEvents();
        // The loop goes on only while a pause runs out its full time; any other end of the pause
        // stops it. If all 100 steps pass without a report, the status as it then stands decides
        // below.
        for (int i = 0; i < kStartWaits && PauseWithEvents(kLoadStepMs, started) == WaitEnd::kDeadline; ++i) {
        }
        // Null here means that the engine was unloaded during the wait; both blocks below are then
        // skipped.
        instance = table->FindById(id);
        // A file that is no engine module (a text, another library) fails to start: it
        // is named and dropped, and the default engine is loaded in its place.
        if (instance != nullptr && (instance->HostGone() || instance->Status() == kEngineStartFailed)) {
          ErrorBox(LoadFailedText(msg::M_LOAD_OF_ENGINE, *name));
          table->Unload(instance);
          // With the pointer cleared the binding below is skipped, so slot 1 never receives the
          // unloaded engine.
          instance = nullptr;
        }
      }
      if (instance != nullptr) {
        Slots[1] = instance;
        BindInstance(instance);
        if (manager != nullptr)
          instance->handlers.startResult =
              CallbackLink::Bind<EngineManager, &EngineManager::OnEngineNameChanged>(manager);
        const int32_t id = instance->Id();
        // An engine that stays nameless is kept all the same. Each wait ends as soon
        // as both answers are in.
        auto named = [table, id] {
          // Name and Author just look at what has arrived. GetName and GetAuthor, used in the
          // loop, also put the question to the module, and here they would repeat it at every
          // check.
          const EngineInstance* live = table->FindById(id);
          return live == nullptr || live->HostGone() || (!live->Name().empty() && !live->Author().empty());
        };
        // Each round asks again for what is still missing and gives up after ten rounds.
        for (int i = 0; i < kNameWaits; ++i) {
          EngineInstance* live = table->FindById(id);
          if (live == nullptr || live->HostGone()) break;
          // Both questions go out together, so one wait can bring both answers.
          const bool hasName = !live->GetName().empty();
          // Both results are taken before they are combined; written as one condition, && would
          // skip the second question while the name is still empty.
          const bool hasAuthor = !live->GetAuthor().empty();
          if (hasName && hasAuthor) break;
          PauseWithEvents(kLoadStepMs, named);
        }
        // The engine may have been unloaded during these pauses, and the slot would then keep a
        // dangling pointer.
        if (table->FindById(id) == nullptr) Slots[1] = nullptr;
      }
    }
  }

  // The options are read ahead of the book's name because AddBookWithOptions takes them together
  // with the path.
  file.SelectGroup(kOpening);
  BookOptions options;
  ReadInRange(file, "BookType", Between(0, 2), options.type);
  file.ReadShort("BookMode", options.mode);
  file.ReadFlag("MultiOn", options.multiOn);
  file.ReadFlag("EarlySwitch", options.earlySwitch);

  // The book's name lies in the engine group, so that group is selected again after the options.
  file.SelectGroup(kEngineSetup);
  if (const auto name = file.ReadText("OpeningBook"); name && !name->empty()) {
    std::string path = *name;
    // A book is looked for as named and then in the program folder, while engines are looked for
    // in the manager's folder. An absolute name stays the same when joined to a folder.
    if (!IsFile(path) && !Settings().programFolder.empty())
      path = (std::filesystem::path(Settings().programFolder) / *name).string();
    if (!IsFile(path)) {
      ErrorBox(LoadFailedText(msg::M_LOAD_OF_BOOK, *name));
    } else if (manager != nullptr) {
      const int index = manager->Books().AddBookWithOptions(path, options);
      // A book that could not be added leaves the present one in place.
      if (BookManager* book = manager->Books().At(index); index >= 0 && book != nullptr) Book = book;
    }
  }

  file.SelectGroup(kTime);
  ReadTime(file, "BlitzTime", BlitzControl[0].Time);
  ReadTime(file, "BlitzTimePerMove", BlitzControl[0].TimePerMove);
  ReadControlType(file, "BlitzControlType", BlitzControl[0].ControlType);
  ReadTime(file, "AdditionalBlitzTime", BlitzControl[1].Time);
  ReadTime(file, "AdditionalBlitzTimePerMove", BlitzControl[1].TimePerMove);
  ReadTime(file, "UserTime", UserControl.Time);
  ReadTime(file, "UserTimePerMove", UserControl.TimePerMove);
  ReadMoves(file, "UserNumberOfMoves", UserControl.Moves);
  ReadControlType(file, "UserControlType", UserControl.ControlType);
  ReadTime(file, "AutoTime", AutoControl.Time);
  ReadTime(file, "AutoTimePerMove", AutoControl.TimePerMove);
  ReadMoves(file, "AutoNumberOfMoves", AutoControl.Moves);
  ReadControlType(file, "AutoControlType", AutoControl.ControlType);
  for (int k = 0; k < TimeControl::kPeriods; ++k) ReadPeriod(file, "Tourn", k, TournControl[static_cast<size_t>(k)]);
  ApplyUserControl();
  // The average-time level is the starting point; it stays unless a known SearchType is read
  // further down.
  Params.SearchType = kLevelAverageTime;
  Estimator.SetTimeControl({&UserControl, 1});
  for (int k = 0; k < TimeControl::kPeriods; ++k) {
    // Each period starts as a copy of the user control, so a missing or refused key falls back on
    // that control's value. A file with no "TC" keys gives the clock the user control in all
    // periods.
    TimePeriod period = UserControl;
    ReadPeriod(file, "TC", k, period);
    Clock.SetPeriod(period, k);
  }

  file.SelectGroup(kSearch);
  // One scratch variable serves several keys. It is used only after a successful read, so a value
  // left from an earlier key never reaches the wrong parameter.
  int16_t value = 0;
  if (ReadInRange(file, "SearchType", OneOf(kLevelTypes), value)) {
    Params.SearchType = value;
    if (value == kLevelInfinite) {
      // Analysis is not a level to start with.
      Params.SearchType = kLevelAverageTime;
      ApplyUserControl();
    } else if (value == kLevelQuiz) {
      // The quiz level also raises two playing settings that lie outside Params; the other levels
      // leave them alone here.
      PlayingSettings().quizMode = true;
      PlayingSettings().startModes.fourth = true;
    }
  }
  if (ReadInRange(file, "EngineType", Between(0, kNoSlot), value)) Params.EngineType = value;
  InstallEngine(nullptr);
  RefreshRating();
  // The book is on after every load, whatever BookOn was stored.
  Params.BookOn = 1;
  bool flag = false;
  // A missing key keeps the present setting; assigning the flag without the test would turn it
  // off.
  if (file.ReadFlag("PermBrain", flag)) Params.PermBrain = flag ? 1 : 0;
  if (file.ReadFlag("Validation", flag)) Params.Validation = flag ? 1 : 0;
  if (ReadInRange(file, "SearchDepth", Between(1, kMaxDepth), value)) Params.SearchDepth = value;
  if (ReadInRange(file, "MateDepth", Between(1, kMaxDepth), value)) Params.MateDepth = value;

  file.SelectGroup(kSpecialSearch);

  // The handicap as its dialog can set it: the strength within the slider's range
  // below the engine's own, or the strengths fun play sets.
  file.SelectGroup(kHandicap);
  // The reads go through this reference straight into the engine's record, so a refused key leaves
  // that field as it was.
  HandicapRecord& h = Handicap.Record();
  const ValueRange slider = Between(0, kHandicapSliderMax);
  // The bounds enclose both spans named above, and any gap between them as well. If the slider
  // gave 500 to 2300 and fun play 300 to 1800, values from 300 to 2300 would be taken.
  ReadInRange(file, "PlayStrength",
              Between(std::min(h.BaseStrength - kStrengthBelowBaseMin, kFunStrengthMin),
                      std::max(h.BaseStrength - kStrengthBelowBaseMax, kFunStrengthMax)),
              h.PlayStrength);
  ReadInRange(file, "EvalRange", Between(0, kEvalRangeMax), h.EvalRange);
  // The first entry spells out std::pair so that the type of the list can be deduced; the others
  // follow it as bare braces. The fields are passed by address so that the loop writes into the
  // record.
  for (auto [key, field] : {std::pair{"KingAttack", &h.KingAttack}, {"KingDefence", &h.KingDefence},
                            {"PlayDir1", &h.PlayDir1}, {"PlayDir2", &h.PlayDir2}, {"PiecePlay", &h.PiecePlay},
                            {"TakeRate", &h.TakeRate}})
    ReadInRange(file, key, slider, *field);
  ReadInRange(file, "Pieces", Between(0, kHandicapPieceBits), h.Pieces);
}

// Some levels are told by their type alone; the others are named after the mode of the clock's
// first period, with the numbers taken from the stored controls. Divisions drop the remainder, so
// odd seconds vanish from a time shown in minutes.
std::string ChessEngine::DescribeLevel() const {
  const int32_t type = Params.SearchType;
  // A time of 1500 gives 15"av. With two or more moves the level falls through to the clock modes
  // below.
  if (type == kLevelAverageTime && UserControl.Moves <= 1) return std::to_string(UserControl.Time / 100) + "\"av";
  if (type == kLevelFixedDepth) return std::to_string(Params.SearchDepth) + "ply";
  if (type == kLevelHandicap)
    return GetMessageText(Handicap.Record().FunScheme != 0 ? msg::M_LEVEL_FUN : msg::M_LEVEL_HANDICAP);
  if (type == kLevelQuiz) return GetMessageText(msg::M_LEVEL_QUIZ);
  TimePeriod first;
  Clock.GetPeriod(first, 0);
  switch (first.ControlType) {
    // 6000 hundredths make a minute, so a time of 30000 reads Blitz:5'.
    case 0:
      return "Blitz:" + std::to_string(BlitzControl[0].Time / 6000) + "'";
    case 1: {
      std::string text;
      // 720000 for 40 moves and then 360000 for the rest of the game reads 120'/40+60'. The period
      // that runs for the rest of the game ends the text, as nothing can follow it.
      for (size_t i = 0; i < TournControl.size(); ++i) {
        const TimePeriod& p = TournControl[i];
        if (i > 0) text += "+";
        text += std::to_string(p.Time / 6000) + "'";
        if (p.Moves >= TimeControl::kRestOfGame) break;
        text += "/" + std::to_string(p.Moves);
      }
      return text;
    }
    case 2:
      // A time of 18000 for 10 moves reads 180"/10.
      return std::to_string(UserControl.Time / 100) + "\"/" + std::to_string(UserControl.Moves);
    case 3:
    case 4:
      // A time of 24000 with 200 a move reads Blitz:4'+2".
      return "Blitz:" + std::to_string(BlitzControl[0].Time / 6000) + "'+" +
             std::to_string(BlitzControl[0].TimePerMove / 100) + "\"";
    default:
      return {};
  }
}

}  // namespace zh
