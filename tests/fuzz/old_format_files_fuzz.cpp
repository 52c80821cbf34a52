// Any bytes opened as an old-format database (an index and a data file): every listed
// game reads or fails with a code, and a saved game goes after the data file's last
// byte, never over it. Input: one byte giving the index's length in entries, the index,
// then the data file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/game/game_item.h"
#include "database/oldformat/tqf_database.h"
#include "database/pgn/pgn_reader.h"
#include "scratch_files.h"

namespace {


std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

void ReadAll(zh::TqfDatabase& db) {
  for (int n = 1; n <= db.GetCount(); ++n) {
    zh::TQGame game;
    db.ReadGame(n, game, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  static const std::string base = zh::fuzz::ScratchBase("fuzz");
  const size_t indexBytes = std::min<size_t>(size - 1, size_t{data[0]} * 4);
  zh::fuzz::WriteScratchFile(base + ".tqi", data + 1, indexBytes);
  zh::fuzz::WriteScratchFile(base + ".tqf", data + 1 + indexBytes, size - 1 - indexBytes);
  const std::vector<uint8_t> before = ReadFile(base + ".tqf");
  {
    zh::TqfDatabase db(base, false);
    if (db.ErrorState() != 0) return 0;
    const int count = db.GetCount();
    if (count < 0 || static_cast<size_t>(count) > size) std::abort();
    db.FilesWithWrongEnd();
    db.WrongEndDetails();
    ReadAll(db);
    zh::TQGame game;
    if (zh::ReadPgnGame("[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 *", game, {"t", 1, false}) != 0) std::abort();
    if (db.AppendGame(game) == zh::kDbDone && db.GetCount() != count + 1) std::abort();
    ReadAll(db);
    db.FlushAll();
  }
  const std::vector<uint8_t> after = ReadFile(base + ".tqf");
  if (after.size() < before.size() || !std::equal(before.begin(), before.end(), after.begin())) std::abort();
  return 0;
}
