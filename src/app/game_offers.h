// The game window's commands that end or change a game against the engine: the
// user resigns, offers a draw or a doubling of a rated game's stake, or starts a
// rated game; the engine's offers and resignation; the match mode of the window;
// and the size of the 3D board view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace zh {

class AppParams;
class ChessEngine;
class EngineManager;
class GameManager;
class PlayingParams;

// Result codes of a game the engine plays.
inline constexpr int32_t kResultDraw = 1;
inline constexpr int32_t kResultUserGivesUp = 33;
inline constexpr int32_t kResultEngineGivesUp = 34;

class GameOffers {
 public:
  // `engines` and `engine` may be null (no engine manager, no engine object); `engine`
  // null takes the manager's current one.
  GameOffers(GameManager& game, AppParams& app, PlayingParams& playing, EngineManager* engines,
             ChessEngine* engine = nullptr);

  void Resign();
  void OfferDraw();
  void OfferDoubling();
  void OnEngineOffersDoubling();
  void OnEngineOffersDraw();
  // True when the game ended with the engine's resignation: the engine takes part.
  bool EngineResigns();
  void StartRatedGame();
  // The serious mode's Cancel: the running rated game leaves the rating, before its
  // first move as after it, and goes on unrated.
  void CancelRatedGame();
  // The window's mode while engine matches and tournaments run.
  void SetMatchMode(bool on);

 private:
  bool EngineTakesPart();
  void SetResult(int32_t code);
  void PauseClock();
  // Around a box: see EngineManager::HoldClock.
  void HoldClock();
  void ReleaseClock();
  // The game has its result: it ended while a box waited for the user's answer.
  bool GameEndedMeanwhile();
  void CancelSearch();
  std::string EngineName() const;

  GameManager& game_;
  AppParams& app_;
  PlayingParams& playing_;
  EngineManager* engines_;
  ChessEngine* engine_;
};

// Limits of the two percentages of the 3D view.
inline constexpr int kMin3DWidthPercent = 25;
inline constexpr int kMin3DHeightPercent = 20;
inline constexpr int kMax3DPercent = 100;

// The 3D view size for the percentages of a screen: p x size / 100, in integers.
std::pair<int, int> Board3DSize(int percentX, int percentY, int screenWidth, int screenHeight);

// Asks two numbers: title, the two labels with their ranges and values; false on
// Cancel. The program shows the two-number dialog.
using AskTwoShortsFn = std::function<bool(const std::string& title, const std::string& label1, int min1, int max1,
                                          int16_t& value1, const std::string& label2, int min2, int max2,
                                          int16_t& value2)>;

// Asks the two percentages ("3DBoardSize") and answers the size for the screen; on
// Cancel false and nothing changes.
bool Ask3DBoardSize(AppParams& app, int screenWidth, int screenHeight, const AskTwoShortsFn& ask,
                    std::pair<int, int>& size);

}  // namespace zh
