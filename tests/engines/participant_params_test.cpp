// Editing a participant's parameters on its engine, loaded for the moment.
#include <gtest/gtest.h>

#include "engines/engine_fixture.h"
#include "engines/engine_params.h"
#include "engines/participant_params.h"

namespace zh::test {
namespace {

std::string Tuner() { return std::string(ZH_PARAM_FOLDER) + "/Tuner.eng"; }

using ParticipantParameters = EngineTest;

// The record names only Contempt and Style, so Ponder shows 1, a value the record does not supply.
// When the callback returns true, all three rows are written back, so the record grows from two
// parameters to three.
TEST_F(ParticipantParameters, AnEngineLoadedHereIsUnloadedAndTheDefaultHashRestored) {
  table.SetDefaultHashKb(8192);
  EngineSpec participant;
  participant.SetParamCount(2);
  participant.paramNames = {"Contempt", "Style"};
  participant.paramValues = {-30, 2};
  std::vector<int32_t> shown;
  std::string shownName;
  const bool stored = EditParticipantParameters(table, token, Tuner(), participant, [&](eng::ParameterList& list, const std::string& name) {
    shown = CurrentRowValues(&list);
    shownName = name;
    // These two checks must run inside the callback: the engine is in the table only while the
    // edit lasts, and it wants 1024 KB although the default was set to 8192.
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.GetInstance(0)->WantedHashKb(), 1024);
    StoreRowValue(list.entries[0], 0);
    return true;
  });
  EXPECT_TRUE(stored);
  EXPECT_EQ(shownName, "Tuner 1.0: Pro");
  EXPECT_EQ(shown, (std::vector<int32_t>{1, -30, 2}));  // the participant's values were applied
  EXPECT_EQ(participant.paramNames, (std::vector<std::string>{"Ponder", "Contempt", "Style"}));
  EXPECT_EQ(participant.paramValues, (std::vector<int32_t>{0, -30, 2}));
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.DefaultHashKb(), 8192);
}

TEST_F(ParticipantParameters, ALoadedEngineStaysAndCancelKeepsTheRecord) {
  // Loaded before the edit, the engine must still be there afterwards, unlike one the edit loads
  // itself.
  EngineInstance* engine = Load(Tuner());
  ASSERT_NE(engine, nullptr);
  EngineSpec participant;
  EXPECT_FALSE(EditParticipantParameters(table, token, Tuner(), participant, [](eng::ParameterList&, const std::string&) { return false; }));
  EXPECT_EQ(participant.ParamCount(), 0u);
  EXPECT_EQ(table.Count(), 1);
}

TEST_F(ParticipantParameters, AnEngineWithoutParametersSaysSo) {
  EngineSpec participant;
  // Only the callback sets this flag. It would also return true, so the false result below cannot
  // come from a cancelled edit.
  bool asked = false;
  EXPECT_FALSE(EditParticipantParameters(table, token, ModulePath("StubOne.eng"), participant,
                                  [&](eng::ParameterList&, const std::string&) { return asked = true; }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Engine doesn't have parameters"});
  EXPECT_EQ(table.Count(), 0);
  // A module that cannot be loaded says nothing here and changes nothing.
  EXPECT_FALSE(EditParticipantParameters(table, token, ModulePath("Missing.eng"), participant, nullptr));
  // The count covers both calls, so the single box is still the one from StubOne.
  EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
}  // namespace zh::test
