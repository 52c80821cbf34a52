// What the analysis dialogs' tests share: the program's message texts for a dialog
// made alone, and a run of the program with the analysis dialogs installed as its
// start-up installs them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QSize>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ui/analysis_dialogs.h"
#include "shell/message_file.h"
#include "shell/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "coach/fake_midi_player.h"
#include "coach/recording_audio_sink.h"
#include "coach/ui/sound_hooks.h"
#include "core/rules/fen.h"
#include "core/services.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {

// A dialog test with the program's message file.
class WithProgramTexts : public ::testing::Test {
 protected:
  WithProgramTexts() { TestApp(); }
  ShellTexts texts_{ZH_DATA_DIR, 0};
  Services installed_ = [this] {
    Services s;
    s.texts = &texts_;
    return s;
  }();
  ScopedServices guard_{installed_};
};

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextDialog(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    OnNextDialog<T>(act);
  });
}

// The move numbers of the search display's rows: "2." or "2..." at the start of a word,
// never a score's "0.25".
inline std::vector<int> ShownMoveNumbers(SrchDisplWindow& display) {
  std::string text = display.Model().Texts().fixed + "\n";
  for (int64_t i = 0; i < display.LineList().Count(); ++i) text += display.LineList().GetEntry(i) + "\n";
  for (int64_t i = 0; i < display.ScrollList().Count(); ++i) text += display.ScrollList().GetEntry(i) + "\n";
  static const std::regex number(R"((?:^|\s)(\d+)\.+(?!\d))");
  std::vector<int> numbers;
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    numbers.push_back(std::stoi((*it)[1]));
  return numbers;
}

// One run of the program with the analysis dialogs; `inLoop` stands for the event loop.
inline void RunProgramWithAnalysisDialogs(const std::function<void(ZelkoApp&)>& inLoop) {
  ConfigFolder config;
  RecordingServices services;
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), inLoop);
}

// The program as the user starts it, with what its start-up installs around it: the
// analysis dialogs and the coach's sound hooks (over a recording sink, so that the
// coach speaks from its scripts). `module` is its default engine: the highest number
// after the product word wins.
class ProgramWithCoach {
 public:
  explicit ProgramWithCoach(const std::string& module) {
    hooks_.coach = &sound_;
    InstallAnalysisDialogs(hooks_);
    installed_ = std::make_unique<ScopedHooks>(hooks_);
    play = std::make_unique<ProgramPlay>();
    engine = std::filesystem::path(play->config.folder / "Engines") / "ZelkoHome9.eng";
    std::filesystem::copy_file(module, engine);
  }
  ~ProgramWithCoach() {
    play.reset();
    installed_.reset();
  }

  std::unique_ptr<ProgramPlay> play;
  std::filesystem::path engine;

 private:
  SoundHooks sound_{[] { return std::make_unique<RecordingAudioSink>(); },
                    [] { return std::make_unique<FakeMidiPlayer>(); }};
  ShellHooks hooks_;
  std::unique_ptr<ScopedHooks> installed_;
};

// The lines of the message window (in its list mode).
inline std::vector<std::string> MessageLines(MessageWindow& messages) {
  std::vector<std::string> lines;
  for (int i = 0; i < messages.List().count(); ++i) lines.push_back(messages.List().item(i)->text().toStdString());
  return lines;
}

// Whether a line from `from` on is the coach's big-swing remark: its English scripts'
// wordings, as the message line shows a remark.
inline bool SaysBigSwing(const std::vector<std::string>& lines, size_t from) {
  static const std::vector<std::string> kBigSwing = {"\"Oh, that changes a lot!\"", "\"That was a surprise.\""};
  return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(),
                     [](const std::string& line) {
                       // A listed line is numbered: "8=" and the remark.
                       const size_t number = line.find('=');
                       const std::string said = number == std::string::npos ? line : line.substr(number + 1);
                       return std::find(kBigSwing.begin(), kBigSwing.end(), said) != kBigSwing.end();
                     });
}

// The position's FEN as the program writes it.
inline std::string ProgramFen(const Position& position) {
  StartRecord record;
  record.start.position = position;
  return FormatFen(record);
}

// The position's fields of a FEN (board, side, castling, en passant): the move
// counters belong to the game, not to the position.
inline std::string FenPosition(const std::string& fen) {
  std::istringstream fields(fen);
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d;
}

// What stockfish answers to `command` (one line) in the position of `fen` after the
// coordinate moves `moves`.
inline std::string AskStockfish(const std::string& fen, const std::string& moves, const std::string& command) {
  return CommandOutput("printf 'position fen " + fen + (moves.empty() ? "" : " moves " + moves) + "\\n" + command +
                       "\\nquit\\n' | " + ZH_STOCKFISH + " 2>/dev/null");
}

// Stockfish's FEN of that position (its "d").
inline std::string StockfishFen(const std::string& fen, const std::string& moves) {
  std::istringstream lines(AskStockfish(fen, moves, "d"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Fen: ", 0) == 0) return line.substr(5);
  return {};
}

// Stockfish's legal moves there, from "go perft 1".
inline std::set<std::string> StockfishMoves(const std::string& fen, const std::string& moves) {
  std::set<std::string> legal;
  std::istringstream lines(AskStockfish(fen, moves, "go perft 1"));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon >= 4 && colon <= 5 && line.find("Nodes") == std::string::npos) legal.insert(line.substr(0, colon));
  }
  return legal;
}

}  // namespace zh::test
