/*
 * Gives the shell one process-wide set of hooks through which it reaches other subsystems. Each
 * accessor returns the installed object or, where the entry is null, a built-in fallback, so
 * callers use the reference without a null test. ScopedHooks lays new entries over the current set
 * and puts the old set back when it ends. The attributes, adjudication and learner entries have no
 * accessor here, so whoever reads them from CurrentHooks must allow for null.
 */
#include "shell/shell_hooks.h"

#include <string>

#include "core/rules/move.h"
#include "core/rules/notation.h"

namespace zh {
namespace {

// The notation globals of the core: the formatter's piece table, signs and mode, and
// the letters of plain move texts.
class CoreNotation final : public NotationSink {
 public:
  void SetPieceTable(std::string_view eight) override {
    // The settings are fetched, changed and stored as a whole, so that the fields set by the other
    // methods keep their values.
    NotationSettings settings = GetNotationSettings();
    for (size_t i = 0; i < settings.pieceLetters.size() && i < eight.size(); ++i)
      settings.pieceLetters[i] = static_cast<uint8_t>(eight[i]);
    SetNotationSettings(settings);
  }
  void SetLetterConversion(std::string_view letters) override {
    // Fewer than six letters are ignored and extra ones cut off; "abcdefg" is passed on as
    // "XabcdefY".
    if (letters.size() >= 6) SetMovePieceLetters("X" + std::string(letters.substr(0, 6)) + "Y");
  }
  void SetSigns(char separator, char capture, char check) override {
    NotationSettings settings = GetNotationSettings();
    settings.numberSuffix = static_cast<uint8_t>(separator);
    settings.captureChar = static_cast<uint8_t>(capture);
    settings.checkChar = static_cast<uint8_t>(check);
    SetNotationSettings(settings);
  }
  void SetNotationType(int type) override {
    NotationSettings settings = GetNotationSettings();
    settings.mode = static_cast<uint8_t>(type);
    SetNotationSettings(settings);
  }
};

struct NullHooks {
  CoreNotation notation;
  WorkWindow gameWindow;
  WorkWindow dbWindow;
  WorkWindow currentWindow;
  GameHooks game;
  CoachHooks coach;
  GameWindowHost gameHost;
  RatedGameHooks rated;
  TacticsQuizOptions quizOptions;
};

// Built at the first call, so hooks can be used while other static objects are still being
// initialised.
NullHooks& Nulls() {
  static NullHooks nulls;
  return nulls;
}

template <class T>
T& Or(T* set, T& fallback) {
  return set ? *set : fallback;
}

}  // namespace

ShellHooks& CurrentHooks() {
  static ShellHooks hooks;
  return hooks;
}

// The type is named because the pointer and the fallback differ in type, and deduction would fail.
NotationSink& Notation() { return Or<NotationSink>(CurrentHooks().notation, Nulls().notation); }
WorkWindow& GameWindowHook() { return Or(CurrentHooks().gameWindow, Nulls().gameWindow); }
WorkWindow& DbWindowHook() { return Or(CurrentHooks().dbWindow, Nulls().dbWindow); }
WorkWindow& CurrentWindowHook() { return Or(CurrentHooks().currentWindow, Nulls().currentWindow); }
GameHooks& Game() { return Or(CurrentHooks().game, Nulls().game); }
CoachHooks& Coach() { return Or(CurrentHooks().coach, Nulls().coach); }
GameWindowHost& GameHost() { return Or(CurrentHooks().gameHost, Nulls().gameHost); }
RatedGameHooks& RatedGame() { return Or(CurrentHooks().rated, Nulls().rated); }
TacticsQuizOptions& QuizOptions() { return Or(CurrentHooks().quizOptions, Nulls().quizOptions); }

// The old set is copied before anything changes. Entries left null keep the hook already in force,
// so an inner guard that sets just `game` leaves an outer guard's `coach` working. The pointers
// are not owned: the objects must outlive the guard.
ScopedHooks::ScopedHooks(const ShellHooks& installed) : previous_(CurrentHooks()) {
  ShellHooks& h = CurrentHooks();
  if (installed.notation) h.notation = installed.notation;
  if (installed.gameWindow) h.gameWindow = installed.gameWindow;
  if (installed.dbWindow) h.dbWindow = installed.dbWindow;
  if (installed.currentWindow) h.currentWindow = installed.currentWindow;
  if (installed.game) h.game = installed.game;
  if (installed.coach) h.coach = installed.coach;
  if (installed.gameHost) h.gameHost = installed.gameHost;
  if (installed.rated) h.rated = installed.rated;
  if (installed.quizOptions) h.quizOptions = installed.quizOptions;
  if (installed.attributes) h.attributes = installed.attributes;
  if (installed.adjudication) h.adjudication = installed.adjudication;
  if (installed.learner) h.learner = installed.learner;
}

// The whole set is restored, including entries changed directly meanwhile, so nested guards must
// end in reverse order of their creation.
ScopedHooks::~ScopedHooks() { CurrentHooks() = previous_; }

}  // namespace zh
