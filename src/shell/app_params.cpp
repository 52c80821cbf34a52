#include "shell/app_params.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/languages.h"
#include "shell/locations.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"

namespace zh {
namespace {

constexpr std::string_view kDefaultLetters = "KQNBRP.x+";
constexpr const char* kGroup = "General";
// Settings of the core that have no key: the moves (of two plies) that a merge takes
// into the main line and into variations and how deep it nests them, and the nodes
// that a key file caches.
constexpr int16_t kMergeSettings[3] = {100, 100, 5};
constexpr int32_t kKeyNodeCacheLimit = 16384;

// The values the fields take, as the dialogs that edit them offer them. Fonts: the
// heights a font dialog offers. Text heights: those of the table dialog.
constexpr ValueRange kFontHeights = Between(1, 512);
constexpr ValueRange kTextHeights = Between(4, 128);
constexpr ValueRange kLanguages = Between(0, kLanguageCount - 1);
// Algebraic, descriptive or numeric, each short or long; 3 would show no moves at all.
constexpr int16_t kNotationTypes[] = {0, 1, 2, 4, 5, 6};
// The 2D styles 0-6 and the 3D styles 32-37.
constexpr int16_t kBoardStyles[] = {0, 1, 2, 3, 4, 5, 6, 32, 33, 34, 35, 36, 37};

// A sign of the notation letters; a blank or a missing place means none.
char SignAt(const std::string& letters, size_t index) {
  if (index >= letters.size() || letters[index] == ' ') return '\0';
  return letters[index];
}

}  // namespace

ShellEnvironment ShellEnvironment::Detect() {
  ShellEnvironment env;
  env.locations = Locations::ForThisProcess();
  env.processorName = ProcessorName();
  return env;
}

std::string ProcessorName(const std::string& cpuinfoPath) {
  std::ifstream in(cpuinfoPath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

AppParams::AppParams(const ShellEnvironment& environment, PlaySettings* shared)
    : env_(environment),
      own_(shared == nullptr ? std::make_unique<PlaySettings>() : nullptr),
      play_(shared == nullptr ? own_.get() : shared) {
  SetLayoutDefaults(env_.displayClass);
  std::string cd = FindCDDrive();
  if (!cd.empty()) play_->cdDrive = cd.substr(0, 1);
  workPath = env_.locations.programFolder;
  SetDefaultFileNames();
  boardColors = BoardColors(0);
  vorlPath = JoinPath(env_.locations.dataFolder, "Testsets");
  // The processor's name is the machine's default name, as the system information
  // gives it.
  machine = env_.processorName.empty() ? "Unknown" : env_.processorName;
  SyncShared();
}

std::vector<SettingField> AppParams::Fields() {
  return {
      {"FontNota", &fontNota, kFontHeights},
      {"FontTree", &fontTree, kFontHeights},
      {"FontList", &fontList, kFontHeights},
      {"FontKey", &fontKey, kFontHeights},
      {"FontSrchInfo", &fontSrchInfo, kFontHeights},
      {"AnalFontHeight", &analFontHeight, kTextHeights},
      {"TableFont", &tableFont, kTextHeights},
      {"TimesFontName", &timesFontName},
      {"ArialFontName", &arialFontName},
      {"CourierFontName", &courierFontName},
      {"WorkPath", &workPath},
      {"CurrentDB", &currentDb},
      {"AutoSaveDB", &autoSaveDb},
      {"CompCompDB", &compCompDb},
      {"SurName", &surName},
      {"ChristName", &christName},
      {"Town", &town},
      {"Machine", &machine},
      {"Language", &language, kLanguages},
      {"InputLang", &inputLang, kLanguages},
      {"LangChoice", &langChoice, {kLanguages, kLanguages, Between(0, 2)}},
      {"KDSLTB", &kdsltb},
      {"NotaType", &notaType, OneOf(kNotationTypes)},
      {"OverviewBoard", &overviewBoard, Between(0, 2)},
      {"Sound", &sound},
      {"Chatter", &chatter},
      {"Talk", &talk},
      {"Garrulous", &garrulous},
      {"Music", &music},
      {"Cantus", &cantus},
      {"ECODisplay", &play_->ecoDisplay},
      // Any speed: a wait of that many 50 ms units between plies, a negative one stops
      // after one ply.
      {"ReplaySpeed", &replaySpeed},
      // 0 off, 1 on, 2 and above with the extended cases.
      {"OneClick", &oneClick, AtLeast(0)},
      {"BoardFlipped", &boardFlipped},
      {"Coordinates", &coordinates},
      {"Zelko4Board", &zelko4Board},
      {"2DWhite", &boardColors.whitePieces},
      {"2DBlack", &boardColors.blackPieces},
      {"2DLight", &boardColors.lightSquares},
      {"2DDark", &boardColors.darkSquares},
      {"2DHatched", FlagRef{&boardColors.texture}},
      {"BoardType", &boardType, OneOf(kBoardStyles)},
      {"ListTopGame", &listTopGame, AtLeast(1)},
      {"Title", &title, Between(0, kUntitled)},
      {"ClockOffset", &clockOffset},
      {"ShowClock", &showClock},
      {"ShowNotation", &showNotation, false},
      {"ShowSrchDispl", &showSrchDispl},
      {"ShowSrchDisplTr", &showSrchDisplTr},
      {"ForceDigital", &forceDigital},
      {"DoLogon", &doLogon},
      {"Force16Cols", &force16Cols},
      {"ClockSplit", &clockSplit, AtLeast(-1)},
      {"NotaSplit", &notaSplit, AtLeast(-1)},
      {"ScreenWidth", &screenWidth, AtLeast(-1)},
      {"Hardware", &hardware},
      {"Life", &life, AtLeast(0)},
      {"EvalProf", &evalProf},
      {"AnimSpeed2D", &animSpeed2D, Between(0, kMaxAnimationSpeed)},
      {"FrameThick", &frameThick, Between(1, 30)},
      {"Figurines", &figurines},
      {"Male", &male},
      {"Hobby", &hobby},
      {"ReadNota", &readNota},
      {"CDDrive", &play_->cdDrive},
      {"3DX%", &view3DX, Between(25, 100)},
      {"3DY%", &view3DY, Between(20, 100)},
      {"HndTemplate", &hndTemplate, Between(1, 10)},
      {"TestTime", &testTime, AtLeast(0)},
      {"TestPos", &testPos, AtLeast(0)},
      {"TestExtraPly", &testExtraPly, AtLeast(0)},
      {"LikesTraining", &likesTraining},
      {"CkoType", &ckoType, Between(1, 2)},
      {"TalkPath", &talkPath},
      {"MiniHeumas", &miniHeumas},
      {"VorlPath", &vorlPath},
      {"LastOpenPath", &lastOpenPath},
      {"EngTourn", PathRef{&engTourn}},
      {"NodesPerSec", &nodesPerSec},
      {"MatDispl", &matDispl},
      {"AnalClock", &analClock},
      {"RemisCharForTables", &remisChar},
      {"WhiteColorChar", &whiteColorChar},
      {"BlackColorChar", &blackColorChar},
      {"WinColors", &winColors},
      {"EloList", PathRef{&eloList}},
      {"PrintWithColour", &printWithColour},
      {"PrintTitle", &printTitle},
      {"MoveBeep", &moveBeep},
  };
}

void AppParams::LoadFrom(ProfileFile& file) {
  file.SelectGroup(kGroup);
  auto fields = Fields();
  LoadFields(file, fields);
  AfterLoad();
}

void AppParams::AfterLoad() {
  if ((clockOffset ^ kTitleCheck) != title) title = kUntitled;
  if (screenWidth != env_.screenWidth) {
    clockSplit = notaSplit = -1;
    showClock = showSrchDispl = showNotation = true;
    SetLayoutDefaults(env_.displayClass);
    hardware = coordinates = false;
  }
  screenWidth = static_cast<int16_t>(env_.screenWidth);
  if (talkPath.empty()) talkPath = play_->cdDrive + ":\\talk.cht";
  if (currentDb.empty()) currentDb = DefaultReferenceDB();
  shared_.tournamentFile = engTourn;
  SyncShared();
}

void AppParams::SaveTo(ProfileFile& file) {
  // The folder that the database dialogs chose last.
  if (!shared_.lastOpenFolder.empty()) lastOpenPath = shared_.lastOpenFolder;
  // The tournament file that the tournament controller opened last.
  if (!shared_.tournamentFile.empty()) engTourn = shared_.tournamentFile;
  clockOffset = static_cast<int16_t>(title ^ kTitleCheck);
  if (playing_ && playing_->searchDisplay) showSrchDispl = true;
  StartGroup(file, kGroup);
  auto fields = Fields();
  SaveFields(file, fields);
}

void AppParams::Notify() {
  SyncShared();
  ObservedSubject::Notify();
}

void AppParams::SyncShared() {
  shared_.programFolder = env_.locations.programFolder;
  shared_.findDataFile = [this](const std::string& path, const std::string& name) {
    for (const std::string& folder : {env_.locations.dataFolder, env_.locations.programFolder})
      if (!folder.empty())
        if (auto found = FindPathIgnoringCase(JoinPath(folder, name))) return *found;
    const size_t slash = path.find_last_of("/\\");
    return FindDataFile(slash == std::string::npos ? std::string() : path.substr(0, slash), name);
  };
  shared_.lastOpenFolder = lastOpenPath;
  shared_.autosaveDatabase = autoSaveDb;
  shared_.engineMatchDatabase = compCompDb;
  shared_.engineTournamentDatabase = engTournDb;
  // The controller changes the tournament file in the shared record; the record keeps it.
  if (!shared_.tournamentFile.empty()) engTourn = shared_.tournamentFile;
  shared_.tournamentFile = engTourn;
  if (shared_.databaseFolder.empty()) shared_.databaseFolder = baseFolder;
  // The archive folder stays empty until the user chooses one: an archive is first
  // offered beside its database.
  shared_.titleLanguage = language;
  shared_.displayLanguages = {langChoice[0], langChoice[1], langChoice[2]};
  // No key of their own: titles and source texts stay whole.
  shared_.cutTournamentTitles = false;
  shared_.recogniseSources = false;
  shared_.keyNodeCacheLimit = kKeyNodeCacheLimit;
  std::copy(std::begin(kMergeSettings), std::end(kMergeSettings), shared_.mergeSettings);
}

void AppParams::SetPieceLetters() {
  std::string letters;
  if (figurines) {
    letters = kDefaultLetters;
    for (int i = 0; i < 6; ++i) letters[static_cast<size_t>(i)] = static_cast<char>(162 + i);
  } else {
    letters = GetMessageText(msg::M_PIECE_LETTERS);
    // Without message files the text is "NOTEXT": never take it for piece letters.
    if (letters == kNoText || letters.size() < 6) letters = kDefaultLetters;
    kdsltb = letters;
  }
  Notation().SetNotationType(notaType);
  if (letters.size() > 5) {
    Notation().SetPieceTable("X" + letters.substr(0, 6) + "Y");
    if (!figurines) Notation().SetLetterConversion(letters);
    Notation().SetSigns(SignAt(letters, 6), SignAt(letters, 7), SignAt(letters, 8));
  }
  lettersChanged = true;
}

void AppParams::SetLayoutDefaults(int displayClass) {
  switch (displayClass) {
    case 0: boardType = 3, analFontHeight = tableFont = 12; break;
    case 1: boardType = 4, analFontHeight = tableFont = 14; break;
    case 2: boardType = 5, analFontHeight = tableFont = 16; break;
    default: break;
  }
  showSrchDispl = true;
}

void AppParams::SetDefaultFileNames() {
  baseFolder = JoinPath(env_.locations.userFolder, "CompBase");
  lastOpenPath = baseFolder;
  autoSaveDb = JoinPath(baseFolder, "AutoSave.tqh");
  compCompDb = JoinPath(baseFolder, "EngMatch.tqh");
  engTournDb = JoinPath(baseFolder, "EngTourn.tqh");
  engTourn = JoinPath(baseFolder, "default.trn");
  shared_.tournamentFile = engTourn;
  eloList = JoinPath(baseFolder, "default.elo");
}

std::string AppParams::DefaultReferenceDB() const {
  std::string path = "\\database\\zelko5.tqh";
  return play_->cdDrive.empty() ? path : play_->cdDrive + ":" + path;
}

std::string AppParams::DefaultBookTree() const {
  const std::string prefix = play_->cdDrive.empty() ? std::string() : play_->cdDrive + ":";
  const std::string names[] = {"\\General.ctg", "\\power.ctg", "\\z5book.ctg"};
  for (const std::string& name : names)
    if (name == names[2] || IsFile(ResolvePath(prefix + name))) return prefix + name;
  return prefix + names[2];
}

const PlayerName& AppParams::GetUserPlayer() {
  userPlayer_ = PlayerName{surName, christName};
  return userPlayer_;
}

std::string AppParams::TitleText(int index) const {
  if (index < 0 || index > 18) return "untitled";
  return GetMessageText(msg::M_TITLE_0 - index);
}

std::string AppParams::LanguageFolder(const std::string& path, int lang) const {
  return zh::LanguageFolder(path, lang == -1 ? language : lang);
}

std::string AppParams::FindDataFile(const std::string& path, const std::string& name) const {
  return zh::FindDataFile(path, name, language);
}

std::string AppParams::ResolvePath(const std::string& stored) const {
  return ResolveDataPath(stored, play_->cdDrive, env_.locations.dataFolder);
}

}  // namespace zh
