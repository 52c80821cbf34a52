// The help pages by dialog: every dialog's Help button opens the page of its id in
// the help folder of the user's language ("<id>.html", English where the language
// has none).
#pragma once

#include <array>
#include <string_view>

namespace zh::help {

inline constexpr int kDiagramSize = 1;
inline constexpr int kDeleteVariationError = 976;
inline constexpr int kPromoteVariationError = 978;
inline constexpr int kFriendLevel = 2000;
inline constexpr int kDatabaseWindow = 2005;
// The section of the database window's page that describes the crosstable dialog (the
// anchor in the page), which has no page of its own.
inline constexpr std::string_view kCrosstableSection = "crosstable";
inline constexpr int kLanguage = 2010;
inline constexpr int k3DSettings = 2015;
inline constexpr int kSaveGame = 2025;
inline constexpr int kGameOverview = 2035;
inline constexpr int kAnnotation = 2040;
inline constexpr int kPositionSetup = 2045;
inline constexpr int kTournamentClock = 2050;
inline constexpr int kBlitzClock = 2055;
inline constexpr int kBookOptions = 2065;
inline constexpr int kLogon = 2070;
inline constexpr int kBookLoad = 2105;
inline constexpr int kGameAnalysis = 2120;
inline constexpr int kMoveTutor = 2127;
inline constexpr int kOptions = 2130;
inline constexpr int kTestSet = 2150;
inline constexpr int kTacticsQuiz = 2155;
inline constexpr int kBlunderCheck = 2160;
inline constexpr int kCorrespondenceAnalysis = 2165;
inline constexpr int kTalkFile = 2170;
inline constexpr int kTreeImport = 2175;
inline constexpr int kTreeOptions = 2180;
inline constexpr int kImportLearning = 2185;
inline constexpr int kTreeBookOptions = 2190;
inline constexpr int kLevels = 2195;

struct Topic {
  int id;
  std::string_view title;  // the page's heading in English
};

// Every help id with a page, in id order. A dialog without an id of its own (0) has no
// page: its Help button and F1 in it show the contents page. The crosstable dialog,
// which has no id either, shows the database window's page at kCrosstableSection.
inline constexpr std::array kTopics = {
    Topic{kDiagramSize, "Diagram size"},
    Topic{kDeleteVariationError, "Deleting a variation"},
    Topic{kPromoteVariationError, "Promoting a variation"},
    Topic{kFriendLevel, "Friend level"},
    Topic{kDatabaseWindow, "The database window"},
    Topic{kLanguage, "Language"},
    Topic{k3DSettings, "3D board settings"},
    Topic{kSaveGame, "Saving a game"},
    Topic{kGameOverview, "Game overview"},
    Topic{kAnnotation, "Annotations"},
    Topic{kPositionSetup, "Setting up a position"},
    Topic{kTournamentClock, "Tournament clock"},
    Topic{kBlitzClock, "Blitz clock"},
    Topic{kBookOptions, "Book options"},
    Topic{kLogon, "Logging on"},
    Topic{kBookLoad, "Loading an opening book"},
    Topic{kGameAnalysis, "Game analysis"},
    Topic{kMoveTutor, "Move tutor"},
    Topic{kOptions, "Options"},
    Topic{kTestSet, "Engine test sets"},
    Topic{kTacticsQuiz, "Tactics quiz"},
    Topic{kBlunderCheck, "Blunder check and comparative analysis"},
    Topic{kCorrespondenceAnalysis, "Correspondence analysis"},
    Topic{kTalkFile, "Talk file"},
    Topic{kTreeImport, "Importing games into a tree"},
    Topic{kTreeOptions, "Tree options"},
    Topic{kImportLearning, "Importing learned values"},
    Topic{kTreeBookOptions, "Tree book options"},
    Topic{kLevels, "Playing levels"},
};

}  // namespace zh::help
