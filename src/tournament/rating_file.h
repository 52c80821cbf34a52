// The user's rated games against the program, kept per player in "rating32.dat" in
// the user's folder: the games with the opponent's rating, the colour and the result,
// the last performance and the balance of the player's virtual account. From them come
// the performance rating and the award level with its title.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

class ReplacingFile;

// One game of a player, as stored: the result is the user's (2 won, 1 draw, 0 lost;
// other codes kept as they came).
struct RatedGameEntry {
  int16_t opponentRating = 0;
  uint8_t colour = 0;  // 0 the user had white, 1 black
  uint8_t result = 0;
  bool operator==(const RatedGameEntry&) const = default;
};

struct RatingRecord {
  static constexpr int32_t kMaxGames = 4999;
  static constexpr size_t kNameChars = 48;
  static constexpr int32_t kStartBalance = 100;

  std::string name;  // UTF-8, at most 48 characters
  int32_t games = 0;
  int32_t performance = 0;
  int32_t balance = kStartBalance;
  // Entry i of the file is games[i - 1]; entries beyond the count are kept as read.
  std::array<RatedGameEntry, kMaxGames> entries{};
};

// What the statistics of a player answer.
struct RatingStatistics {
  int32_t performance = 0;
  int32_t average = 0;
  int32_t won = 0;
  int32_t drawn = 0;
  int32_t lost = 0;
  int32_t balance = RatingRecord::kStartBalance;
  int32_t level = 19;  // set by the callers that ask for the award level
  int32_t Counted() const { return won + drawn + lost; }
};

// Result codes from the user's side.
enum UserResult : uint8_t { kUserLost = 0, kUserDrew = 1, kUserWon = 2 };

class RatingFile {
 public:
  static constexpr int kMaxPlayers = 100;
  static constexpr int16_t kVersion = 11;
  static constexpr size_t kRecordBytes = 20064;
  static constexpr const char* kFileName = "rating32.dat";

  // The file "rating32.dat" of `folder` (empty: the user's folder).
  explicit RatingFile(const std::filesystem::path& folder = {});
  virtual ~RatingFile() = default;

  const std::filesystem::path& Path() const { return path_; }

  // A missing file, or one of another version, leaves the table empty. A file that is
  // there but cannot be read whole (another version, cut short, not readable) is never
  // written over: see Save.
  void Load();
  // Through a temporary file renamed over the old one; on failure the old file stays
  // and a log line says so. False on failure. When the loaded file could not be read
  // whole, it is first set aside under the name AsideName gives, and a warning box says
  // so once, with that path; when it cannot be set aside nothing is saved.
  bool Save();
  // The file could not be read whole when it was loaded, and is not yet set aside.
  bool Unreadable() const { return unreadable_; }
  // "rating32.dat.unreadable", or with "-2", "-3", ... when that name is taken.
  std::filesystem::path AsideName() const;
  // Games were recorded or dropped since the last load or save. Another start of the
  // program may have saved the file meanwhile: a table without such changes is never
  // written over it.
  bool Unsaved() const { return unsaved_; }

  int Count() const { return static_cast<int>(records_.size()); }
  const RatingRecord& Record(int i) const { return records_[static_cast<size_t>(i)]; }
  RatingRecord* Find(std::string_view name);
  const RatingRecord* Find(std::string_view name) const;
  bool NextColourIsBlack(std::string_view name) const;
  // `userColour` 0 white, else black; `result` as the game's code (2 white won,
  // 0 black won, 1 draw), turned to the user's side for black.
  void RecordGame(std::string_view name, int32_t userColour, int32_t opponentRating, int32_t result,
                  bool replaceLast, int32_t balance);
  void DropLastGame(std::string_view name);
  // Counts only results 0, 1 and 2; the performance is stored in the record.
  RatingStatistics Statistics(std::string_view name);

  // The name as the file can hold it: at most 48 Windows-1252 characters.
  static std::string StoredName(std::string_view name);

 protected:
  // The bytes of a save go through here (tests make it fail).
  virtual bool WriteBytes(ReplacingFile& file, const void* data, size_t size);

 private:
  std::filesystem::path path_;
  // Renames the unreadable file to AsideName and says so; false when it stays (the
  // user is told once, and nothing is saved).
  bool SetAside();
  std::vector<RatingRecord> records_;
  bool unsaved_ = false;
  bool unreadable_ = false;
  bool toldUnreadable_ = false;
};

// The performance for a score of p percent against an average rating, by the table of
// rating differences.
int32_t PerformanceFor(int32_t p, int32_t average);
// 0 (best) to 19 (fewer than 6 games).
int32_t AwardLevel(int32_t games, int32_t performance);
// The title of a level: messages 185 - level for 0 to 18, else "untitled".
std::string AwardTitle(int32_t level);

}  // namespace zh
