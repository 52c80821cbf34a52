// A recording annotator: logs the notes the analysis hands it and answers the capture
// test from a list of plies.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "analysis/game_annotator_hooks.h"

namespace zh {

class RecordingGameAnnotator : public GameAnnotatorHooks {
 public:
  bool Run(int bookPly) override {
    notes.push_back("Run " + std::to_string(bookPly));
    return false;
  }
  bool FindCaptureAhead(int ply, const Move& move, int moves) override {
    (void)move;
    notes.push_back("CaptureAhead " + std::to_string(ply) + " " + std::to_string(moves));
    return captureAhead.count(ply) != 0;
  }
  void NoteExchange(int ply) override { notes.push_back("Exchange " + std::to_string(ply)); }
  void NoteCheck(int ply) override { notes.push_back("Check " + std::to_string(ply)); }
  void NoteThreat(int ply, const Move& threat, int value) override {
    notes.push_back("Threat " + std::to_string(ply) + " " + std::to_string(threat.from) + "-" +
                    std::to_string(threat.to) + " " + std::to_string(value));
  }
  void ClearMark(int ply) override { notes.push_back("Clear " + std::to_string(ply)); }

  // Plies at which the capture test answers true.
  std::set<int> captureAhead;
  std::vector<std::string> notes;
};

}  // namespace zh
