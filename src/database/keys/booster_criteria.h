// What the boosters need of a search mask: the material minimums in three groups per
// side, the motif's squares as required bits of the first two square sets, and which
// of the colour-reversed and mirrored patterns are tested.
#pragma once

#include "database/keys/search_booster.h"
#include "database/search_mask.h"

namespace zh {

class SearchCriteria;
class TQGame;

// Groups of the material counts: pawns, minor pieces (knights and bishops), major
// pieces (rooks and queens).
enum MaterialGroup : int { kPawnGroup = 0, kMinorGroup = 1, kMajorGroup = 2 };

BoosterCriteria BoosterCriteriaOf(const SearchCriteria& mask);

// A game's kind-1 record as the criteria above are tested against it: for each side
// and group the most men that stand on the board at any point of the main line (7 and
// more count as 7), so that a game never fails a minimum that one of its positions
// meets; and in the low halves of both five-byte groups the material classes of its
// positions (MaterialClassOf), which a material criterion tests by overlap. The rest
// of the material word and of the placement part are 1 bits: a search mask gives the
// boosters no placement bits, and bits a record holds never refuse a game.
BoosterRecord BoosterRecordOf(TQGame& game);
// The same record gathered from a trace of the main line, as a game file's reader
// gives it without decoding the whole game.
class BoosterRecordTrace final : public TraceSink {
 public:
  void Start(const Board& board) override;
  void AppendMove(const GameMove& move, int sideToMove) override;
  BoosterRecord Record() const;

 private:
  void NoteClass();

  int now_[2][3] = {};
  int most_[2][3] = {};
  // Men on the board by presence index (queens, minor pieces, rooks, pawns), and the
  // material classes of the positions so far.
  int present_[4] = {};
  uint32_t classes_ = 0;
};
// The record of an item that is not a game, or of a game that cannot be traced: it
// refuses nothing.
BoosterRecord OpenBoosterRecord();

}  // namespace zh
