// The program's talking coach: made at start-up from the scripts of the current
// language, made again when the language changes, and the voice of the analysis's
// remarks while it lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "coach/chatter.h"

namespace zh {

class AppParams;
class ChatterRemarks;
class SoundManager;

// The coach's settings read from the program's settings record, when there is one.
class AppChatterSettings final : public ChatterSettings {
 public:
  using Source = std::function<const AppParams*()>;
  explicit AppChatterSettings(Source source) : source_(std::move(source)) {}

  std::string ChristName() const override;
  std::string SurName() const override;
  std::string Town() const override;
  bool Male() const override;
  // The folder of the talk file that "TalkPath" names.
  std::string TalkFolder() const override;

 private:
  Source source_;
};

class ChatterHost {
 public:
  explicit ChatterHost(const ChatterSettings& settings);
  ~ChatterHost();
  ChatterHost(const ChatterHost&) = delete;
  ChatterHost& operator=(const ChatterHost&) = delete;

  // Makes the coach from the scripts of the language that `languageFolder` (a language
  // folder of the data folder) names, in place of the one before, and installs it as
  // the analysis's remarks.
  void Rebuild(std::string_view languageFolder);
  // Removes the coach and gives the analysis its silent remarks back.
  void Delete();
  void SetSoundManager(SoundManager* sound);

  Chatter* Get() { return chatter_.get(); }

 private:
  const ChatterSettings& settings_;
  SoundManager* sound_ = nullptr;
  std::unique_ptr<Chatter> chatter_;
  std::unique_ptr<ChatterRemarks> remarks_;
};

}  // namespace zh
