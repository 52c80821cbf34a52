// make_tree: writes a position tree (<out>.ctg, .ctb, .cto) from PGN files or from
// opening tables.
//
//   make_tree [--variations] [--length <plies>] <out> <in.pgn>...
//   make_tree --openings <out> <table.tsv>...
//
// The tree is written under temporary names beside its target and replaces an existing
// tree of that name only when it is complete, so a run that is cut off leaves the old
// tree whole. PGN games keep their results; every row of an opening table is a line
// without a result. Games that cannot be read are reported on stderr and left out.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "books/opening_table.h"
#include "books/tree/opening_tree.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"
#include "database/storage/file_set_replacement.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

int Usage() {
  std::cerr << "usage: make_tree [--variations] [--length <plies>] <out> <in.pgn>...\n"
               "       make_tree --openings <out> <table.tsv>...\n";
  return 2;
}

// The rows of an opening table (eco, name, moves) as games without a result.
int AddOpeningTable(zh::OpeningTree& tree, std::string_view text, const std::string& file) {
  int added = 0, failed = 0;
  zh::ForEachOpeningRow(text, [&](const zh::OpeningTableRow& row) {
    zh::TQGame game;
    zh::ReadPgnGame(std::string(row.moves) + " *\n", game, zh::PgnSource{file}, true);
    if (game.body.mainLine.IsEmpty()) {
      std::cerr << file << ": row " << row.index + 1 << ": no moves\n";
      return true;
    }
    failed = tree.AddGameToTree(game);
    if (failed) return false;
    ++added;
    return true;
  });
  if (failed) return -failed;
  return added;
}

int AddPgn(zh::OpeningTree& tree, std::string_view text, const std::string& file) {
  const std::vector<uint64_t> starts = zh::FindPgnGames(text);
  int added = 0;
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    zh::TQGame game;
    zh::PgnSource source{file, static_cast<int64_t>(g + 1)};
    int lost = 0;
    zh::ReadPgnGame(text.substr(starts[g], starts[g + 1] - starts[g]), game, source,
                    !tree.includeVariations, &lost);
    if (lost) std::cerr << file << ": game " << g + 1 << " not read whole\n";
    if (const int code = tree.AddGameToTree(game)) return -code;
    ++added;
  }
  return added;
}

constexpr const char* kTreeExtensions[] = {"ctb", "cto", "ctg"};  // the page file last
constexpr std::string_view kTemporaryTag = "tree-";

// Temporary trees of earlier runs that were cut off: their process is gone.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  const std::string prefix =
      std::string(zh::FileSetReplacement::kTemporaryPrefix) + std::string(kTemporaryTag);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const long pid = std::atol(name.c_str() + prefix.size());
    if (pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

// The tree's files go over the target's in one commit: a run killed before it leaves
// the old tree, one killed during it is completed when the tree is next opened.
int ReplaceTree(const std::string& temporary, const std::string& target) {
  zh::FileSetReplacement replacement(target);
  for (const char* e : kTreeExtensions)
    replacement.Replace(zh::PathWithExtension(temporary, e), zh::PathWithExtension(target, e));
  return replacement.Commit();
}

// Writes every input into the tree; 0, or 1 after the error was reported.
int WriteTree(zh::OpeningTree& tree, const std::string& out, bool openings, char** inputs,
              int count) {
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (!ReadText(inputs[i], text)) {
      std::cerr << inputs[i] << ": cannot be read\n";
      return 1;
    }
    const int added = openings ? AddOpeningTable(tree, text, inputs[i]) : AddPgn(tree, text, inputs[i]);
    if (added < 0) {
      std::cerr << out << ": write error " << -added << "\n";
      return 1;
    }
  }
  if (const int code = tree.DisableCache()) {
    std::cerr << out << ": write error " << code << "\n";
    return 1;
  }
  if (const int code = tree.Flush()) {
    std::cerr << out << ": cannot be closed (" << code << ")\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool openings = false, variations = false;
  int length = zh::OpeningTree::kDefaultPlyLimit;
  int i = 1;
  for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
    const std::string option = argv[i];
    if (option == "--openings") {
      openings = true;
    } else if (option == "--variations") {
      variations = true;
    } else if (option == "--length" && i + 1 < argc) {
      length = std::atoi(argv[++i]);
      if (length < 0) return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - i < 2) return Usage();
  std::string out = argv[i++];
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".ctg") == 0) out.resize(out.size() - 4);
  std::error_code ec;
  out = std::filesystem::absolute(out, ec).string();
  const std::filesystem::path folder = std::filesystem::path(out).parent_path();
  // A replacement of an earlier run that was cut off during its commit ends first.
  if (std::filesystem::exists(zh::PathWithExtension(out, "tqr"), ec))
    zh::FileSetReplacement::CompletePending(out);
  RemoveStaleTemporaries(folder);
  std::string name = std::filesystem::path(out).filename().string();
  for (char& c : name)
    if (c == '.') c = '_';
  const std::string temporary = (folder / (std::string(zh::FileSetReplacement::kTemporaryPrefix) +
                                           std::string(kTemporaryTag) + std::to_string(getpid()) +
                                           "-" + name))
                                    .string();
  const auto removeTemporary = [&temporary] {
    for (const char* e : kTreeExtensions) {
      std::error_code ignored;
      std::filesystem::remove(zh::PathWithExtension(temporary, e), ignored);
    }
  };
  removeTemporary();
  int result = 0;
  {
    zh::OpeningTree tree(temporary);
    if (tree.Status() != 0) {
      std::cerr << out << ": cannot be created (" << tree.Status() << ")\n";
      result = 1;
    } else {
      tree.includeVariations = variations;
      tree.plyLimit = length;
      tree.EnableCache();
      result = WriteTree(tree, out, openings, argv + i, argc - i);
    }
  }
  if (result == 0 && ReplaceTree(temporary, out) != 0) {
    std::cerr << out << ": the old tree could not be replaced\n";
    result = 1;
  }
  if (result != 0) removeTemporary();
  return result;
}
