// The choices behind the game window's dialogs, without windows: board colour
// schemes, the annotation texts and their command, and the playing levels.
#include <gtest/gtest.h>

#include "app/annotation_texts.h"
#include "app/board_color_schemes.h"
#include "app/levels_choice.h"
#include "shell/playing_params.h"
#include "app/recording_hooks.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// ---- Board colours ----

TEST(BoardSchemes, DetectionGoesByStyleOrderAndComparesTheHatching) {
  // Each style opens its own scheme; the order decides between styles of equal colours.
  const std::pair<int, int> styles[] = {{0, kSchemeClassic}, {1, kSchemeRain}, {4, kSchemeOcean},
                                        {2, kSchemeCool},    {8, kSchemeUscf}, {7, kSchemeTeal}};
  for (const auto& [style, scheme] : styles) {
    const BoardColors colors(style);
    // Works out the expected scheme from the styles themselves, so the test stays right whether or
    // not two of them look the same.
    const int expected = [&] {
      // An earlier style in the order with the same look wins.
      for (int earlier : {0, 1, 4, 2, 8, 7}) {
        if (earlier == style) return scheme;
        const BoardColors other(earlier);
        // The hatching is compared next to the colours, so two styles that differ only in it count
        // as different.
        if (other == colors && other.texture == colors.texture) {
          // Looks for the scheme whose style this is, the reverse of SchemeStyle.
          for (int s = 0; s < kSchemeCount; ++s)
            if (SchemeStyle(s) == earlier) return s;
        }
      }
      return scheme;
    }();
    EXPECT_EQ(DetectScheme(colors, false), expected) << style;
    // With the simple board on, the colours do not matter.
    EXPECT_EQ(DetectScheme(colors, true), kSchemeSimple) << style;
  }
  // Style 1's colours with the other hatching: "User".
  BoardColors rain(1);
  rain.texture = rain.texture ? 0 : 1;
  EXPECT_EQ(DetectScheme(rain, false), kSchemeUser);
  BoardColors own(1);
  // One changed colour is enough to match no scheme.
  own.darkSquares = ColorRecord::Rgb(1, 2, 3);
  EXPECT_EQ(DetectScheme(own, false), kSchemeUser);
}

TEST(BoardSchemes, StoreTakesTheSchemesColoursAndTheBoxes) {
  BoardColors own(1);
  own.whitePieces = ColorRecord::Rgb(100, 200, 300);
  for (int scheme = 0; scheme < kSchemeCount; ++scheme) {
    SCOPED_TRACE(scheme);
    BoardLook look;
    look.colors = BoardColors(2);
    // Starts as the opposite of what the scheme should leave, so a store that forgot the flag
    // would be caught.
    look.simpleBoard = scheme != kSchemeSimple;
    const BoardColors before = look.colors;
    // The boxes are passed as hatching off, coordinates on and animation speed 9.
    StoreScheme(scheme, own, false, true, 9, look);
    EXPECT_TRUE(look.coordinates);
    EXPECT_EQ(look.animSpeed2D, 9);
    if (scheme == kSchemeSimple) {
      // The simple board leaves the colours as they are, for a later "User".
      EXPECT_TRUE(look.simpleBoard);
      EXPECT_TRUE(look.colors == before);
      continue;
    }
    EXPECT_FALSE(look.simpleBoard);
    // Only "User" takes the colours from own; the others take those of their style.
    const BoardColors expected = scheme == kSchemeUser ? own : BoardColors(SchemeStyle(scheme));
    EXPECT_TRUE(look.colors == expected);
    EXPECT_EQ(look.colors.texture, 0);  // the hatched box, unchecked
  }
  BoardLook uscf;
  // The same call with the hatched box checked gives texture 1, so the box decides and not the
  // style.
  StoreScheme(kSchemeUscf, own, true, false, 3, uscf);
  EXPECT_TRUE(uscf.colors == BoardColors(8));
  EXPECT_EQ(uscf.colors.texture, 1);
}

// ---- Annotation texts ----

TEST(AnnotationTexts, SlotsOfRememberedIndexesStayInsideTheEight) {
  EXPECT_EQ(AnnotationTexts::SlotOf(7), 7);
  // Indexes wrap at eight: 9 gives 1 and -3 gives 5. The remainder of a negative number is
  // negative in C++, so a plain % 8 would give -3 here.
  EXPECT_EQ(AnnotationTexts::SlotOf(9), 1);
  EXPECT_EQ(AnnotationTexts::SlotOf(-3), 5);
  EXPECT_EQ(AnnotationTexts::SlotOf(-8), 0);
  AnnotationTexts texts;
  texts.LoadTexts(AnnotationSet(), kTextAfterKind, 0, -3);
  texts.SelectLanguage(-3);
  EXPECT_EQ(texts.GetLanguage(), 5);  // no slot holds text: the remembered one stays
}

TEST(AnnotationTexts, KindsAndKeysLoadAndStoreTheirOwnEntries) {
  AnnotationSet set;
  // One entry for each kind, and a second key in the same slot as the first, to show that storing
  // key 6 leaves key 5 alone.
  set.SetTextAfter("after", 0, 2);
  set.SetTextBefore("before", 0, 4);
  set.SetText32("keyed", 6, 1);
  set.SetText32("other key", 5, 1);
  struct Case {
    int kind, key, slot;
    const char* text;
  };
  for (const Case& c : {Case{kTextAfterKind, 0, 2, "after"}, Case{kTextBeforeKind, 0, 4, "before"},
                        Case{kKeyedTextKind, 6, 1, "keyed"}}) {
    SCOPED_TRACE(c.kind);
    AnnotationTexts texts;
    texts.LoadTexts(set, c.kind, c.key, 7);
    texts.SelectLanguage(7);
    EXPECT_EQ(texts.GetLanguage(), c.slot);  // slot 7 is empty: the first with text
    EXPECT_EQ(texts.Text(c.slot), c.text);
    // One text is emptied and one added, so the number of entries must come out unchanged.
    texts.SetText(c.slot, "");
    texts.SetText(3, "new");
    // Stores into a copy, which leaves set as the measure for the count and as a fresh start for
    // the next case.
    AnnotationSet stored = set;
    texts.StoreTexts(stored, c.kind, c.key);
    // The emptied language's entry is gone, the new one is there, the others stay.
    EXPECT_EQ(stored.Count(), set.Count());
    if (c.kind == kTextAfterKind) {
      EXPECT_TRUE(stored.GetTextAfter(2).empty() && stored.GetTextAfter(3) == "new");
    }
    if (c.kind == kTextBeforeKind) {
      EXPECT_TRUE(stored.GetTextBefore(4).empty() && stored.GetTextBefore(3) == "new");
    }
    if (c.kind == kKeyedTextKind) {
      EXPECT_EQ(stored.GetText32(6, 3), "new");
      EXPECT_EQ(stored.GetText32(5, 1), "other key");
    }
  }
}

TEST(AnnotationTexts, PlaceOnScreenNeverAnswersANegativePoint) {
  // 900 + 300 passes 1024, so the window moves left to 1024 - 300, which is 724; in the same way
  // 768 - 200 gives 568.
  EXPECT_EQ(PlaceOnScreen({900, 700}, {300, 200}, 3, {1024, 768}), std::make_pair(724, 568));
  EXPECT_EQ(PlaceOnScreen({100, 50}, {300, 200}, 3, {1024, 768}), std::make_pair(100, 50));
  // A window larger than the screen would land at 1024 - 2000, which is -976, and is held at 0
  // instead.
  EXPECT_EQ(PlaceOnScreen({50, 50}, {2000, 900}, 3, {1024, 768}), std::make_pair(0, 0));
  // The same window with 1 as the third argument is not moved, although it reaches past the screen
  // size given.
  EXPECT_EQ(PlaceOnScreen({900, 700}, {300, 200}, 1, {1024, 768}), std::make_pair(900, 700));
}

// A game of one move, with the cursor built on it; game is declared first because cursor keeps its
// address.
class AnnotationCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { cursor.AddMove(4 * 8 + 1, 4 * 8 + 3, 0, 1); }  // e2e4
  test::RecordingServices services;
  TQGame game;
  GameCursor cursor{&game};
};

// Before the first move there is no move to hold a text, so the request turns into a text after
// ply -1 and is stored with the game itself.
TEST_F(AnnotationCommandTest, AtTheGameStartTextBeforeEditsTheOpeningText) {
  cursor.GoToPly(0);
  int remembered = 3;
  AnnotationRequest seen;
  ASSERT_TRUE(RunAnnotationCommand(cursor, kTextBeforeKind, 0, remembered, [&](const AnnotationRequest& r,
                                                                              AnnotationTexts& texts) {
    // The request is copied out because it is checked after the command has returned.
    seen = r;
    texts.SetText(texts.GetLanguage(), "opening");
    return true;
  }));
  EXPECT_EQ(seen.kind, kTextAfterKind);
  EXPECT_EQ(seen.ply, -1);
  EXPECT_EQ(seen.titleId, 626);
  ASSERT_NE(game.body.GameAnnotations(), nullptr);
  EXPECT_EQ(game.body.GameAnnotations()->GetTextAfter(3), "opening");
  EXPECT_EQ(remembered, 3);
}

TEST_F(AnnotationCommandTest, TitlesOkCancelAndRemovalOnAMove) {
  cursor.GoToPly(1);
  int remembered = 7;
  AnnotationRequest seen;
  // Edits a text and then cancels, which must leave neither the text nor an empty annotation set
  // on the move.
  auto cancel = [&](const AnnotationRequest& r, AnnotationTexts& texts) {
    seen = r;
    texts.SetText(0, "dropped");
    return false;
  };
  EXPECT_FALSE(RunAnnotationCommand(cursor, kTextBeforeKind, 0, remembered, cancel));
  EXPECT_EQ(seen.titleId, 628);
  EXPECT_EQ(cursor.GetMove(0)->annotations, nullptr);  // Cancel made no set
  EXPECT_FALSE(RunAnnotationCommand(cursor, kTextAfterKind, 0, remembered, cancel));
  EXPECT_EQ(seen.titleId, 627);

  // Makes a dialog that writes one text, selects its slot and confirms. The inner lambda captures
  // by value because it outlives this call.
  auto write = [](const char* text, int slot) {
    return [=](const AnnotationRequest&, AnnotationTexts& texts) {
      texts.SetText(slot, text);
      texts.SetCurrent(slot);
      return true;
    };
  };
  ASSERT_TRUE(RunAnnotationCommand(cursor, kTextAfterKind, 0, remembered, write("good move", 1)));
  // The slot chosen in the dialog replaces the remembered 7 for the next time.
  EXPECT_EQ(remembered, 1);
  ASSERT_NE(cursor.GetMove(0)->annotations, nullptr);
  EXPECT_EQ(cursor.GetMove(0)->annotations->GetTextAfter(1), "good move");
  // Confirming an empty text removes the entry; the set stays on the move.
  ASSERT_TRUE(RunAnnotationCommand(cursor, kTextAfterKind, 0, remembered, write("", 1)));
  EXPECT_FALSE(cursor.GetMove(0)->annotations->HasTextAfter());
}

// ---- Levels ----

TEST(Levels, OpeningRadioByLevelType) {
  // One engine goes through all the steps, so each level has to override what the earlier ones
  // left behind.
  ChessEngine engine;
  engine.Params.SearchType = kLevelAverageTime;
  EXPECT_EQ(RadioForLevel(engine), kRadioTimePerMove);
  engine.Params.SearchType = kLevelFixedDepth;
  EXPECT_EQ(RadioForLevel(engine), kRadioDepth);
  engine.SetHandicap(HandicapRecord{});
  EXPECT_EQ(RadioForLevel(engine), kRadioHandicap);
  engine.SetFunThreshold(100);  // friend mode sets the strength from an offset
  EXPECT_EQ(RadioForLevel(engine), kRadioFriend);
  engine.Params.SearchType = kLevelQuiz;
  EXPECT_EQ(RadioForLevel(engine), kRadioQuiz);
  // Time control: blitz when the first period has mode 0, 3 or 4.
  for (int32_t mode : {0, 1, 3, 4, 5}) {
    TimePeriod first{30000, 0, 1000, mode};
    engine.Params.SearchType = kLevelClock;
    // Period 0 is the first one, and its mode alone separates blitz from tournament here: 1 and 5
    // give tournament.
    engine.Clock.SetPeriod(first, 0);
    EXPECT_EQ(RadioForLevel(engine), mode == 0 || mode == 3 || mode == 4 ? kRadioBlitz : kRadioTournament) << mode;
  }
}

TEST(Levels, EnablingRulesOfTheRadios) {
  struct Case {
    int radio;
    bool perm, conference, tutor, allowed;
  };
  const Case cases[] = {
      {kRadioBlitz, true, true, true, true},       {kRadioTournament, true, true, true, true},
      {kRadioHandicap, false, true, true, false},  {kRadioFriend, false, true, true, false},
      {kRadioQuiz, false, false, true, false},     {kRadioDepth, false, true, true, false},
      {kRadioTimePerMove, true, true, true, true},
  };
  for (const Case& c : cases) {
    LevelSwitches s;
    s.permEnabled = s.conferenceEnabled = s.tutorEnabled = false;
    // All boxes start checked and greyed, so that each enabling and each clearing is visible.
    s.perm = s.conference = s.tutor = true;
    OnLevelRadio(c.radio, s);
    EXPECT_EQ(s.permEnabled, c.perm) << c.radio;
    EXPECT_EQ(s.conferenceEnabled, c.conference) << c.radio;
    EXPECT_EQ(s.tutorEnabled, c.tutor) << c.radio;
    // Tells whether permanent brain may come back later. It is false for the radios that grey it,
    // so unchecking conference does not enable it again.
    EXPECT_EQ(s.permAllowed, c.allowed) << c.radio;
    // Permanent brain enabled and checked clears the other two.
    EXPECT_EQ(s.conference, !c.perm) << c.radio;
    EXPECT_EQ(s.tutor, !c.perm) << c.radio;
  }
}

TEST(Levels, SwitchRules) {
  // Conference unchecks the tutor and greys permanent brain; unchecking it with the
  // handicap radio chosen leaves permanent brain grey.
  LevelSwitches s;
  s.tutor = true;
  OnLevelRadio(kRadioHandicap, s);
  // The first argument picks conference, and the second is its new state.
  OnExclusiveSwitch(true, true, s);
  EXPECT_FALSE(s.tutor);
  EXPECT_FALSE(s.permEnabled);
  OnExclusiveSwitch(true, false, s);
  EXPECT_FALSE(s.permEnabled);
  // Opened at level type 8 without a click: permanent brain comes back.
  LevelSwitches opened;
  // Opening at a level greys the box without the lasting ban that a radio click brings, so
  // checking and unchecking conference enables it again.
  EnableForLevelType(kLevelFixedDepth, opened);
  EXPECT_FALSE(opened.permEnabled);
  OnExclusiveSwitch(true, true, opened);
  OnExclusiveSwitch(true, false, opened);
  EXPECT_TRUE(opened.permEnabled);
  LevelSwitches quiz;
  // The quiz greys conference as well as permanent brain.
  EnableForLevelType(kLevelQuiz, quiz);
  EXPECT_FALSE(quiz.permEnabled || quiz.conferenceEnabled);
  // Permanent brain checked unchecks both others.
  LevelSwitches perm;
  perm.conference = perm.tutor = true;
  OnPermSwitch(true, perm);
  EXPECT_FALSE(perm.conference || perm.tutor);
}

// Takes the copy after the engine is set to five lines, so that both are seen to drop to one when
// a level is applied.
class LevelsApplyTest : public ::testing::Test {
 protected:
  LevelsApplyTest() {
    engine.NumberOfMainlines = 5;
    copy = LevelsCopy::From(engine);
  }
  std::vector<std::string>& Log() { return shell.log.calls; }
  test::RecordingServices services;
  test::RecordingShell shell;
  PlayingParams playing;
  ChessEngine engine;
  LevelsCopy copy;
};

TEST_F(LevelsApplyTest, EachRadioWritesItsLevelAndCallsInOrder) {
  struct Case {
    int radio;
    // The -1 of friend mode means that no level is checked, as that mode is started through the
    // shell.
    int32_t type;
    // Blitz sounds are switched off first for each radio and on again only for blitz; conference
    // comes last.
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {kRadioBlitz, kLevelClock, {"SetBlitzSounds 0", "SetBlitzSounds 1", "SetConference 0"}},
      {kRadioTournament, kLevelClock, {"SetBlitzSounds 0", "SetConference 0"}},
      {kRadioHandicap, kLevelHandicap, {"SetBlitzSounds 0", "SetConference 0"}},
      {kRadioFriend, -1, {"SetBlitzSounds 0", "StartFriendMode", "SetConference 0"}},
      {kRadioQuiz, kLevelQuiz, {"SetBlitzSounds 0", "SetConference 0"}},
      {kRadioDepth, kLevelFixedDepth, {"SetBlitzSounds 0", "SetConference 0"}},
      {kRadioTimePerMove, kLevelAverageTime, {"SetBlitzSounds 0", "SetConference 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    Log().clear();
    playing.Play() = PlaySettings{};
    engine.NumberOfMainlines = 5;
    // A type that no row expects, so a handicap that was never written would show.
    engine.Params.SearchType = kLevelFixedTime;
    LevelSwitches s;
    OnLevelRadio(c.radio, s);
    // Depth and time are set for each radio, though only their own radios use them.
    copy.depth = 11;
    copy.secondsPerMove = 7;
    LevelsApply(engine, playing, nullptr).Apply(c.radio, s, copy);
    EXPECT_EQ(Log(), c.calls);
    // The engine object takes the level only with an engine in its slot; here the
    // record handed to it shows the level (the handicap goes in directly).
    if (c.type >= 0) {
      EXPECT_EQ(c.radio == kRadioHandicap ? engine.Params.SearchType : copy.params.SearchType, c.type);
    }
    EXPECT_EQ(engine.NumberOfMainlines, 1);
    EXPECT_EQ(copy.lines, 1);
    EXPECT_EQ(playing.Play().blitz, c.radio == kRadioBlitz);
    EXPECT_EQ(playing.Play().tourn, c.radio == kRadioTournament);
    EXPECT_EQ(playing.Play().quizMode, c.radio == kRadioQuiz);
  }
  // Depth and time per move took their fields.
  EXPECT_EQ(engine.UserControl, (TimePeriod{700, 0, 1, 2}));
  LevelSwitches s;
  // The copy still holds the depth of 11 from the loop.
  LevelsApply(engine, playing, nullptr).Apply(kRadioDepth, s, copy);
  EXPECT_EQ(copy.params.SearchDepth, 11);
}

TEST_F(LevelsApplyTest, TheCommandRestoresOnCancelAndFinishesOnOk) {
  playing.conference = true;
  engine.Params.SearchType = kLevelAverageTime;
  // The 900 hundredths reach the dialog as 9 seconds.
  engine.UserControl = TimePeriod{900, 0, 1, 2};
  playing.Play().blitz = true;
  const SearchParams before = engine.Params;
  EXPECT_FALSE(RunLevelsCommand(engine, playing, nullptr, nullptr, [](LevelsCopy& copy, LevelsAnswer& answer) {
    EXPECT_EQ(answer.radio, kRadioTimePerMove);
    EXPECT_EQ(copy.secondsPerMove, 9);
    // This edit goes to the copy alone, so cancelling must drop it.
    copy.secondsPerMove = 3;
    return false;
  }));
  EXPECT_EQ(engine.Params, before);
  EXPECT_EQ(engine.NumberOfMainlines, 5);
  EXPECT_TRUE(playing.Play().blitz);
  // Cancelling resumes the opponent and does nothing more; the special modes are ended only after
  // OK.
  EXPECT_EQ(Log(), (std::vector<std::string>{"ResumeEngineOpponent"}));

  Log().clear();
  EXPECT_TRUE(RunLevelsCommand(engine, playing, nullptr, nullptr, [](LevelsCopy& copy, LevelsAnswer& answer) {
    copy.secondsPerMove = 7;
    answer.radio = kRadioTimePerMove;
    return true;
  }));
  EXPECT_EQ(engine.UserControl, (TimePeriod{700, 0, 1, 2}));
  EXPECT_EQ(engine.NumberOfMainlines, 1);
  EXPECT_FALSE(playing.Play().blitz);
  // After OK the game's own parameters follow the engine's new ones.
  EXPECT_EQ(engine.GameParams, engine.Params);
  EXPECT_EQ(Log().front(), "ResumeEngineOpponent");
  EXPECT_EQ(Log()[1], "EndSpecialModes");
  // With conference already on, the log ends here, without the SetConference call that closes each
  // row of the table above.
  EXPECT_EQ(Log().back(), "SetBlitzSounds 0");
}

TEST_F(LevelsApplyTest, CancelLeavesTheClocksPauseAsItWas) {
  EngineManager manager(0, nullptr, 8ull << 20);
  auto cancel = [](LevelsCopy&, LevelsAnswer&) { return false; };
  // Running before: paused while the dialog shows, running after.
  manager.ResumeClock();
  bool pausedDuring = false;
  RunLevelsCommand(engine, playing, &manager, nullptr, [&](LevelsCopy& c, LevelsAnswer& a) {
    // Read inside the callback, since the clock is running again once the command returns.
    pausedDuring = manager.IsPaused();
    return cancel(c, a);
  });
  EXPECT_TRUE(pausedDuring);
  EXPECT_FALSE(manager.IsPaused());
  // Paused by the user before: still paused by the user after.
  manager.PauseByUser();
  RunLevelsCommand(engine, playing, &manager, nullptr, cancel);
  EXPECT_TRUE(manager.IsPaused());
  // The user's pause is held apart from the dialog's, so it must still count as the user's
  // afterwards.
  EXPECT_TRUE(manager.IsPausedByUser());
}

TEST(Levels, ShiftPlyTimesAddsToEveryEntry) {
  ChessEngine engine;
  std::vector<int32_t> before;
  // The budgets are noted before the shift, so the test does not depend on the default time
  // control.
  for (int ply = 0; ply < TimeControl::kPlies; ++ply) before.push_back(engine.Clock.BudgetAt(ply));
  ShiftPlyTimes(engine, 250);
  for (int ply = 0; ply < TimeControl::kPlies; ++ply)
    EXPECT_EQ(engine.Clock.BudgetAt(ply), before[static_cast<size_t>(ply)] + 250) << ply;
}

}  // namespace
}  // namespace zh
