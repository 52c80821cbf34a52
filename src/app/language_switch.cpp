/*
 * Carries a change of language through the settings, the texts, the coach and the windows, and
 * keeps a record of the program folder in an ini file. The language number is stored first because
 * the steps after it read it back from the settings; the windows are renewed last, when the new
 * texts are loaded.
 */
#include "app/language_switch.h"

#include "shell/languages.h"
#include "core/toolbox/profile_file.h"

namespace zh {

void RefreshAfterLanguage() {
  GameWindowHook().RelayoutForLanguage();
  DbWindowHook().RelayoutForLanguage();
  Game().RefreshTexts();
}

std::string CurrentHelpFolder(const AppParams& params) {
  return HelpFolder(params.Environment().locations.dataFolder, Language(params.language).helpFile);
}

void SwitchLanguage(AppParams& params, ShellTexts& texts, LanguageState& state, int language,
                    const IntTriple& choice) {
  params.language = static_cast<int16_t>(NormalizedLanguage(language));
  state.helpFolder = CurrentHelpFolder(params);
  WaitCursor wait;
  texts.Reload(params.language);
  Coach().RebuildChatter(params.LanguageFolder(params.Environment().locations.dataFolder));
  params.langChoice = choice;
  // The views are laid out again with the new letters and language choice.
  params.SetPieceLetters();
  // Observers are told once the language, its texts and the piece letters are all in place.
  params.Notify();
  RefreshAfterLanguage();
  CurrentWindowHook().Repaint();
}

bool WriteProgramFolder(const std::string& folder, const std::string& programFolder) {
  ProfileFile file;
  if (!file.Open(JoinPath(folder, "Tarqunix.ini"))) return false;
  // Every start records the folder; an unchanged record is not written again.
  file.SelectGroup("Zelko Home 2");
  // An equal path counts as success without touching the file.
  if (file.ReadText("Path") == programFolder) return true;
  file.DeleteGroup("Zelko Home 2");
  file.SelectGroup("Zelko Home 2");
  file.WriteString("Path", programFolder);
  return file.Flush();
}

}  // namespace zh
