// The keys and boosters of a file database: opening and closing them by kind,
// renumbering after a reorganisation, and filing games in the openings key.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/toolbox/big_endian.h"
#include "core/toolbox/paged_file.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/key_file.h"
#include "database/keys/position_tree.h"
#include "database/keys/search_booster.h"
#include "database/keys/theme_masks.h"
#include "database/storage/header_record.h"

namespace zh {

namespace {

constexpr int32_t kOpeningsKind = 4;
constexpr int kNoOpeningsKey = -100;
constexpr int kNoIndexDepth = -101;
constexpr int kWholeLinePlies = 600;

// The keys that a reorganisation renumbers, with their status lines.
struct RenumberedKey {
  int32_t kind;
  const char* status;
};
constexpr RenumberedKey kRenumberedKeys[] = {
    {kOpeningsKind, "Rebuild openings key"},
    {0x200000, "Rebuild theme key"},
    {0x400000, "Rebuild strategy key"},
    {0x800000, "Rebuild tactics key"},
    {0x1000000, "Rebuild endgame key"},
};

// The path of base.ext on disk, with the extension in any case; empty when there is
// none.
std::string FoundSetFile(const std::string& base, const std::string& extension) {
  namespace fs = std::filesystem;
  const fs::path path = PathWithExtension(base, extension);
  std::error_code ec;
  if (fs::exists(path, ec)) return path.string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != wanted.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(wanted[i]));
    if (same) return it->path().string();
  }
  return {};
}

bool SetFileExists(const std::string& base, const std::string& extension) {
  return !FoundSetFile(base, extension).empty();
}

// The first bytes of a file and its size; false when they cannot be read.
bool ReadHead(const std::string& path, uint8_t* bytes, size_t length, uint64_t& size) {
  std::error_code ec;
  size = std::filesystem::file_size(path, ec);
  if (ec || size < length) return false;
  std::ifstream file(path, std::ios::binary);
  return file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(length)).good();
}

constexpr int32_t kAllKeyKinds[] = {kOpeningsKind, 16, 32, 64, 128, 256, 0x200000, 0x400000, 0x800000, 0x1000000};

template <class T, class... Args>
std::unique_ptr<T> MakeNoThrow(Args&&... args) {
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace

int TQFileDatabase::RunFileChange(const std::function<int()>& change) {
  return change();
}

std::unique_ptr<KeyFile>* TQFileDatabase::KeySlot(int32_t kind) {
  switch (kind) {
    case kOpeningsKind: return &openingsKey_;
    case 16: return &key16_;
    case 32: return &key32_;
    case 64: return &key64_;
    case 128: return &key128_;
    case 0x200000: return &themeKey_;
    case 0x400000: return &strategyKey_;
    case 0x800000: return &tacticsKey_;
    case 0x1000000: return &endgameKey_;
    default: return nullptr;
  }
}

std::unique_ptr<ThemeMasks>* TQFileDatabase::MaskSlot(int32_t kind) {
  switch (kind) {
    case 0x200000: return &themeMasks_;
    case 0x400000: return &strategyMasks_;
    case 0x800000: return &tacticsMasks_;
    case 0x1000000: return &endgameMasks_;
    default: return nullptr;
  }
}

KeyFile* TQFileDatabase::Key(int32_t kind) {
  std::unique_ptr<KeyFile>* slot = KeySlot(kind);
  return slot ? slot->get() : nullptr;
}

int TQFileDatabase::CloseKey(int32_t kind) {
  if (kind == kOpeningsKind) {
    openingsKey_.reset();
    openingsIndex_.reset();
  }
  return 0;
}

int TQFileDatabase::OpenKey(int32_t kind) {
  std::unique_ptr<KeyFile>* slot = KeySlot(kind);
  if (!slot) return kDbNotSupported;
  CloseKey(kind);
  slot->reset();
  if (std::unique_ptr<ThemeMasks>* masks = MaskSlot(kind)) masks->reset();

  auto key = MakeNoThrow<KeyFile>(basePath_, false, KeyFile::kWriteBack, kind);
  if (!key) return kDbNoMemory;
  if (key->Status() != 0) return key->Status();
  if (kind == kOpeningsKind) {
    auto index = MakeNoThrow<PositionTree>(basePath_, false, KeyFile::kWriteBack, kind);
    if (!index) return kDbNoMemory;
    if (index->Status() != 0) return index->Status();
    openingsIndex_ = std::move(index);
  }
  *slot = std::move(key);
  return 0;
}

bool TQFileDatabase::EnsureKeyOpen(int32_t kind) {
  if (kind_ != kHeaderSet && kind_ != kOldFormat) return false;
  if (!MaskSlot(kind) && kind != kOpeningsKind) return false;
  if (Key(kind) && (kind != kOpeningsKind || openingsIndex_)) return true;
  const std::string keyExtension = KeyFileExtension(kind);
  if (!SetFileExists(basePath_, keyExtension) ||
      !SetFileExists(basePath_, CompanionExtension(keyExtension)))
    return false;
  return OpenKey(kind) == 0;
}

int TQFileDatabase::GetUsableKeys(int kinds) {
  if (!SupportsKeys() || !(kinds & kOpeningsKind) || !SetFileExists(basePath_, "cko")) return 0;
  if (!openingsKey_ || !openingsIndex_) OpenKey(kOpeningsKind);
  return openingsKey_ && openingsIndex_ && openingsKey_->GetHeaderValue() > 1 ? kOpeningsKind : 0;
}

int TQFileDatabase::RenumberKeys(const std::vector<int32_t>& kept) {
  const int count = GetCount();
  std::vector<int32_t> map(static_cast<size_t>(count < 0 ? 0 : count) + 1, -1);
  for (size_t i = 0; i < kept.size(); ++i) {
    const int32_t old = kept[i] + 1;
    if (old >= 1 && static_cast<size_t>(old) < map.size()) map[static_cast<size_t>(old)] = static_cast<int32_t>(i + 1);
  }
  for (const RenumberedKey& k : kRenumberedKeys) {
    if (!SetFileExists(basePath_, KeyFileExtension(k.kind))) continue;
    ShowStatusMessage(k.status);
    if (OpenKey(k.kind) != 0) continue;
    KeyFile& key = *Key(k.kind);
    // A damaged key refuses the map and stays as it was.
    RunFileChange([&] {
      if (const int rc = key.RenumberGames(map)) return rc;
      return key.Flush();
    });
  }
  return 0;
}

int TQFileDatabase::FlushKeys() {
  int result = 0;
  const auto note = [&](int rc) {
    if (rc != 0 && result == 0) result = rc;
  };
  for (const auto* slot : {&openingsKey_, &key32_, &themeKey_, &strategyKey_, &tacticsKey_,
                           &endgameKey_, &key64_, &key16_, &key128_})
    if (*slot) note((*slot)->Flush());
  if (openingsIndex_) note(openingsIndex_->Flush());
  if (searchBooster_) note(searchBooster_->File().WriteBack());
  if (openingsBooster_) note(openingsBooster_->File().WriteBack());
  return result;
}

std::vector<std::string> TQFileDatabase::SideFilesWithWrongCount() {
  std::vector<std::string> names;
  auto note = [&](const std::string& path, bool wrong) {
    if (wrong) names.push_back(std::filesystem::path(path).filename().string());
  };
  uint8_t head[kKeyNodeSize];
  uint64_t size = 0;
  // Keys: 80-byte nodes, the count in bytes 11-13 of node 0. An open key says what it
  // found on its own open (and agrees again once it wrote its header).
  for (const int32_t kind : kAllKeyKinds) {
    const std::string path = FoundSetFile(basePath_, KeyFileExtension(kind));
    if (path.empty()) continue;
    if (KeyFile* key = Key(kind)) note(path, key->CountDisagrees());
    else if (ReadHead(path, head, kKeyNodeSize, size) && head[0] == kKeyHeaderNode)
      note(path, uint64_t{GetBigEndian(head + 11, 3)} * kKeyNodeSize != size);
  }
  // Position trees: 34-byte nodes, the count in bytes 7-9 of node 0.
  for (const int32_t kind : {kOpeningsKind, 256}) {
    const std::string path = FoundSetFile(basePath_, PositionTreeExtension(kind));
    if (path.empty()) continue;
    if (kind == kOpeningsKind && openingsIndex_) note(path, openingsIndex_->CountDisagrees());
    else if (ReadHead(path, head, kTreeFileNodeSize, size))
      note(path, uint64_t{GetBigEndian(head + 7, 3)} * kTreeFileNodeSize != size);
  }
  // Boosters: a count below the file's records is what replacing a game leaves (the
  // records from there on no longer count); only a count past the file is damage.
  const std::string booster = FoundSetFile(basePath_, kind_ == kOldFormat ? "cgi" : "tqb");
  if (!booster.empty() && ReadHead(booster, head, 8, size))
    note(booster, uint64_t{GetBigEndian(head, 4)} * GetBigEndian(head + 6, 2) > size);
  const std::string openings = kind_ == kHeaderSet ? FoundSetFile(basePath_, "tqo") : std::string();
  if (!openings.empty() && ReadHead(openings, head, 16, size))
    note(openings, uint64_t{GetBigEndian(head + 2, 4)} * GetBigEndian(head + 10, 2) > size);
  return names;
}

int TQFileDatabase::OpenSearchBooster(bool create) { return OpenSearchBoosterFile(create, true); }

bool TQFileDatabase::SearchBoosterAgrees(SearchBooster& booster) {
  const std::unique_ptr<TQGame> work = MakeWorkGame();
  if (!work) return false;
  return booster.AgreesWith(static_cast<uint32_t>(std::max(0, GetCount())),
                            [&](uint32_t n, BoosterRecord& record) {
                              BoosterRecordTrace trace;
                              if (ReadGameTrace(static_cast<int>(n), trace, *work, kPlyLimit) != kDbDone)
                                return false;
                              record = trace.Record();
                              return true;
                            });
}

int TQFileDatabase::OpenSearchBoosterFile(bool create, bool checked) {
  if (searchBooster_) return 0;
  const std::string extension = kind_ == kOldFormat ? "cgi" : "tqb";
  const bool existed = SetFileExists(basePath_, extension);
  auto booster = MakeNoThrow<SearchBooster>(basePath_, extension, create, SearchBooster::kScanKind);
  if (!booster) return kDbBoosterError;
  if (booster->Status() == 0 && (existed || create)) {
    // A booster left from another state of the games (an archive unpacked over the
    // set, files copied by hand) is not trusted.
    if (existed && checked && !SearchBoosterAgrees(*booster)) return kDbBoosterError;
    searchBooster_ = std::move(booster);
    return 0;
  }
  return kDbBoosterError;
}

int TQFileDatabase::OpenOpeningsBooster(bool create) {
  if (openingsBooster_) return 0;
  if (kind_ != kHeaderSet) return kDbBoosterError;
  const bool existed = SetFileExists(basePath_, "tqo");
  auto booster = MakeNoThrow<OpeningsBooster>(basePath_, "tqo", create);
  if (!booster) return kDbBoosterError;
  // A file with an unknown header stays open but unusable: it answers every game.
  const int state = booster->File().State();
  if (state != PagedFile::kMissing && state != PagedFile::kCannotOpen && (existed || create)) {
    openingsBooster_ = std::move(booster);
    return 0;
  }
  return kDbBoosterError;
}

int TQFileDatabase::KeyIndexPlies() {
  if (!openingsIndex_) return kNoIndexDepth;
  const int32_t depth = openingsIndex_->GetIndexDepth();
  if (depth < 0) return kNoIndexDepth;
  return depth == 0 ? kWholeLinePlies : depth;
}

int TQFileDatabase::ClassifyGame(TQGame& game, int n) {
  GameCursor cursor(&game);
  return ClassifyGame(cursor, cursor.LineEnd(), n);
}

int TQFileDatabase::ClassifyGame(GameCursor& cursor, int ply, int n) {
  if (!openingsKey_ || !openingsIndex_) return kNoOpeningsKey;
  if (n < 1) return kKeyEntryError;
  int result = 0;
  const int rc = RunFileChange([&] {
    result = zh::ClassifyGame(*openingsKey_, *openingsIndex_, cursor, ply, static_cast<uint32_t>(n));
    // Filed, or not in the key: the change stands. Errors roll back.
    if (result < 0) return result;
    // The index's count, when it disagreed with its file, is put right with the first save.
    if (const int rc = openingsIndex_->SettleCount()) return rc;
    return openingsKey_->Flush();
  });
  if (rc != 0 && result >= 0) result = rc;
  return static_cast<int16_t>(result);
}

int TQFileDatabase::FindKeyEntry(GameCursor& cursor) {
  if (!openingsKey_ || !openingsIndex_) return kNoOpeningsKey;
  if (KeyIndexPlies() < 0) return kNoIndexDepth;
  return zh::FindKeyEntry(*openingsIndex_, cursor);
}

namespace {

void SayNotFiled(int games, int firstGame, int code) {
  std::string text = GetMessageText(msg::M_OPENINGS_KEY_ERROR) + ": " + GetMessageText(msg::M_GAME_WORD) + " " +
                     std::to_string(firstGame) + " (" + std::to_string(code) + ")";
  if (games > 1) text += "\n" + std::to_string(games) + " " + GetMessageText(msg::M_GAMES);
  LogLine(text);
  ErrorBox(text);
}

}  // namespace

TQFileDatabase::KeyFilingBatch::KeyFilingBatch(TQFileDatabase& database) : database_(database) {
  if (database_.keyFilingBatches_++ == 0) {
    database_.keyFilingFailures_ = 0;
    database_.firstUnfiledGame_ = 0;
    database_.firstUnfiledCode_ = 0;
  }
}

TQFileDatabase::KeyFilingBatch::~KeyFilingBatch() {
  if (--database_.keyFilingBatches_ == 0 && database_.keyFilingFailures_ > 0)
    SayNotFiled(database_.keyFilingFailures_, database_.firstUnfiledGame_, database_.firstUnfiledCode_);
}

// Each stored game asks; a look for a file whose name is in no case on disk lists the
// folder. A folder that has not changed since a look found no key still holds none (a
// file made or renamed into it changes the folder's time), provided the look came two
// seconds or more after that change: the time stamps are coarse (two seconds on FAT).
bool TQFileDatabase::OpeningsKeyOnDisk() {
  namespace fs = std::filesystem;
  const fs::path base(basePath_);
  const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
  struct stat st;
  const bool dated = stat(folder.c_str(), &st) == 0;
  const int64_t changed = dated ? int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec : -1;
  if (dated && changed == keylessFolderTime_) return false;
  keylessFolderTime_ = -1;
  if (SetFileExists(basePath_, KeyFileExtension(kOpeningsKind))) return true;
  struct timespec now;
  if (dated && clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec - st.st_mtim.tv_sec >= 2)
    keylessFolderTime_ = changed;
  return false;
}

int TQFileDatabase::FileStoredGame(TQGame& game, int n, bool replaced) {
  if (!SupportsKeys() || n < 1) return 0;
  if (!OpeningsKeyOnDisk()) return 0;
  int result = kNoOpeningsKey;
  if (EnsureKeyOpen(kOpeningsKind)) {
    result = 0;
    if (replaced) {
      // The game leaves the entries it was filed in; the numbers of the others stay.
      std::vector<int32_t> map(static_cast<size_t>(std::max(GetCount(), n)) + 1);
      for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int32_t>(i);
      map[static_cast<size_t>(n)] = -1;
      result = RunFileChange([&] {
        if (const int rc = openingsKey_->RenumberGames(map)) return rc;
        return openingsKey_->Flush();
      });
    }
    if (result == 0) {
      GameCursor cursor(&game);
      const int plies = KeyIndexPlies();
      result = ClassifyGame(cursor, std::min(cursor.LineEnd(), plies < 0 ? kWholeLinePlies : plies), n);
    }
    if (result >= 0) return 0;
  }
  if (keyFilingBatches_ > 0) {
    if (keyFilingFailures_++ == 0) {
      firstUnfiledGame_ = n;
      firstUnfiledCode_ = result;
    }
  } else {
    SayNotFiled(1, n, result);
  }
  return result;
}

void TQFileDatabase::FileStoredGames(int first, int last) {
  if (!SupportsKeys() || first > last || !SetFileExists(basePath_, KeyFileExtension(kOpeningsKind))) return;
  KeyFilingBatch batch(*this);
  const int plies = EnsureKeyOpen(kOpeningsKind) ? KeyIndexPlies() : kWholeLinePlies;
  for (int n = std::max(first, 1); n <= last; ++n) {
    if (GetItemKind(n) == kTextRecord) continue;
    TQGame game;
    if (const int rc = ReadGameBody(n, game, plies < 0 ? kWholeLinePlies : plies, false); rc != 0) {
      if (keyFilingFailures_++ == 0) {
        firstUnfiledGame_ = n;
        firstUnfiledCode_ = -rc;
      }
      continue;
    }
    FileStoredGame(game, n, false);
  }
}

}  // namespace zh
