/*
 * Ties the members of four settings records to named keys in a profile file. Each record's
 * Fields() builds a table of key names, member pointers and, for some, accepted values; loading
 * and saving both pass that table to a shared helper, which selects the group first. The blunder
 * check also reads and writes a list of engines, whose length comes from one of its keys.
 */
#include "analysis/analysis_params.h"

#include <algorithm>

#include "analysis/analysis_dialog_model.h"
#include "analysis/jobs/blunder_dialog_model.h"

namespace zh {
namespace {

// The ranges are those of the dialogs that edit the fields: their side buttons, time,
// depth and number fields, the tree's import dialog (length 1-600), its book options
// (statistics width 0-300, factors 0-100 and 0-500, at most 99999 games) and its six
// sort orders. A field that no dialog edits takes any value that is not negative.
constexpr int kMaxPlyField = 99;
constexpr int kMaxBranches = 64;

// The group has to be selected before the fields are read, because the table entries carry key
// names but no group.
void LoadGroup(ProfileFile& file, const char* group, const std::vector<SettingField>& fields) {
  file.SelectGroup(group);
  LoadFields(file, fields);
}

void SaveGroup(ProfileFile& file, const char* group, const std::vector<SettingField>& fields) {
  StartGroup(file, group);
  SaveFields(file, fields);
}

}  // namespace

// The entries point into this object, so the table must not outlive it. Threshold shares its
// minimum of 3 with the clamp in AnalysisDialogModel::WriteBack, so a value the dialog wrote is in
// range at the next load. internalLong and internalShort have no entry, so loading leaves them
// unchanged.
std::vector<SettingField> AnalysisParams::Fields() {
  return {
      {"Verbose", &verbose},
      {"Graphical", &graphical},
      {"Training", &training},
      {"Reference", &reference},
      {"IncludeLines", &includeLines},
      {"Sides", &sides, OneOf(AnalysisDialogModel::kSidesValues)},
      {"TimePerMove", &timePerMove, AtLeast(0), false},
      {"PlyDepth", &plyDepth, AtLeast(0)},
      {"VarDepth", &varDepth, AtLeast(0)},
      {"Threshold", &threshold, AtLeast(AnalysisDialogModel::kMinThreshold)},
      {"Replace", &replace},
      {"ReferencePath", &referencePath},
      {"MTHash", &mtHash},
      {"MTTime", &mtTime},
      {"MTSacMargin", &mtSacMargin},
      {"MTCombMargin", &mtCombMargin},
  };
}

void AnalysisParams::LoadFrom(ProfileFile& file) { LoadGroup(file, "Analysis", Fields()); }
void AnalysisParams::SaveTo(ProfileFile& file) { SaveGroup(file, "Analysis", Fields()); }

// NEngines has no range here; LoadFrom and SaveTo cap it themselves.
std::vector<SettingField> BlunderCheckParams::Fields() {
  return {
      {"Side", &side, OneOf(BlunderDialogModel::kSideValues)},
      {"Mainline", &mainline},
      {"Variations", &variations},
      {"WriteFullVar", &writeFullVar},
      {"Text", &text},
      {"Replace", &replace},
      {"EraseAnnos", &eraseAnnos},
      {"DoPly", &doPly},
      {"Training", &training},
      {"WriteNodes", &writeNodes},
      {"PlyDepth", &plyDepth, Between(0, kMaxPlyField)},
      {"Time", &time, AtLeast(0)},
      {"Thresh", &thresh, AtLeast(0)},
      {"NEngines", &nEngines},
  };
}

void BlunderCheckParams::LoadFrom(ProfileFile& file) {
  LoadGroup(file, "Blundercheck", Fields());
  // The list has room for 50 engines, whatever the file says.
  nEngines = std::min<uint32_t>(nEngines, kMaxEngines);
  // This must follow LoadGroup, which supplies the count. With 60 in the file, the cap gives 50
  // and the loop fills entries 0 to 49; entries from nEngines on keep what they held.
  for (uint32_t i = 0; i < nEngines; ++i) engines[i].Read(file, static_cast<int>(i));
}

void BlunderCheckParams::SaveTo(ProfileFile& file) {
  // Capped before the group is saved, so that the stored count matches the number of engines
  // written below.
  nEngines = std::min<uint32_t>(nEngines, kMaxEngines);
  SaveGroup(file, "Blundercheck", Fields());
  for (uint32_t i = 0; i < nEngines; ++i) engines[i].Write(file, static_cast<int>(i));
}

std::vector<SettingField> CorrAnalParams::Fields() {
  return {
      {"DoPly", &doPly},
      {"PlyDepth", &plyDepth, Between(0, kMaxPlyField)},
      {"Time", &time, AtLeast(0)},
      {"Branch1", &branch1, Between(0, kMaxBranches)},
      {"Branch2", &branch2, Between(0, kMaxBranches)},
      {"Branch3", &branch3, Between(0, kMaxBranches)},
      {"NAhead", &nAhead, Between(0, 99)},
      {"NWindow", &nWindow, AtLeast(0)},
      {"ExtraTime", &extraTime, AtLeast(0)},
      {"ExtraPly", &extraPly, AtLeast(0)},
      {"Side", &side, Between(0, 2)},
  };
}

void CorrAnalParams::LoadFrom(ProfileFile& file) { LoadGroup(file, "CorrAnalysis", Fields()); }
void CorrAnalParams::SaveTo(ProfileFile& file) { SaveGroup(file, "CorrAnalysis", Fields()); }

// The members come from the TreeSettings base, and the table points into this object.
std::vector<SettingField> TreeParams::Fields() {
  return {
      {"InclVars", &inclVars},
      {"EcoLength", &ecoLength},
      {"Length", &length, Between(1, 600)},
      {"Stats", &stats},
      {"White", &white},
      {"Black", &black},
      {"Wins", &wins},
      {"Player", &player},
      {"Name", &name},
      {"UseMarks", &useMarks},
      {"Losses", &losses},
      {"FactStat", &factStat, Between(0, 100)},
      {"FactLearn", &factLearn, Between(0, 500)},
      {"StatWidth", &statWidth, Between(0, 300)},
      {"Transpositions", &transpositions},
      {"RetroMoves", &retroMoves},
      {"Elos", &elos},
      {"BottomWin", &bottomWin},
      {"Sort", &sort, Between(0, 5)},
      {"MinGames", &minGames, Between(0, 99999)},
  };
}

void TreeParams::LoadFrom(ProfileFile& file) { LoadGroup(file, "Tree", Fields()); }
void TreeParams::SaveTo(ProfileFile& file) { SaveGroup(file, "Tree", Fields()); }

// Changes these four members only, and in memory; the file keeps its values until SaveTo. All four
// lie within the ranges in Fields(), with 100 and 500 being the upper limits there.
void TreeParams::ResetFactors() {
  factStat = 100;
  factLearn = 500;
  statWidth = 220;
  minGames = 2;
}

}  // namespace zh
