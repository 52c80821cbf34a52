// The referee's own files: an openings file it cannot read or a PGN it cannot write
// stops it with a message before any engine starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

}  // namespace
}  // namespace zh::match
