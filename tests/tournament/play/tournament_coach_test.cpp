// A tournament's run beside the coach: the live commentary is off while the games are
// played and as it was afterwards, the engine game is announced once, and the
// adjudicate button ends the running game with the chosen result and "adjud.".
#include <gtest/gtest.h>

#include "database/pgn/pgn_writer.h"
#include "engines/game/game_views.h"
#include "tournament/play/tournament_fixture.h"

namespace zh::test {
namespace {

class CountingCoach : public CoachView {
 public:
  void AnnounceEngineGame() override { ++announcements; }
  int announcements = 0;
};

using TournamentCoach = TournamentPlayTest;

TEST_F(TournamentCoach, TheCoachIsSilentWhilePlayingAndTheAdjudicateButtonEndsTheGame) {
  for (const bool before : {true, false}) {
    bool commentary = before;
    CountingCoach coach;
    context.commentary = &commentary;
    context.coach = &coach;
    auto t = MakeTournament({"RandomA", "RandomB"}, 1);
    std::vector<bool> whilePlaying;
    display.onMessage = [&](const std::string&) { whilePlaying.push_back(commentary); };
    // The button of the running game: the user adjudicates a draw at ply 6.
    adjudication.answers = {kDraw};
    AtPly(6, [&] { controller->Adjudicate(); });
    t->Play();
    EXPECT_EQ(coach.announcements, 1);
    EXPECT_EQ(whilePlaying, std::vector<bool>{false});
    EXPECT_EQ(commentary, before);
    ASSERT_EQ(t->played.size(), 1u);
    EXPECT_EQ(t->played[0].result, kDraw);
    const auto stored = StoredGames();
    ASSERT_EQ(stored.size(), before ? 1u : 2u);
    const TQGame& g = *stored.back();
    EXPECT_EQ(g.header.GetResult(), kDraw);
    const std::string pgn = RenderPgnGame(g);
    EXPECT_NE(pgn.find("{adjud.}"), std::string::npos) << pgn;
    services.waitScript = nullptr;
    RunOnTheRealClock(2);
  }
}

}  // namespace
}  // namespace zh::test
