/*
 * Owns the talking coach and the adapter that feeds it the analysis's remarks, and answers the
 * coach's settings questions from a record fetched anew on each call. A rebuild tears down the old
 * pair first. The sound manager is also kept here, so a rebuilt coach starts with the last one
 * set.
 */
#include "coach/chatter_host.h"

#include <filesystem>

#include "shell/app_params.h"
#include "coach/chatter_remarks.h"

namespace zh {

std::string AppChatterSettings::ChristName() const {
  const AppParams* params = source_();
  return params ? params->christName : std::string();
}

std::string AppChatterSettings::SurName() const {
  const AppParams* params = source_();
  return params ? params->surName : std::string();
}

std::string AppChatterSettings::Town() const {
  const AppParams* params = source_();
  return params ? params->town : std::string();
}

bool AppChatterSettings::Male() const {
  const AppParams* params = source_();
  return params ? params->male : true;
}

std::string AppChatterSettings::TalkFolder() const {
  const AppParams* params = source_();
  if (!params || params->talkPath.empty()) return {};
  return std::filesystem::path(params->ResolvePath(params->talkPath)).parent_path().string();
}

ChatterHost::ChatterHost(const ChatterSettings& settings) : settings_(settings) {}

ChatterHost::~ChatterHost() {
  Delete();
}

void ChatterHost::Rebuild(std::string_view languageFolder) {
  Delete();
  // For "data/English" the scripts folder is "data/Chatter" and the language "English"; a trailing
  // slash would leave the language empty.
  const std::filesystem::path language(languageFolder);
  ChatterFolders folders;
  folders.chatFolder = (language.parent_path() / "Chatter").string();
  folders.language = language.filename().string();
  chatter_ = std::make_unique<Chatter>(folders, settings_, sound_);
  remarks_ = std::make_unique<ChatterRemarks>(*chatter_);
  SetAnalysisRemarks(remarks_.get());
}

void ChatterHost::Delete() {
  // Remarks installed by someone else stay. This must precede the reset, or the analysis would
  // keep a destroyed object; the remarks then go before the coach they refer to.
  if (remarks_ && &InstalledAnalysisRemarks() == remarks_.get()) SetAnalysisRemarks(nullptr);
  remarks_.reset();
  chatter_.reset();
}

void ChatterHost::SetSoundManager(SoundManager* sound) {
  sound_ = sound;
  if (chatter_) chatter_->SetSoundManager(sound);
}

}  // namespace zh
