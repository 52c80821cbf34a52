// The search mask's stream: the bytes of a fixed mask in both forms, write and read of
// random masks, streams of older versions, and damaged streams.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/mem_stream.h"
#include "database/masks/search_mask.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using Bytes = std::vector<uint8_t>;

// Anything that is not a hex digit is skipped, so spaces can set the fields apart: "0005 01" gives
// the bytes 00 05 01. Digits are taken in pairs, and an odd one at the end is dropped.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A fixed text of the full form, from Windows-1252 bytes.
std::string Fixed(const std::string& bytes) {
  // The result stands for exactly kFixedTextLength bytes, padded with zeros or cut, so the fields
  // behind it keep their place. "Tal" begins 54616C and goes on with 00.
  std::string hex;
  char b[4];
  for (int i = 0; i < SearchMask::kFixedTextLength; ++i) {
    std::snprintf(b, sizeof b, "%02X", i < static_cast<int>(bytes.size()) ? static_cast<uint8_t>(bytes[i]) : 0);
    hex += b;
  }
  return hex;
}

// A text led by its length as a big-endian 16-bit word, with no terminator: "Hans" gives
// 000448616E73, and an empty text is just 0000.
std::string Counted(const std::string& bytes) {
  std::string hex;
  char b[8];
  std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(bytes.size()));
  hex += b;
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    hex += b;
  }
  return hex;
}

// Takes the bytes from the block's own Write. A golden text built with it therefore pins where the
// block stands in the mask's stream, not how the block is laid out inside.
template <class Block>
std::string BlockHex(const Block& block) {
  TQMemStream out(8192);
  block.Write(out, SearchMask::kStreamVersion);
  std::string hex;
  char b[4];
  for (size_t i = 0; i < out.Position(); ++i) {
    std::snprintf(b, sizeof b, "%02X", out.Data()[i]);
    hex += b;
  }
  return hex;
}

// Returns a copy of the bytes up to the stream's position, not the whole 64 KiB buffer. The check
// on the stream keeps a failed write from passing as a shorter mask.
Bytes Write(const SearchMask& mask, bool compact, int version = SearchMask::kStreamVersion) {
  TQMemStream out(1 << 16);
  mask.Write(out, version, compact);
  EXPECT_TRUE(out.IsOk());
  return {out.Data(), out.Data() + out.Position()};
}

// Reads the bytes; a successful read must take them all.
int Read(SearchMask& mask, const Bytes& bytes, bool compact, int version = SearchMask::kStreamVersion) {
  TQMemStream in(bytes.data(), bytes.size());
  const int rc = mask.Read(in, version, compact);
  // The position matters only after success, as a failed read may stop at any point. This check
  // also shows that fields an older version stores but the mask drops are really passed over.
  if (rc == 0) {
    EXPECT_EQ(in.Position(), bytes.size()) << "version " << version;
  }
  return rc;
}

// A mask with some criteria on and others off, so that both forms differ: rating and move count
// stay off and show what each form writes for them. The golden bytes below are tied to these
// values, and the damaged-stream and theme tests start from the same mask.
SearchMask FixedMask() {
  SearchMask m;
  m.header.resultMask = 5;
  m.header.yearOn = true;
  m.header.yearFrom = 1990;
  m.header.yearTo = 1999;
  m.header.ecoOn = true;
  m.header.ecoFrom = 128;
  m.header.ecoTo = 1000;
  m.SetPlayers("Müller", "Hans", "", "", true);
  m.header.tournamentText = "Wijk*";
  m.materialOn = 1;
  m.material.ranges[MaterialMask::kRooks] = {1, 1, 2, 2};
  m.finalMate = 1;
  m.annotationsOn = 1;
  m.annotations.medalMask = 0x0102;
  m.annotations.criteria[AnnotationMask::kTextAnnotations] = 1;
  m.annotations.text1 = "schön";
  m.annotations.symbols.move = 1;
  // Called last, when the criteria, texts and symbols are in place; RandomMask keeps the same
  // order.
  m.annotations.Recompute();
  return m;
}

// The clock is set before a test builds its masks, so that default masks made at different moments
// hold the same year and can be compared.
class SearchMaskStream : public ::testing::Test {
 protected:
  // The year of the defaults.
  void SetUp() override { services.wallTime = 1781136000; }
  test::RecordingServices services;
};

TEST_F(SearchMaskStream, GoldenBytesOfBothForms) {
  const SearchMask m = FixedMask();
  const std::string material = BlockHex(m.material);
  // Behind the five flags come 15 criterion bytes (the seventh is text annotations, the last the
  // whole-words default), no int32 values, two counted texts, a symbol block of four bytes and an
  // empty tail. Both forms share this part, with counted texts even in the full form.
  const std::string tail = "00 01 00 00 01"  // texts only, mate, stalemate, check, annotations
                           "000F 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01"
                           "0000 0002" + Counted("sch\xF6n") + Counted("") + "0004 01 00 00 00 0000";
  // The full form also writes the values of criteria that are off: the rating flag 00 is followed
  // by 0004 09C4 0B3B, that is mode 4 and 2500 to 2875. The players word 0004 leads four pairs of
  // a text and an int16; the empty names of the second player are stored as TQ7Player with 7FFF.
  const std::string full = "0005 0102 01 07C6 07CF 00 0004 09C4 0B3B 01 0080 03E8 00 0001 0016 FFFFFFFF"
                           "0004 0001 0000" +
                           Fixed("M\xFCller") + "0001" + Fixed("Hans") + "0001" + Fixed("TQ7Player") + "7FFF" +
                           Fixed("TQ7Player") + "7FFF" + Fixed("Wijk*") + "0000 00 01 00" + material + tail;
  EXPECT_EQ(Write(m, false), Hex(full));
  // Here a criterion that is off is its flag byte alone: one 00 for the rating, then 01 0080 03E8
  // for ECO 128 to 1000. Header texts are counted, and a missing player is an empty text, still
  // with 7FFF.
  const std::string compact = "0005 0102 01 07C6 07CF 00 01 0080 03E8 00 0004 0001 0000" +
                              Counted("M\xFCller") + "0001" + Counted("Hans") + "0001" + Counted("") + "7FFF" +
                              Counted("") + "7FFF" + Counted("Wijk*") + "0000 00 01 00" + material + tail;
  EXPECT_EQ(Write(m, true), Hex(compact));
  std::string link;
  // The overload that fills a string must give the compact form, byte for byte.
  ASSERT_EQ(m.Write(link), 0);
  EXPECT_EQ(Bytes(link.begin(), link.end()), Hex(compact));
  // No players: the word 0 and no block.
  SearchMask none;
  EXPECT_EQ(Write(none, true), Hex("0000 0000 00 00 00 00 0000 0000 0000 00 00 00 00 00 00 00 00 0000"));
}

// Latin-1 letters and a few signs, all of them in Windows-1252.
std::string RandomText(std::mt19937& random, int maxLength) {
  static const char* const kPieces[] = {"a", "Z", "é", "ß", "Ö", "ñ", " ", "*", "?", "\"", "-", "ø", "Ł"};
  std::string text;
  // The length is counted in pieces, from 0 to maxLength inclusive. Each piece is one byte in
  // Windows-1252 though it may be two in UTF-8, so a text of maxLength pieces just fills a fixed
  // field.
  const int n = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
  for (int i = 0; i < n; ++i) {
    const char* piece = kPieces[random() % (std::size(kPieces) - 1)];  // no Ł: not in the code page
    text += piece;
  }
  return text;
}

// Draws the values of a criterion only when its switch is on. The compact form does not store the
// values of header criteria that are off; a mask with odd values there would read back with the
// defaults and fail the comparison.
SearchMask RandomMask(std::mt19937& random, bool compact) {
  const auto i16 = [&] { return static_cast<int16_t>(random()); };
  const auto bit = [&] { return static_cast<uint8_t>(random() & 1); };
  // The full form cuts texts at its fixed length, so a longer one could not read back equal. The
  // compact form counts its texts and may go beyond it.
  const int textLength = compact ? 120 : SearchMask::kFixedTextLength;
  SearchMask m;
  HeaderSearchMask& h = m.header;
  h.resultMask = i16();
  if ((h.yearOn = bit())) h.yearFrom = static_cast<uint16_t>(i16()), h.yearTo = static_cast<uint16_t>(i16());
  if ((h.eloOn = bit())) h.eloMode = i16(), h.eloMin = i16(), h.eloMax = i16();
  if ((h.ecoOn = bit())) h.ecoFrom = static_cast<uint16_t>(i16()), h.ecoTo = static_cast<uint16_t>(i16());
  if ((h.moveCountOn = bit())) h.moveCountFrom = i16(), h.moveCountTo = i16();
  const bool ignore = bit();
  std::string names[4];
  for (auto& n : names) n = random() % 3 ? RandomText(random, textLength) : "";
  // The either-colour flag is drawn only if one of the two last names is there; otherwise it stays
  // false.
  m.SetPlayers(names[0], names[1], names[2], names[3], (!names[0].empty() || !names[2].empty()) && ignore);
  if (bit()) h.tournamentText = RandomText(random, textLength);
  if (bit()) h.annotatorText = RandomText(random, textLength);
  if ((m.materialOn = bit())) {
    m.material.requiredPlies = i16();
    for (auto& r : m.material.ranges) r = {i16(), i16(), i16(), i16()};
    for (auto& c : m.material.conditions) c = bit();
    m.material.differenceMode = bit();
    m.material.eitherColour = bit();
  }
  if ((m.motifOn = bit())) {
    // Only variants[0] is filled, from piece index 1 on, with about two tables in three left
    // empty. Recompute follows once the tables and both switches are set.
    for (auto& table : m.motif.variants[0])
      for (int k = 1; k <= MotifMask::kAllPieces; ++k)
        table[k] = random() % 3 ? 0 : (uint64_t{random()} << 32 | random());
    m.motif.colourReversed = bit();
    m.motif.mirrored = bit();
    m.motif.firstMove = i16();
    m.motif.requiredPlies = i16();
    // About one mask in eight runs to the end of the game; the others get a last move from 0 to
    // 254.
    m.motif.lastMove = static_cast<int16_t>(random() % 8 ? random() % 255 : kMotifWholeGameLastMove);
    m.motif.Recompute();
  }
  if ((m.maneuverOn = bit())) {
    ManeuverMask& r = m.maneuver;
    // 0 to 16 entries; only the first count entries are filled below.
    r.count = static_cast<int16_t>(random() % 17);
    r.firstMove = i16();
    r.span = i16();
    r.lastMove = i16();
    r.inOrder = bit();
    r.colourReversedToo = bit();
    for (int i = 0; i < r.count; ++i) {
      uint8_t b[11];
      for (auto& x : b) x = static_cast<uint8_t>(random());
      // The last value repeats the first byte instead of drawing one of its own.
      r.entries[i] = {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], i16(), b[0]};
    }
  }
  // Not drawn but derived, since it must agree with the three switches: material and maneuver on
  // with motif off make 2, which sets it; one alone does not.
  m.severalPositionCriteria = (m.materialOn + m.motifOn + m.maneuverOn) >= 2;
  h.textsOnly = bit();
  m.finalMate = bit();
  m.finalStalemate = bit();
  m.finalCheck = bit();
  // Outside the branch below, because the medal mask stands in the head of the stream, directly
  // behind the result mask, whether annotations are on or not.
  m.annotations.medalMask = static_cast<uint16_t>(i16());
  if ((m.annotationsOn = bit())) {
    for (auto& c : m.annotations.criteria) c = bit();
    // These texts are counted in both forms, so the fixed length does not limit them.
    m.annotations.text1 = RandomText(random, 60);
    m.annotations.text2 = RandomText(random, 60);
    m.annotations.symbols = MoveSymbols::Unpack(static_cast<uint32_t>(random()));
  }
  // Also needed with annotations off, as the medal mask has been drawn in any case.
  m.annotations.Recompute();
  return m;
}

TEST_F(SearchMaskStream, RandomMasksReadBackEqual) {
  // The fixed seed makes a failure repeatable: the n in the message leads to the same mask again.
  // One generator serves both forms, so the full form gets other masks than the compact one.
  std::mt19937 random(64);
  for (bool compact : {true, false}) {
    for (int n = 0; n < 10000; ++n) {
      const SearchMask mask = RandomMask(random, compact);
      SearchMask read;
      ASSERT_EQ(Read(read, Write(mask, compact), compact), 0) << n;
      ASSERT_TRUE(read == mask) << n << (compact ? " compact" : " full");
    }
  }
}

TEST_F(SearchMaskStream, LongTextsAreCutInTheFullForm) {
  SearchMask m;
  // 60 letters and six accented ones are 66 bytes in Windows-1252. Four accented letters survive,
  // 64 bytes in all, so the cut counts bytes of the code page; in UTF-8 the same text would
  // already take 68.
  m.header.tournamentText = std::string(60, 'x') + "éééééé";
  SearchMask read;
  ASSERT_EQ(Read(read, Write(m, false), false), 0);
  EXPECT_EQ(read.header.tournamentText, std::string(60, 'x') + "éééé");
}

// Streams of older writers, compact, no players.
TEST_F(SearchMaskStream, OlderVersionsReadTheirFields) {
  // Result mask 4, medal mask 9, four header switches off, no players, tournament or annotator,
  // and three flags off. A version 2 stream ends here; later versions go on behind it.
  const std::string head = "0004 0009 00 00 00 00 0000 0000 0000 00 00 00";
  SearchMask m;
  ASSERT_EQ(Read(m, Hex(head), true, 2), 0);
  EXPECT_EQ(m.header.resultMask, 4);
  EXPECT_EQ(m.annotations.medalMask, 0);  // read and dropped before version 3

  const std::string finals = "01 01 00 01 00";  // texts only, mate, -, check, no annotations
  // The same bytes are read as version 5 and then as version 6, so only the version number can
  // change what the first of them does.
  ASSERT_EQ(Read(m, Hex(head + finals), true, 5), 0);
  EXPECT_EQ(m.annotations.medalMask, 9);
  EXPECT_FALSE(m.header.textsOnly);  // from version 6 on
  EXPECT_TRUE(m.finalMate && m.finalCheck && !m.finalStalemate);
  ASSERT_EQ(Read(m, Hex(head + finals), true, 6), 0);
  EXPECT_TRUE(m.header.textsOnly);

  // Fourteen criterion bytes, one int32, three texts, a final block of six bytes.
  const std::string annotations = "01 00 00 00 01"
                                   "000E 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
                                   "0001 DEADBEEF 0003 0002 6162 0002 6364 0002 6566 0006 01 02 03 04 05 06";
  // The read must also pass over what it does not keep: the int32 DEADBEEF, the third text and the
  // last two bytes of the final block.
  ASSERT_EQ(Read(m, Hex(head + annotations), true, 15), 0);
  EXPECT_TRUE(m.annotations.criteria[AnnotationMask::kTextAnnotations]);
  EXPECT_EQ(m.annotations.criteria[AnnotationMask::kWholeWords], 1);  // not stored: the default
  EXPECT_EQ(m.annotations.text1, "ab");
  EXPECT_EQ(m.annotations.text2, "cd");
  // The first four bytes of the block, 01 02 03 04, are packed with the first one lowest.
  EXPECT_EQ(m.annotations.symbols.Pack(), 0x04030201u);
  EXPECT_TRUE(m.annotations.active);
  // Version 16 adds the length-led tail.
  ASSERT_EQ(Read(m, Hex(head + finals + "0003 AABBCC"), true, 16), 0);
  // The three tail bytes have no meaning to the reader; their length alone takes it to the end of
  // the stream.
  EXPECT_TRUE(m.header.textsOnly);
}

TEST_F(SearchMaskStream, OlderPlayersForm) {
  // Three (fixed text, int16) pairs: the first is player 1's last name.
  const std::string pairs = Fixed("Tal") + "0000" + Fixed("Petrosian") + "0000" + Fixed("Smyslov") + "0000";
  // In this old form the pairs hold fixed texts even in a compact stream. The second and third
  // pair are read but not kept, which is why one player is counted.
  SearchMask m;
  ASSERT_EQ(Read(m, Hex("0000 0000 00 00 00 00 0003 0000 0000" + pairs + "00 00 00"), true, 2), 0);
  EXPECT_EQ(m.PlayerLast(0), "Tal");
  EXPECT_EQ(m.PlayerFirst(0), "");
  EXPECT_EQ(m.CountPlayers(), 1);
  // A tournament count of 2: the text, its int16, one more pair.
  ASSERT_EQ(Read(m, Hex("0000 0000 00 00 00 00 0000 0002 0000" + Counted("Linares") + "0000" + Fixed("x") +
                        "0000 00 00 00"),
                 true, 2),
            0);
  EXPECT_EQ(m.header.tournamentText, "Linares");
}

// A failed read must not leave half a mask behind. Each try starts from a filled mask, so any
// field that was not reset shows up in the comparison.
TEST_F(SearchMaskStream, DamagedStreamsLeaveAResetMask) {
  const Bytes good = Write(FixedMask(), false);
  SearchMask reset;
  // extraSelection is not part of the reset: the value set before the failed read must still be
  // there afterwards.
  reset.extraSelection = 3;
  // Tries each length from 0 to one byte short of the whole stream, so the end falls inside every
  // field once. Any error code will do here, while the cases below ask for kDamaged.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SearchMask m = FixedMask();
    m.extraSelection = 3;
    ASSERT_NE(Read(m, Bytes(good.begin(), good.begin() + static_cast<long>(cut)), false), 0) << cut;
    ASSERT_TRUE(m == reset) << cut;
  }
  const std::string head = "0004 0009 00 00 00 00";
  const std::string noPatterns = "0000 0000 0000";
  // Counts and lengths are signed 16-bit words: FFFF is -1, FFFE is -2 and FFF0 is -16. The large
  // ones promise more than the stream holds, such as 0258 for 600 texts with two present, or 0010
  // for a block of 16 bytes with four left.
  struct Case {
    const char* label;
    std::string hex;
  } cases[] = {
      {"players word 30000", head + "7530 0000 0000" + Fixed("Tal") + "0000 00 00 00 01 00 00 00 00 0000"},
      {"negative players word", head + "FFFF 0000 0000 00 00 00"},
      {"negative tournament count", head + "0000 FFFE 0000 00 00 00"},
      {"text count 600", head + noPatterns + "00 00 00 00 00 00 00 01 000F 000000000000000000000000000000"
                                              "0000 0258 0001 41 0001 42 0004 00000000 0000"},
      {"counted text of 600 cut short", head + "0000 0001 0000 0258 4142"},
      {"negative int32 count", head + noPatterns + "00 00 00 00 00 00 00 01 0000 FFFF"},
      {"final block past the end", head + noPatterns + "00 00 00 00 00 00 00 01 0000 0000 0000 0010 01020304"},
      {"negative tail", head + noPatterns + "00 00 00 00 00 00 00 00 FFF0"},
  };
  for (const Case& c : cases) {
    SearchMask m = FixedMask();
    EXPECT_EQ(Read(m, Hex(c.hex), true), SearchMask::kDamaged) << c.label;
    EXPECT_TRUE(m == SearchMask()) << c.label;
  }
  // A counted text above 499 is passed over whole: what follows is read in its place.
  std::string longText = "0258";
  // 0258 is 600, so 600 bytes of 41 must follow for the stream to be whole.
  for (int i = 0; i < 600; ++i) longText += "41";
  SearchMask m;
  ASSERT_EQ(Read(m, Hex(head + "0000 0001 0001" + longText + "0000" + Counted("Keene") + "0000 00 00 00 00 00 00 00 00 0000"),
                 true),
            0);
  EXPECT_EQ(m.header.tournamentText, "");
  // The annotator comes out right only if all 600 bytes and the int16 behind them were passed
  // over.
  EXPECT_EQ(m.header.annotatorText, "Keene");
}

// Builds the expected file beside the set: four bytes of file head, then for each entry a 12-byte
// head and its mask in the full form.
TEST_F(SearchMaskStream, ThemeKeySetKeepsTheFullMasks) {
  test::TempDir dir;
  const std::string base = (dir / "themes").string();
  Bytes expected = Hex("0010 0002");
  {
    ThemeMasks set(base, 0x200000);
    std::mt19937 random(7);
    for (int i = 0; i < 2; ++i) {
      auto mask = std::make_shared<SearchMask>(i == 0 ? FixedMask() : RandomMask(random, false));
      ThemeMaskEntry entry;
      // The first entry gets -1, stored as FFFF, and the second 0.
      entry.mother = static_cast<int16_t>(i - 1);
      entry.values[0] = static_cast<uint16_t>(i + 1);
      entry.value = 0x01020304;
      const Bytes entryHead = Hex(i == 0 ? "FFFF 0001 0000 0000 01020304" : "0000 0002 0000 0000 01020304");
      expected.insert(expected.end(), entryHead.begin(), entryHead.end());
      const Bytes maskBytes = Write(*mask, false);
      expected.insert(expected.end(), maskBytes.begin(), maskBytes.end());
      entry.mask = mask;
      set.Entries().push_back(entry);
    }
    ASSERT_EQ(set.Write(), 0);
    // The set is still open here, so Write itself must have brought everything to disk.
    std::ifstream in(set.Path(), std::ios::binary);
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, expected);
    // And the stored masks read back from their place in the file.
    TQMemStream stream(stored.data(), stored.size());
    uint8_t skip[16];
    // Skips the file head of 4 bytes and the first entry's head of 12: four 16-bit words and one
    // 32-bit value.
    stream.ReadBytes(skip, 4 + 12);
    SearchMask first;
    // Calls the mask's Read directly, as the helper above would demand the end of the stream, and
    // the second entry still follows.
    ASSERT_EQ(first.Read(stream, SearchMask::kStreamVersion, false), 0);
    EXPECT_TRUE(first == FixedMask());
  }
}

}  // namespace
}  // namespace zh
