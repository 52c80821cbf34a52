// Copies between header sets with media: a game with an audio and a picture reference,
// a text whose two language texts link media, a plain game. The copy's media mode
// decides what the target holds; texts stay texts, also when the copy goes item by
// item; the moves stay what pgn-extract reads in the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game/text_media_reader.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_reader.h"
#include "support/pgn_corpus.h"
#include "support/recording_services.h"
#include "text/text_attributes.h"
#include "text/text_format_info.h"
#include "text_test_support.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMediaFlags = 0x70000;
const std::string kLossText = "A media file was lost.";

// Format bytes of a text of `characters` characters with one link of an old media
// type (6 picture, 7 sound) at position 1.
std::string LinkFormat(uint16_t type, const std::string& target, uint32_t characters) {
  CTextAttributes layer;
  CAttributeCursor cursor(layer);
  EXPECT_TRUE(layer.Insert(cursor, static_cast<int32_t>(characters), false));
  return text_test::Written([&](CBuffer& b) {
    b.WriteShort(100);
    b.WriteShort(1);
    b.WriteShort(0);
    b.WriteShort(type);
    b.WriteShort(1);
    b.WriteShort(static_cast<uint16_t>(CBuffer::StringSize(target)));
    b.WriteString(target);
    layer.Write(b);
  });
}

std::vector<std::string> LinkTargets(const std::string& format) {
  std::vector<std::string> out;
  const auto links = ReadTextMedia(format);
  for (int i = 0; i < links->MediaLinkCount(); ++i) out.push_back(links->MediaLinkTarget(i));
  return out;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TQGame GameOf(const std::string& pgn) {
  TQGame game;
  EXPECT_EQ(ReadPgnGame(pgn, game, PgnSource()), 0);
  return game;
}

const std::string kText = "\x04Hello text";

struct MediaSource {
  test::TempDir dir;
  test::RecordingServices services;
  std::string base = (dir / "source").string();

  MediaSource() {
    services.texts[363] = kLossText;
    InstallTextMediaReader();
    TqgDatabase db(base, true);
    TQGame first = GameOf("[White \"Media\"]\n[Black \"Game\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n");
    first.body.GetGameAnnotations()->SetAudio("talk.wav");
    GetAnnotations(*first.body.mainLine.GetMove(2))->SetPicture("board.bmp");
    EXPECT_EQ(db.AppendGame(first), 0);
    TQTextItem text;
    text.header.record = HeaderRecord::Text();
    for (int slot : {0, 1}) {
      text.SetTitle(slot, "Intro");
      text.SetFormattedText(slot, kText);
    }
    text.SetFormatData(0, LinkFormat(7, "talk.wav", static_cast<uint32_t>(kText.size())));
    text.SetFormatData(1, LinkFormat(6, "diagram.bmp", static_cast<uint32_t>(kText.size())));
    text.CollectMediaFlags();
    EXPECT_EQ(db.AppendText(text), 0);
    TQGame plain = GameOf("[White \"Plain\"]\n[Black \"Game\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n");
    EXPECT_EQ(db.AppendGame(plain), 0);
    Write(db.MediaFilePath("talk.wav", TqgDatabase::kAudio), "RIFF spoken words");
    Write(db.MediaFilePath("board.bmp", TqgDatabase::kPicture), "BM a picture");
    Write(db.MediaFilePath("diagram.bmp", TqgDatabase::kPicture), "BM a diagram");
  }
  ~MediaSource() { SetTextMediaReaderFactory({}); }

  // The source copied into a new set; `prepare` runs on the target before.
  std::string CopyInto(const std::string& name, int mode,
                       const std::function<void(TqgDatabase&)>& prepare = nullptr) {
    const std::string target = (dir / name).string();
    TqgDatabase from(base, false);
    TqgDatabase to(target, true);
    if (prepare) prepare(to);
    CopyOptions options;
    options.mediaMode = mode;
    int last = from.GetCount();
    EXPECT_EQ(to.CopyGameRange(from, 1, last, options), 0);
    return target;
  }

  // Each game's moves as pgn-extract reads the set's PGN export, comments left out.
  std::vector<std::vector<std::string>> PgnMoves(const std::string& set) {
    const std::string pgn = set + "_export";
    {
      TqgDatabase from(set, false);
      PgnDatabase to(pgn, true);
      CopyOptions options;
      int last = from.GetCount();
      EXPECT_EQ(to.CopyGameRange(from, 1, last, options), 0);
    }
    return test::PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan -C", pgn + ".pgn");
  }
};

struct Copied {
  TQGame game;
  TQTextItem text;
  GameHeader gameRecord, textRecord;
};

Copied Read(const std::string& base) {
  TqgDatabase db(base, false);
  Copied c;
  EXPECT_EQ(db.GetCount(), 3);
  EXPECT_EQ(db.ReadGame(1, c.game, false), 0);
  EXPECT_EQ(db.GetItemKind(2), kTextRecord);
  EXPECT_EQ(db.ReadText(2, c.text), 0);
  EXPECT_EQ(db.ReadHeaderRecord(1, c.gameRecord), 0);
  EXPECT_EQ(db.ReadHeaderRecord(2, c.textRecord), 0);
  return c;
}

// The annotations of move i; an empty set when it has none.
const AnnotationSet& MoveSet(const TQGame& game, int i) {
  static const AnnotationSet kNone;
  const AnnotationSet* set = game.body.mainLine.GetMove(i)->annotations;
  return set ? *set : kNone;
}

int LossComments(const TQGame& game) {
  int count = 0;
  auto seen = [&](const AnnotationSet* set) {
    if (set) count += set->GetTextAfter(7) == kLossText;
  };
  seen(game.body.GameAnnotations());
  for (const GameMove& m : game.body.mainLine) seen(m.annotations);
  return count;
}

TEST(HeaderSetMediaCopy, TheMediaModeDecidesWhatTheCopyHolds) {
  MediaSource s;
  const auto sourceMoves = s.PgnMoves(s.base);
  ASSERT_EQ(sourceMoves.size(), 3u);

  struct Case {
    int mode;
    const char* name;
  };
  for (const Case& c : {Case{0, "drop"}, Case{1, "copy"}, Case{2, "keep"}}) {
    SCOPED_TRACE(c.name);
    const std::string target = s.CopyInto(c.name, c.mode);
    const Copied got = Read(target);
    EXPECT_EQ(got.text.Title(0), "Intro");
    EXPECT_NE(got.text.FormattedText(1).find("Hello text"), std::string::npos);
    EXPECT_EQ(s.PgnMoves(target), sourceMoves) << "moves as pgn-extract reads them";
    const AnnotationSet* gameSet = got.game.body.GameAnnotations();
    ASSERT_TRUE(gameSet);
    switch (c.mode) {
      case 0:
        EXPECT_FALSE(gameSet->HasAudio());
        EXPECT_FALSE(MoveSet(got.game, 2).HasPicture());
        EXPECT_EQ(LossComments(got.game), 1);
        EXPECT_EQ(got.gameRecord.record.contentFlags & kMediaFlags, 0u);
        EXPECT_EQ(got.gameRecord.record.contentFlags & 4u, 4u);
        for (int slot : {0, 1}) EXPECT_TRUE(LinkTargets(got.text.FormatData(slot)).empty());
        EXPECT_EQ(got.textRecord.record.contentFlags & kMediaFlags, 0u);
        EXPECT_FALSE(fs::exists(target + ".wav") && !fs::is_empty(target + ".wav"));
        break;
      case 1: {
        // The counter names the copies; the audio file linked twice is copied once.
        const std::string audio = gameSet->GetAudio(), picture = MoveSet(got.game, 2).GetPicture();
        EXPECT_EQ(audio, "0");
        EXPECT_EQ(picture, "0");
        EXPECT_EQ(LinkTargets(got.text.FormatData(0)), std::vector<std::string>{"0"});
        EXPECT_EQ(LinkTargets(got.text.FormatData(1)), std::vector<std::string>{"1"});
        EXPECT_EQ(Bytes(target + ".wav/0.wav"), "RIFF spoken words");
        EXPECT_EQ(Bytes(target + ".bmp/0.bmp"), "BM a picture");
        EXPECT_EQ(Bytes(target + ".bmp/1.bmp"), "BM a diagram");
        EXPECT_EQ(LossComments(got.game), 0);
        EXPECT_EQ(got.gameRecord.record.contentFlags & kMediaFlags, 0x30000u);
        EXPECT_EQ(got.textRecord.record.contentFlags & kMediaFlags, 0x30000u);
        break;
      }
      case 2:
        EXPECT_EQ(gameSet->GetAudio(), "talk.wav");
        EXPECT_EQ(MoveSet(got.game, 2).GetPicture(), "board.bmp");
        EXPECT_EQ(LinkTargets(got.text.FormatData(0)), std::vector<std::string>{"talk.wav"});
        EXPECT_EQ(LinkTargets(got.text.FormatData(1)), std::vector<std::string>{"diagram.bmp"});
        EXPECT_EQ(got.gameRecord.record.contentFlags & kMediaFlags, 0x30000u);
        break;
    }
  }
}

// A file that is missing, or a name that would leave the media folder, is dropped
// with the comment, and the names in use in the target are passed over.
TEST(HeaderSetMediaCopy, AFileThatCannotBeCopiedIsDropped) {
  MediaSource s;
  fs::remove(TqgDatabase(s.base, false).MediaFilePath("board.bmp", TqgDatabase::kPicture));
  const std::string target = s.CopyInto("copy", 1, [](TqgDatabase& to) {
    Write(to.MediaFilePath("0", TqgDatabase::kAudio), "taken");
  });
  const Copied got = Read(target);
  EXPECT_EQ(got.game.body.GameAnnotations()->GetAudio(), "1");
  EXPECT_EQ(Bytes(target + ".wav/1.wav"), "RIFF spoken words");
  EXPECT_EQ(Bytes(target + ".wav/0.wav"), "taken");
  EXPECT_FALSE(MoveSet(got.game, 2).HasPicture());
  EXPECT_EQ(MoveSet(got.game, 2).GetTextAfter(7), kLossText);
  EXPECT_EQ(LossComments(got.game), 1);
  EXPECT_EQ(got.gameRecord.record.contentFlags & kMediaFlags, 0x10000u);
}

// When the fast copy cannot be had, items go one by one: texts stay texts with their
// bodies, and their media are treated the same way. Only a copy into another kind of
// database turns a text into a game.
TEST(HeaderSetMediaCopy, FallBacksKeepTexts) {
  struct Case {
    const char* name;
    std::function<void(TqgDatabase& from, TqgDatabase& to)> spoil;
  };
  const std::vector<Case> cases = {
      {"bodies out of order",
       [](TqgDatabase& from, TqgDatabase&) {
         // The text and the plain game change places; their bodies do not.
         GameHeader a, b;
         ASSERT_EQ(from.ReadHeaderRecord(2, a), 0);
         ASSERT_EQ(from.ReadHeaderRecord(3, b), 0);
         ASSERT_EQ(from.WriteHeaderRecord(2, b), 0);
         ASSERT_EQ(from.WriteHeaderRecord(3, a), 0);
       }},
      {"no memory for the name maps",
       [](TqgDatabase&, TqgDatabase& to) {
         to.faultHook = [](std::string_view step) { return step == "name maps" ? 5 : 0; };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaSource s;
    const std::string target = (s.dir / "target").string();
    {
      TqgDatabase from(s.base, false);
      TqgDatabase to(target, true);
      c.spoil(from, to);
      CopyOptions options;
      int last = 3;
      ASSERT_EQ(to.CopyGameRange(from, 1, last, options), 0);
    }
    TqgDatabase to(target, false);
    int texts = 0;
    for (int n = 1; n <= to.GetCount(); ++n) {
      if (to.GetItemKind(n) != kTextRecord) continue;
      ++texts;
      TQTextItem text;
      ASSERT_EQ(to.ReadText(n, text), 0);
      EXPECT_EQ(text.Title(0), "Intro");
      EXPECT_NE(text.FormattedText(0).find("Hello text"), std::string::npos);
      EXPECT_TRUE(LinkTargets(text.FormatData(0)).empty());
    }
    EXPECT_EQ(texts, 1);
    TQGame game;
    ASSERT_EQ(to.ReadGame(1, game, false), 0);
    EXPECT_FALSE(game.body.GameAnnotations() && game.body.GameAnnotations()->HasAudio());
    EXPECT_EQ(LossComments(game), 1);
  }

  MediaSource s;
  TqgDatabase from(s.base, false);
  PgnDatabase pgn((s.dir / "export").string(), true);
  CopyOptions options;
  int last = 3;
  ASSERT_EQ(pgn.CopyGameRange(from, 1, last, options), 0);
  TQGame second;
  ASSERT_EQ(pgn.ReadGame(2, second, false), 0);
  EXPECT_EQ(second.header.white.LastName(), "Intro");
}

}  // namespace
}  // namespace zh
