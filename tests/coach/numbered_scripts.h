// Chat scripts whose every event says its own number ("event n"), and a talk script
// whose talk of event n is the wave n.wav: remarks that tell which event was raised.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shell/message_reader.h"
#include "core/temp_dir.h"

namespace zh::test {

inline constexpr const char* kScripts[] = {"coach", "general", "game", "analysis"};

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteScrambled(const std::filesystem::path& path, std::string text) {
  Descramble(text);
  WriteAll(path, text);
}

// The event symbols in their order.
inline std::vector<std::string> ChatSymbolNames() {
  std::ifstream in(std::filesystem::path(ZH_SOURCE_DIR) / "data/Chatter/ChatDefs.inc");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  for (size_t open; (open = text.find("/*")) != std::string::npos;)
    text.erase(open, text.find("*/", open) + 2 - open);
  std::vector<std::string> names;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
      continue;
    }
    if (word.rfind("EV_", 0) == 0) names.push_back(word);
    word.clear();
  }
  return names;
}

// A chat folder whose scripts say "event n" for every event n (or the text given),
// and a talk folder whose talk of event n is the wave n.wav, with every opening the
// wave 7.wav.
struct NumberedScripts {
  TempDir dir;
  std::filesystem::path chat = dir.Path() / "Chatter";
  std::filesystem::path talk = dir.Path() / "talk";

  explicit NumberedScripts(const std::map<int, std::string>& texts = {}, bool withCoach = true,
                           bool withTalk = true) {
    std::filesystem::create_directories(chat);
    std::filesystem::copy_file(std::filesystem::path(ZH_SOURCE_DIR) / "data/Chatter/ChatDefs.inc",
                               chat / "ChatDefs.inc");
    const std::vector<std::string> names = ChatSymbolNames();
    std::string remarks, spoken;
    for (size_t n = 0; n < names.size(); ++n) {
      auto own = texts.find(static_cast<int>(n));
      remarks += names[n] + " { \"" +
                 (own != texts.end() ? own->second : "event " + std::to_string(n)) + "\"; }\n";
      spoken += names[n] + " { \"t\", " + std::to_string(n) + "; }\n";
    }
    for (const char* script : kScripts)
      if (withCoach || std::string(script) != "coach")
        WriteScrambled(chat / "English" / (std::string(script) + ".cht"), remarks);
    if (withTalk) {
      WriteScrambled(talk / "talk.cht", spoken);
      WriteScrambled(talk / "ecosnd.cht", "A00 - E99 { \"all\", 7; }\n");
    }
  }
};

}  // namespace zh::test
