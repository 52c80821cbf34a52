// The referee's own files: an openings file it cannot read or a PGN it cannot write
// stops it with a message before any engine starts; the options it gives a UCI opponent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zh::match {
namespace {

namespace fs = std::filesystem;

struct RefereeRun {
  int code = -1;
  std::string output;
};

// zh_match (built beside this test) with the arguments; its exit code and stderr.
RefereeRun Referee(const std::string& arguments) {
  const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "zh_match";
  RefereeRun run;
  if (FILE* pipe = popen(("'" + tool.string() + "' " + arguments + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

TEST(MatchFiles, AnUnreadableOpeningsFileOrAnUnwritablePgnStopsTheMatch) {
  const fs::path folder = fs::temp_directory_path() / ("zh_match_files_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string engine = "--engine '" + (folder / "none.eng").string() + "' --opponent true";
  struct Case {
    std::string arguments, message;
  };
  const Case cases[] = {
      // A folder stands where the file should be.
      {"--openings '" + folder.string() + "' --pgn '" + (folder / "out.pgn").string() + "'",
       "cannot read " + folder.string()},
      {"--openings '" + (folder / "missing.txt").string() + "'", "cannot read " + (folder / "missing.txt").string()},
      {"--pgn '" + folder.string() + "'", "cannot write " + folder.string()},
  };
  for (const Case& c : cases) {
    const RefereeRun run = Referee(engine + " " + c.arguments);
    EXPECT_EQ(run.code, 2) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  fs::remove_all(folder);
}

// Each --uci-option reaches a UCI opponent as a "setoption" line after its "uciok" and
// before the first game. The opponent here records what it is told and answers every
// "go" with a move that is not legal, which ends the game at once.
TEST(MatchFiles, UciOptionsAreSetBeforeTheFirstGame) {
  const fs::path folder = fs::temp_directory_path() / ("zh_match_options_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path told = folder / "told.txt", opponent = folder / "opponent.sh";
  {
    std::ofstream script(opponent);
    script << "#!/bin/sh\nwhile read line; do\n  echo \"$line\" >> '" << told.string() << "'\n"
           << "  case \"$line\" in\n    uci) echo uciok;;\n    isready) echo readyok;;\n"
           << "    go*) echo 'bestmove a1a1';;\n  esac\ndone\n";
  }
  fs::permissions(opponent, fs::perms::owner_all);
  // The module that the build puts beside the referee.
  const std::string engine =
      (fs::read_symlink("/proc/self/exe").parent_path() / "Engines" / "ZelkoHome2.eng").string();
  const RefereeRun run = Referee("--engine '" + engine + "' --opponent '" + opponent.string() +
                                 "' --protocol uci --games 1 --time 1 --inc 0 --pgn '" + (folder / "out.pgn").string() +
                                 "' --uci-option UCI_LimitStrength=true --uci-option 'UCI_Elo=2000'");
  EXPECT_NE(run.output.find("illegal move 'a1a1' by opponent"), std::string::npos) << run.output;
  std::ifstream in(told);
  std::stringstream text;
  text << in.rdbuf();
  const std::string lines = text.str();
  const size_t uci = lines.find("uci\n"), limit = lines.find("setoption name UCI_LimitStrength value true\n"),
               elo = lines.find("setoption name UCI_Elo value 2000\n"), game = lines.find("ucinewgame\n");
  ASSERT_NE(limit, std::string::npos) << lines;
  ASSERT_NE(elo, std::string::npos) << lines;
  ASSERT_NE(game, std::string::npos) << lines;
  EXPECT_LT(uci, limit);
  EXPECT_LT(limit, elo);
  EXPECT_LT(elo, game);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zh::match
