// The part that the databases over one game file (old format, PGN) share: counting and
// reading games through the file, the game's owner and number set by every read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "database/file_database.h"
#include "database/storage/game_file_trace.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"

namespace zh {

template <class File>
class GameFileDatabase : public TQFileDatabase {
 public:
  using TQFileDatabase::TQFileDatabase;

  int GetCount() override {
    return file_ ? static_cast<int>(std::max<int64_t>(0, file_->GameCount())) : 0;
  }
  int ReadGame(int n, TQGame& game, bool moveTexts) override {
    if (!file_) return kDbNoSuchFile;
    // Copies ask for no move texts: the target writes moves in its own form.
    game.body.computeMoveTexts = moveTexts;
    const int rc = file_->ReadGame(n, game);
    Own(game, n);
    return rc;
  }
  int ReadHeader(int n, GameHeader& header) override {
    return file_ ? file_->ReadHeader(n, header) : kDbNoSuchFile;
  }
  int ReadHeaderRecord(int n, GameHeader& header) override { return ReadHeader(n, header); }
  int ReadGameBody(int n, TQGame& game, int plyLimit, bool) override {
    if (!file_) return kDbNoSuchFile;
    const int rc = file_->ReadGameBody(n, game);
    Own(game, n);
    LimitMainLine(game, plyLimit);
    return rc;
  }
  int ReadGameTrace(int n, TraceSink& trace, TQGame& game, int plyLimit) override {
    if (const int rc = ReadGameBody(n, game, plyLimit, false)) return rc;
    TraceMainLine(game, trace);
    return kDbDone;
  }
  // Appends after the last game; the game becomes this database's last. 1 without a
  // file to write, 11 when the write failed, 7 or 13 when another program holds or
  // changed the file, 15 when the file's last game is left open (nothing written).
  int AppendGame(TQGame& game) override {
    if (!file_) return kDbNoSuchFile;
    ClearStorage(game);
    if (const int rc = file_->AppendGame(game)) return Failure(rc);
    Own(game, GetCount());
    if (keyFilingBatches_ == 0) FileStoredGame(game, GetCount(), false);
    return kDbDone;
  }
  // Puts the game in place of game n (past the last: appends). 1 on a failure, 6 when
  // the index could not be moved, 11 when the write failed, 12 when the old game could
  // not be read, 7 or 13 when another program holds or changed the file.
  int ReplaceGame(int n, TQGame& game) override {
    if (!file_ || n <= 0) return kDbNoSuchFile;
    if (n > GetCount()) return AppendGame(game);
    // A game read from game n goes back in its place: a file that can keep what its
    // text held for it is told so.
    const bool readFromIt = game.database.get() == this && game.number == n;
    ClearStorage(game);
    int rc = 0;
    if constexpr (requires { file_->ReplaceGame(n, game, readFromIt); })
      rc = file_->ReplaceGame(n, game, readFromIt);
    else
      rc = file_->ReplaceGame(n, game);
    if (rc) return Failure(rc);
    Own(game, n);
    FileStoredGame(game, n, true);
    return kDbDone;
  }
  bool CapabilityC() const override { return true; }
  int GetAccess() override { return file_ ? file_->GetAccess() : 0; }

  File* GetFile() { return file_.get(); }

 protected:
  void Own(TQGame& game, int n) {
    game.database = this;
    game.number = n;
  }
  // A store's failure as the file reported it, other codes as 1.
  static int Failure(int rc) {
    return rc == kDbLibraryDefect || rc == kDbWriteError || rc == kDbReadError || rc == kDbInUse ||
                   rc == kDbChangedElsewhere || rc == kDbLastGameOpen || rc == kDbUtf16Text ||
                   rc == kDbNulBytes
               ? rc
               : kDbNoSuchFile;
  }
  // The header record's storage offsets belong to another database.
  static void ClearStorage(TQGame& game) { game.header.record.ClearOffsets(); }

  std::unique_ptr<File> file_;
};

}  // namespace zh
