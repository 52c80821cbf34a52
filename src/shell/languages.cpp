/*
 * Maps a language number to its table row and from there to folders, data files and help pages on
 * disk. Candidate paths go through the case-insensitive lookup, and one that does not exist is
 * passed on as built, so callers get a path to try or report rather than an error. Row 0 is the
 * fallback for bad numbers and missing folders.
 */
#include "shell/languages.h"

#include "shell/locations.h"

namespace zh {
namespace {

// The position in this table is the language number, so reordering rows would change what stored
// numbers mean.
constexpr std::array<LanguageInfo, kLanguageCount> kLanguages = {{
    {"English", "English", "ZK_E.HLP"},
    {"Deutsch", "Deutsch", "ZK_D.HLP"},
    {"Francais", "Francais", "ZK_F.HLP"},
    {"Espanol", "Espanol", "ZK_S.HLP"},
    {"Italiano", "Italiano", "ZK_I.HLP"},
    {"Nederlands", "Nederlnd", "ZK_N.HLP"},
    {"Slovenia", "Slovenia", "ZK_V.HLP"},
}};

std::string ExistingOr(const std::string& path) { return FindPathIgnoringCase(path).value_or(path); }

}  // namespace

int NormalizedLanguage(int number) { return number >= 0 && number < kLanguageCount ? number : 0; }

const LanguageInfo& Language(int number) {
  return kLanguages[static_cast<size_t>(NormalizedLanguage(number))];
}

std::string LanguageFolder(std::string_view path, int language) {
  std::string folder = ExistingOr(JoinPath(path, Language(language).folder));
  if (IsDirectory(folder)) return folder;
  return ExistingOr(JoinPath(path, kLanguages[0].folder));
}

std::string FindDataFile(std::string_view path, std::string_view name, int language) {
  const std::string own = JoinPath(LanguageFolder(path, language), name);
  if (auto found = FindPathIgnoringCase(own)) return *found;
  // LanguageFolder may already have fallen back to row 0, in which case that folder is simply
  // tried again here.
  for (int l = 0; l < kLanguageCount; ++l) {
    if (l == NormalizedLanguage(language)) continue;
    std::string folder = JoinPath(path, Language(l).folder);
    if (auto found = FindPathIgnoringCase(JoinPath(folder, name))) return *found;
  }
  return own;
}

std::string HelpFolder(std::string_view dataFolder, std::string_view helpFile) {
  const std::string help = JoinPath(dataFolder, "help");
  // "ZK_D.HLP" gives "ZK_D"; a name without a dot is used whole, since substr accepts npos as its
  // length.
  std::string_view stem = helpFile.substr(0, helpFile.find('.'));
  std::string folder = ExistingOr(JoinPath(help, stem));
  if (IsDirectory(folder)) return folder;
  std::string_view english = kLanguages[0].helpFile;
  return ExistingOr(JoinPath(help, english.substr(0, english.find('.'))));
}

std::string HelpPage(std::string_view helpFolder, int helpId, std::string_view englishFolder) {
  std::string page = HelpPage(helpFolder, helpId);
  // An empty englishFolder turns the fallback off. The English page is returned without checking
  // that it exists.
  if (IsFile(page) || englishFolder.empty()) return page;
  return HelpPage(englishFolder, helpId);
}

std::string HelpPage(std::string_view helpFolder, int helpId) {
  return JoinPath(helpFolder, std::to_string(helpId) + ".html");
}

}  // namespace zh
