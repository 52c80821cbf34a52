/*
 * Recognises mate engines by name and picks the module file to load. FindMateModule collects the
 * candidate files, sorts them and lets MateModuleNumber rank each one; names are lowered first, so
 * case does not matter.
 */
#include "engines/mate_modules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace zh {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required: tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int MateModuleNumber(std::string_view fileName) {
  // Without a dot, find returns npos and the whole name is the stem. "Mate12.eng" becomes "mate12"
  // and gives 12.
  const std::string stem = Lower(fileName.substr(0, fileName.find('.')));
  if (!stem.starts_with("mate")) return -1;
  // Held in 64 bits and capped at INT32_MAX after each digit, so a long run of digits cannot
  // overflow.
  int64_t number = 0;
  for (size_t i = 4; i < stem.size() && std::isdigit(static_cast<unsigned char>(stem[i])); ++i)
    number = std::min<int64_t>(number * 10 + (stem[i] - '0'), INT32_MAX);
  return static_cast<int>(number);
}

std::string FindMateModule(const std::string& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::filesystem::path& path = item.path();
    if (Lower(path.extension().string()) == ".eng" && item.is_regular_file(ec)) files.push_back(path);
  }
  // The folder's order is the system's; names in byte order make "the first found" stable.
  std::sort(files.begin(), files.end());
  std::string best;
  int bestNumber = -1;
  for (const auto& path : files) {
    const int number = MateModuleNumber(path.filename().string());
    // Strictly greater keeps the first of equal numbers. Files without the prefix give -1 and so
    // cannot beat the initial value.
    if (number > bestNumber) {
      bestNumber = number;
      best = path.string();
    }
  }
  return best;
}

bool IsMateEngineName(std::string_view name) { return Lower(name).find("mate") != std::string::npos; }

int MateKindOfLevel(int levelType) {
  if (levelType == 10 || levelType == 13) return 1;
  if (levelType == 11 || levelType == 14) return 2;
  // Any other level type, including 9, selects the first kind.
  return 0;
}

}  // namespace zh
