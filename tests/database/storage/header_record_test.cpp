// Header records byte for byte, header accessors by item type, and game and text items.
#include <gtest/gtest.h>

#include <array>

#include "core/toolbox/path_list.h"
#include "database/eco_text.h"
#include "database/game/game_item.h"
#include "database/storage/header_record.h"
#include "database/game/text_media_reader.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using Bytes = std::array<uint8_t, kHeaderRecordBuffer>;

// A game record written out by hand: every field a distinct value.
constexpr uint8_t kGameBytes[kHeaderRecordSize] = {
    0x01, 0x00, 0x01, 0x02, 0x03,  // type, .tqg offset 0x10203
    0x0A, 0x0B, 0x0C, 0x0D,        // .tqa offset
    0x00, 0x00, 0x11,              // white 17
    0x00, 0x01, 0x00,              // black 256
    0x12, 0x34, 0x56,              // tournament
    0x00, 0x00, 0x02,              // annotator
    0x00, 0x00, 0x03,              // source
    0x0F, 0x9E, 0x65,              // date: 1999-03-05
    0x0E, 0x07, 0x05, 0x02,        // result byte, evaluation, round, sub-round
    0x09, 0xC4, 0x0A, 0x28,        // ratings 2500, 2600
    0x0B, 0x80, 0x80, 0x01,        // ECO, medals
    0x00, 0x01, 0x00, 0x01,        // content flags
    0x12, 0x35, 0x28};             // word 43, 40 moves

// Thirty bytes are given and the rest of the array is zero. Source comes before annotator here,
// the reverse of a game record, and the distinct values 8 and 9 would show a mix-up.
constexpr uint8_t kTextBytes[kHeaderRecordSize] = {
    0x03, 0x00, 0x00, 0x10, 0x00,  // type, .tqg offset
    0xAB, 0xCD,                    // word 5
    0x00, 0x00, 0x07,              // tournament
    0x00, 0x00, 0x08,              // source
    0x00, 0x00, 0x09,              // annotator
    0x04, 0x05,                    // round, byte 17
    0x00, 0x02, 0x00, 0x00,        // content flags
    0x12, 0x34,                    // word 22
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// Sorted by these keys, a tournament's games come by round, sub-round and date, and
// its texts after the games of their round.
TEST(HeaderRecordTest, TournamentKeysOfGamesAndTexts) {
  HeaderRecord game, text;
  ASSERT_EQ(game.Unpack(kGameBytes), 0);
  ASSERT_EQ(text.Unpack(kTextBytes), 0);
  // Packed as year << 9 | month << 5 | day, dates compare in calendar order as plain numbers.
  const uint32_t date = (1999u << 9) | (3u << 5) | 5u;
  struct Case {
    const HeaderRecord& record;
    int32_t number;
    HeaderRecord::TournamentOrder key;
  };
  // The text's key has 255 in the sub-round place, which puts it behind a game of the same round.
  // It has no date, players or ECO code, so those places hold 0 and -1.
  const Case cases[] = {
      {game, 12, {0, 0x123456, 5, 2, date, 17, 256, 0x0B80, 12}},
      {text, 13, {1, 7, 4, 255, 0, -1, -1, -1, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.record.TournamentKey(c.number), c.key) << c.number;
  // The game gets the text's tournament and round, and then the higher number, 99 against 1, so
  // the order cannot come from the record numbers.
  HeaderRecord sameRound = game;
  sameRound.tournament = 7;
  sameRound.round = 4;
  EXPECT_LT(sameRound.TournamentKey(99), text.TournamentKey(1));
}

// Numbers are stored high byte first: 0x09, 0xC4 is 9 * 256 + 196 = 2500.
TEST(HeaderRecordTest, GameRecordUnpacksAndPacksBack) {
  HeaderRecord r;
  ASSERT_EQ(r.Unpack(kGameBytes), 0);
  EXPECT_TRUE(r.IsGame());
  EXPECT_EQ(r.tqgOffset, 0x10203u);
  EXPECT_EQ(r.tqaOffset, 0x0A0B0C0Du);
  EXPECT_EQ(r.white, 17u);
  EXPECT_EQ(r.black, 256u);
  EXPECT_EQ(r.tournament, 0x123456u);
  EXPECT_EQ(r.date >> 9, 1999u);
  EXPECT_EQ((r.date >> 5) & 15, 3u);
  EXPECT_EQ(r.date & 31, 5u);
  EXPECT_EQ(r.resultByte, 0x0E);
  EXPECT_EQ(r.whiteElo, 2500);
  EXPECT_EQ(r.blackElo, 2600);
  EXPECT_EQ(r.medals, 0x8001);
  EXPECT_EQ(r.contentFlags, 0x10001u);
  EXPECT_EQ(r.word43, 0x1235);
  EXPECT_EQ(r.moveCount, 40);
  Bytes out;
  // The 0xEE filler proves that Pack itself writes the zeros behind the record's 46 bytes.
  out.fill(0xEE);
  ASSERT_EQ(r.Pack(out.data()), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kHeaderRecordSize, kGameBytes));
  EXPECT_TRUE(std::all_of(out.begin() + kHeaderRecordSize, out.end(), [](uint8_t b) { return b == 0; }));
}

TEST(HeaderRecordTest, DeletedGameKeepsItsTypeByte) {
  Bytes in{};
  std::copy(std::begin(kGameBytes), std::end(kGameBytes), in.begin());
  // The game kind 0x01 with the deleted bit 0x80. The kind test must ignore that bit and Pack must
  // write it back, or storing a deleted game again would undelete it.
  in[0] = 0x81;
  HeaderRecord r;
  ASSERT_EQ(r.Unpack(in.data()), 0);
  EXPECT_TRUE(r.IsGame());
  EXPECT_TRUE(r.IsDeleted());
  Bytes out{};
  ASSERT_EQ(r.Pack(out.data()), 0);
  EXPECT_EQ(out, in);
}

TEST(HeaderRecordTest, TextRecordRoundTripsWithZeroTail) {
  HeaderRecord r;
  ASSERT_EQ(r.Unpack(kTextBytes), 0);
  EXPECT_TRUE(r.IsText());
  EXPECT_EQ(r.textWord5, 0xABCD);
  EXPECT_EQ(r.tournament, 7u);
  EXPECT_EQ(r.source, 8u);
  EXPECT_EQ(r.annotator, 9u);
  EXPECT_EQ(r.textNumber24, 0x010203u);
  EXPECT_EQ(r.textNumber27, 0x040506u);
  // A text has no players, so the record's getter answers 0.
  EXPECT_EQ(r.GetWhite(), 0u);
  Bytes out;
  out.fill(0xEE);
  ASSERT_EQ(r.Pack(out.data()), 0);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 30, kTextBytes));
  EXPECT_TRUE(std::all_of(out.begin() + 30, out.end(), [](uint8_t b) { return b == 0; }));

  // A game reader on a text record refuses and touches nothing.
  HeaderRecord g = HeaderRecord::Game();
  g.white = 5;
  EXPECT_EQ(g.UnpackGame(kTextBytes), 1);
  EXPECT_EQ(g.white, 5u);
  EXPECT_EQ(g.type, kGameRecord);
}

TEST(HeaderRecordTest, PackClampsTheMoveCountAndRefusesWideNumbers) {
  HeaderRecord r = HeaderRecord::Game();
  // The move count has a single byte, at position 45, so 300 is stored as 255 and reads back as
  // that.
  r.moveCount = 300;
  Bytes out{};
  ASSERT_EQ(r.Pack(out.data()), 0);
  EXPECT_EQ(out[45], 255);
  HeaderRecord back;
  back.Unpack(out.data());
  EXPECT_EQ(back.moveCount, 255);

  // This needs 25 bits and the field has 24. Pack refuses before it writes a byte, so the caller's
  // buffer keeps its contents.
  r.source = 0x1000000;
  out.fill(0xEE);
  EXPECT_EQ(r.Pack(out.data()), 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));
  HeaderRecord bad = HeaderRecord::Game();
  bad.type = 2;
  EXPECT_EQ(bad.Pack(out.data()), 1);
  Bytes unknown{};
  // Unpack fails on kind 7 but still stores the type, unlike UnpackGame, which leaves the record
  // as it was.
  unknown[0] = 0x07;
  EXPECT_EQ(back.Unpack(unknown.data()), 1);
  EXPECT_EQ(back.type, 7);
}

TEST(HeaderRecordTest, FileHeaderRoundTrips) {
  Bytes in{};
  // Byte 0 stays 0, the file header's kind. Bytes 1 to 35 get distinct values from 7 to 245, so a
  // swapped or dropped field changes the output.
  for (int i = 1; i < 36; ++i) in[i] = static_cast<uint8_t>(i * 7);
  HeaderRecord r;
  ASSERT_EQ(r.Unpack(in.data()), 0);
  Bytes out{};
  ASSERT_EQ(r.Pack(out.data()), 0);
  EXPECT_EQ(out, in);
}

TEST(GameHeaderTest, AccessorsAnswerByItemType) {
  TQGame game;
  TQTextItem text;
  GameHeader other;
  EXPECT_EQ(game.header.GetResult(), kNoResult);
  EXPECT_EQ(game.header.GetWhite(), 0);
  EXPECT_EQ(text.header.GetWhite(), -1);
  EXPECT_EQ(text.header.GetWhiteElo(), 0);
  EXPECT_EQ(text.header.GetResult(), kNoResult);
  EXPECT_EQ(text.header.GetTqaOffset(), -1);
  EXPECT_EQ(text.header.GetTournament(), 0);
  EXPECT_EQ(other.GetTournament(), -1);
  EXPECT_EQ(other.GetContentFlags(), 0u);
  EXPECT_EQ(other.record.GetTournament(), 0u);  // the record answers 0, not -1
  text.header.SetRound(4);
  text.header.SetSubRound(2);
  EXPECT_EQ(text.header.GetRound(), 4);
  // Texts have a round but no sub-round, so the 2 set above does not come back.
  EXPECT_EQ(text.header.GetSubRound(), 0);
  // The low seven bits hold the sub-number and the rest the opening, so this is opening 1, A00,
  // with sub-number 5.
  game.header.SetEco(128 + 5);
  EXPECT_EQ(game.header.GetEcoText(), "A00/05");
  game.header.SetGameResult({kDraw, 0, 5});
  // kDraw gives 1 and the third member is shifted left by two: 1 | 20 = 21.
  EXPECT_EQ(game.header.record.resultByte, 1 | 5 << 2);
}

TEST(GameHeaderTest, TitleAndPlayerPair) {
  TQGame game;
  game.header.white = TQPlayer("Miller", "Anna");
  // With no Black name yet, the dash is left out as well.
  EXPECT_EQ(game.header.Title(), "Miller,Anna");
  game.header.black = TQPlayer("Stone", "");
  EXPECT_EQ(game.header.Title(), "Miller,Anna - Stone");
  EXPECT_EQ(FormatPlayerPair(game).Bytes(), "Miller, Anna - Stone");
  EXPECT_EQ(game.header.white.ShortText(), "Miller,A");
  game.header.Clear();
  EXPECT_EQ(game.header.Title(), "");
  EXPECT_EQ(game.header.GetResult(), kNoResult);
}

TEST(GameItemTest, ItemKindsAndMoveCounts) {
  test::RecordingServices services;
  TQGame game;
  EXPECT_EQ(game.ItemKind(), kGameItem);
  TQTextItem text;
  EXPECT_EQ(text.ItemKind(), kTextItem);
  // A text item whose record claims to be a game fits neither kind. The mismatch accounts for the
  // one service call; the two matching items make none.
  text.header.record.type = kGameRecord;
  EXPECT_EQ(text.ItemKind(), kNoItem);
  EXPECT_EQ(services.calls.size(), 1u);

  // A start with Black uses up a move for one ply: 4 plies from Black are 1 + 2 + 1, so 3 moves,
  // while 4 from White are 2 + 2, so 2 moves.
  struct Case {
    int plies;
    bool blackFirst;
    int expected;
  } cases[] = {{0, false, 0}, {5, true, 3}, {5, false, 3}, {4, true, 3}, {4, false, 2}};
  for (const auto& c : cases) {
    TQGame g;
    g.body.start.start.position.side = c.blackFirst ? 1 : 0;
    for (int i = 0; i < c.plies; ++i) g.body.mainLine.Append(GameMove::FromSquares(0, 1));
    EXPECT_EQ(g.body.FullMoveCount(), c.expected) << c.plies << " " << c.blackFirst;
  }
}

TEST(GameItemTest, CaptionFallsBackToTheFirstCaption) {
  TQTextItem text;
  // Neither index 3 nor 0 gets a caption, so the one at 5 is taken. The letters "iv" lie inside
  // "five": the search accepts that with false and rejects it with true.
  text.SetCaption(5, "five");
  EXPECT_EQ(text.Caption(3, 0), "five");
  EXPECT_TRUE(text.FindCaption("iv", false));
  EXPECT_FALSE(text.FindCaption("iv", true));
}

// Links given as "kind:target;" in the format data.
class FakeFormatInfo final : public TextMediaReader {
 public:
  // Each link must end in ';', because the position moves on from the one found, and its kind must
  // be one digit. In "1:pic.bmp;" the end is at 9, so the target is the 7 characters from position
  // 2.
  explicit FakeFormatInfo(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const size_t end = bytes.find(';', at);
      links_.push_back({bytes[at] - '0', std::string(bytes.substr(at + 2, end - at - 2))});
      at = end + 1;
    }
  }
  int MediaLinkCount() const override { return static_cast<int>(links_.size()); }
  int MediaLinkKind(int i) const override { return links_[i].first; }
  std::string MediaLinkTarget(int i) const override { return links_[i].second; }

 private:
  std::vector<std::pair<int, std::string>> links_;
};

TEST(GameItemTest, MediaLinksOfTexts) {
  // The factory outlives the items that use it, so it is cleared again below.
  SetTextMediaReaderFactory([](std::string_view b) { return std::make_unique<FakeFormatInfo>(b); });
  TQTextItem text;
  text.SetFormatData(0, "1:pic.bmp;2:talk.wav;");
  text.SetFormatData(3, "3:clip.avi;1:pic.bmp;");
  // The link at index 7 must not be collected, which the count of three below confirms.
  text.SetFormatData(7, "2:ignored.wav;");
  text.CollectMediaFlags();
  // Bits 16, 17 and 18, the same numbers that CollectMedia gives as tags: 17 for kind 1, 16 for
  // kind 2 and 18 for kind 3.
  EXPECT_EQ(text.header.GetContentFlags(), 0x70000u);
  PathList list;
  text.CollectMedia(list);
  // pic.bmp is linked from two places but listed once, and the entries keep the order in which
  // they first appear.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.TagAt(0), 17);
  EXPECT_EQ(list.TagAt(1), 16);
  EXPECT_EQ(list.TagAt(2), 18);
  EXPECT_EQ(list.At(2).filename(), "clip.avi");
  // Without a factory there is nothing to read the links with, so the picture below sets no flag.
  SetTextMediaReaderFactory({});
  TQTextItem plain;
  plain.SetFormatData(0, "1:pic.bmp;");
  plain.CollectMediaFlags();
  EXPECT_EQ(plain.header.GetContentFlags(), 0u);
}

}  // namespace
}  // namespace zh

namespace zh {
namespace {

// The value is the opening number times 128 plus a sub-number, with A00 as 1, so B12 is 100 + 12 +
// 1 = 113. Opening 0 gives no text. Values too high are held at the end: sub-number 120 shows as
// 99 and opening 501 as E99.
TEST(EcoTextTest, TextForms) {
  struct Case {
    uint16_t value;
    const char* text;
  } cases[] = {{0, ""},          {127, ""},         {128, "A00"},       {128 + 5, "A00/05"},
               {128 + 120, "A00/99"}, {(113 << 7) | 7, "B12/07"}, {500 << 7, "E99"},
               {64128 + 3, "E99/03"}, {65535, "E99/99"}};
  for (const auto& c : cases) EXPECT_EQ(EcoToText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace zh
