// The link kinds: their texts, what following each asks of the program, the media
// files they find and register, and the refusals that keep a stored text from
// reaching files or programs outside its database.
#include <gtest/gtest.h>

#include <vector>

#include "database/game/embedded_game.h"
#include "database/game/game_item.h"
#include "database/headerset/header_library.h"
#include "database/masks/search_mask.h"
#include "text/links/game_links.h"
#include "text/links/media_links.h"
#include "text/document/text_document.h"
#include "text/links/plain_links.h"
#include "text/links/link_test_support.h"

namespace zh::text_test {
namespace {

using Calls = std::vector<std::string>;

// A note document's stored bytes.
std::string NoteBytes(const std::string& text) {
  // The braces matter: with round brackets this line would declare a function that takes a
  // parameter named text, not a document built from it.
  const CTextDocument note{std::string_view(text)};
  return Written([&](CBuffer& b) { note.Write(b); });
}

// Short, Long and Block each give the stored bytes of one field, so a test can join them with + in
// the order a link reads its data.
std::string Short(uint16_t v) {
  return Data([&](CBuffer& b) { b.WriteShort(v); });
}
std::string Long(uint32_t v) {
  return Data([&](CBuffer& b) { b.WriteLong(v); });
}
// A block takes two bytes more than its content: 66 bytes of marks count as 68 in the entry size
// of the old position link. Board(), by contrast, adds exactly its 32 bytes.
std::string Block(const std::string& bytes) {
  return Data([&](CBuffer& b) { b.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size())); });
}

// The embedded-game block of Kasparov - Sm<figurine>th, drawn.
std::string GameBlock() {
  // Only the header is filled. The link text and the call that loads the game are both made from
  // it, so no moves are needed.
  auto game = std::make_unique<TQGame>();
  game->header.record = HeaderRecord::Game();
  game->header.white = TQPlayer::FromNames("Kasparov", "Garry");
  // The name goes in as raw bytes so that 0xA3 stays as it is. The link text shows D in its place,
  // while LoadGameByHeader is still given the byte itself.
  game->header.black.SetLastNameBytes("Sm\xA3th");
  game->header.black.SetFirstNameBytes("John");
  // Result 1 is the draw; the link text shows it as \xBD-\xBD, the one-half sign on both sides.
  game->header.SetResult(1);
  std::vector<uint8_t> payload;
  // EmbeddedGame takes the game over, so `game` is empty after this line. The payload gets its
  // block form only in the return, which lets callers append further fields such as the link's own
  // text.
  EmbeddedGame(std::move(game)).Write(payload);
  return Block(std::string(payload.begin(), payload.end()));
}

// This is the whole data of an old text link. The newer kind has one more string after the year,
// the text to show, which the cases append themselves.
std::string TextData(const std::string& title, const std::string& tournament,
                     const std::string& place, uint16_t year) {
  return StringData(title) + StringData(tournament) + StringData(place) + Short(year);
}

std::string Board() {
  return std::string(32, '\x11');
}

// Texts are made from the stored data alone or from a fallback, and each link must also be usable.
// An empty shown text falls back to the title with tournament and place in brackets.
TEST(LinkKinds, TextsOfEachKind) {
  LinkFixture f;
  // The game case needs these letters: the byte 0xA3 in Black's name comes out as the second of
  // them, which turns the name into SmDth.
  f.services.texts[217] = "KDSLTB";
  // The bracketed part keeps its separating blank when one half is empty: "Open" without a place
  // gives "Notes (Open )", "Bern" without a tournament gives "Notes ( Bern)". With both empty the
  // brackets go too, and the year is not shown in any of these cases.
  struct Case {
    uint16_t type;
    std::string data;
    std::string text;
  } cases[] = {
      {kTextLinkType, TextData("Notes", "Open", "Bern", 1999) + StringData("Shown"), "Shown"},
      {kTextLinkType, TextData("Notes", "Open", "", 1999) + StringData(""), "Notes (Open )"},
      {kTextLinkType, TextData("Notes", "", "", 1999) + StringData(""), "Notes"},
      {kOldTextLinkType, TextData("Notes", "", "Bern", 0), "Notes ( Bern)"},
      {kPlayerLinkType, StringData("") + StringData("Mikhail"), "Mikhail"},
      {kPlayerLinkType, StringData("Tal") + StringData(""), "Tal"},
      {kPlayerLinkType, StringData("Tal") + StringData("Mikhail"), "Tal Mikhail"},
      {kOldGameLinkType, GameBlock(), "Kasparov,G - SmDth,J  \xBD-\xBD"},
      {kGameLinkType, GameBlock() + StringData("My game"), "My game"},
      {kTableLinkType, Long(5), "???"},
      {kKeyLinkType, Long(1) + Long(4), "KeyLink"},
      {kGameListLinkType, Long(1) + StringData("list"), "no valid Text"},
      {kWebPageLinkType, StringData("https://x.example"), "https://x.example"},
      {kSearchMaskLinkType, StringData("Rook endings") + Short(16) + Block(""), "Rook endings"},
      {kEmptyLinkType, "", ""},
  };
  for (const Case& c : cases) {
    const auto link = f.Load(c.type, c.data);
    EXPECT_EQ(link->State(), kLinkUsable) << c.text;
    EXPECT_EQ(link->GetText(), c.text);
  }
}

// The second number of a key link picks its icon: 4 gives the openings key, 8 the general one.
// Representation is asked separately, since a sound is drawn as an icon while a video takes up a
// bitmap.
TEST(LinkKinds, RepresentationsAndIcons) {
  LinkFixture f;
  // The files have to exist before the links load, because a media link looks for its file while
  // loading and is marked as missing when there is none.
  f.AddMedia("s", TqgDatabase::kAudio);
  f.AddMedia("v", TqgDatabase::kVideo);
  EXPECT_EQ(f.Load(kKeyLinkType, Long(1) + Long(4))->GetIcon(), kOpeningsKeyIcon);
  EXPECT_EQ(f.Load(kKeyLinkType, Long(1) + Long(8))->GetIcon(), kKeyIcon);
  const auto sound = f.Load(kAudioLinkType, StringData("s") + StringData(""));
  EXPECT_EQ(sound->Representation(), kShownAsSoundIcon);
  EXPECT_EQ(sound->GetIcon(), kSoundIcon);
  EXPECT_EQ(f.Load(kVideoLinkType, StringData("v") + StringData(""))->Representation(), kShownAsBitmap);
  const auto line = f.Load(kLineLinkType, std::string(16, '\0'));
  EXPECT_EQ(line->Representation(), kShownAsLine);
  EXPECT_TRUE(line->Toggle());
  EXPECT_EQ(f.Load(kPinNoteLinkType, StringData("Memo"))->GetExtra(), 2);
}

// Loading the old kind converts it at once: piece set 3 becomes 4, the type becomes the current
// one, and the style code and flag that the old data lacks get their defaults. What is stored
// afterwards is therefore longer than what was read.
TEST(LinkKinds, AnOldPositionLinkMovesItsPieceSetAndWritesAStyleCode) {
  LinkFixture f;
  // 66 bytes make a block of 68, the last term of the entry size checked further down.
  const std::string marks(66, '\0');
  const auto link = f.Load(kOldPositionLinkType, Board() + Short(3) + Block(marks));
  auto* position = dynamic_cast<CPositionLink*>(link.get());
  ASSERT_NE(position, nullptr);
  ASSERT_EQ(position->State(), kLinkUsable);
  EXPECT_EQ(position->pieceSet, 4);
  EXPECT_EQ(position->style, 0);
  EXPECT_EQ(position->Type(), kPositionLinkType);
  // The converted link stores the new piece set number, and style 0 is written as code 1, followed
  // by a zero flag byte. Both fields were absent from the input.
  EXPECT_EQ(StoredData(*position), Board() + Short(4) + Block(marks) + Short(1) + std::string(1, '\0'));

  // Its older entry gives an old reader its own piece set number back.
  const std::string entry = Written([&](CBuffer& b) { position->WriteEntry(b, 7); });
  // After the leading 9 come the position 7 handed to WriteEntry and the data size, 32 + 2 + 68 =
  // 102. Style code and flag are left out, and the piece set goes back from 4 to 3.
  EXPECT_EQ(entry, Short(9) + Short(7) + Short(32 + 2 + 68) + Board() + Short(3) + Block(marks));

  // Stored codes are one above the style: code 9 reads as style 8 and is written as 9 again. Codes
  // 0 and 10 both read as style 0 and are written as 1, so these two do not come back unchanged.
  struct Style {
    uint16_t code;
    int style;
    uint16_t written;
  } styles[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {9, 8, 9}, {10, 0, 1}};
  for (const Style& s : styles) {
    // The final byte is the flag, appended as a plain character after the two-byte style code.
    const auto current = f.Load(kPositionLinkType, Board() + Short(1) + Block("") + Short(s.code) + "\x05");
    const auto& p = dynamic_cast<const CPositionLink&>(*current);
    EXPECT_EQ(p.style, s.style) << s.code;
    EXPECT_EQ(p.flag, 5);
    EXPECT_EQ(CPositionLink::StyleCode(p.style), s.written);
  }
}

// These links are built from objects, not from stored bytes, so the table written here has to
// carry everything the second list knows.
TEST(LinkKinds, NewGameAndMaskLinksKeepTheirDataThroughATable) {
  LinkFixture f;
  auto game = std::make_unique<TQGame>();
  game->header.record = HeaderRecord::Game();
  game->header.white = TQPlayer::FromNames("Anand", "Viswanathan");
  SearchMask mask;
  mask.header.tournamentText = "Linares";
  HyperLinkList list;
  // The list owns its links, and the link owns the embedded game. Later checks have to go through
  // Find, not through the local `game`.
  list.Insert(3, std::make_unique<CGameLink>(&f.context, EmbeddedGame(std::move(game)), "Anand's game"));
  list.Insert(8, std::make_unique<CSearchMaskLink>(&f.context, "Linares games", mask));
  ASSERT_EQ(list.Find(8)->State(), kLinkUsable);

  HyperLinkList read;
  // The range passed to WriteTable has to cover positions 3 and 8, or a link would be left out.
  // Build returns how many links it made.
  ASSERT_EQ(f.Build(read, WriteTable(list, {0, 10})), 2);
  const auto* readGame = dynamic_cast<CGameLink*>(read.Find(3));
  ASSERT_NE(readGame, nullptr);
  EXPECT_EQ(readGame->GetText(), "Anand's game");
  // The embedded game is asked whether it can be loaded before it is opened, since the next line
  // follows its pointer straight to the header.
  ASSERT_TRUE(readGame->Game().IsLoadable());
  EXPECT_EQ(readGame->Game().Game().Game()->header.white.LastName(), "Anand");
  const auto* readMask = dynamic_cast<CSearchMaskLink*>(read.Find(8));
  ASSERT_NE(readMask, nullptr);
  EXPECT_EQ(readMask->GetText(), "Linares games");
  EXPECT_TRUE(readMask->Mask() == mask);
}

// The largest allowed block and one a single byte longer are tried for each kind: 2000 for games
// and trees, 1024 for the marks of a position. Content plays no part here; 2000 letters g are no
// game, yet the link counts as usable.
TEST(LinkKinds, BlocksAboveTheirLimitsMakeEmptyLinks) {
  LinkFixture f;
  struct Case {
    uint16_t type;
    std::string within;
    std::string above;
  } cases[] = {
      {kGameLinkType, Block(std::string(2000, 'g')) + StringData("t"), Block(std::string(2001, 'g')) + StringData("t")},
      {kTreeLinkType, StringData("") + StringData("tree") + Block(std::string(2000, 'g')),
       StringData("") + StringData("tree") + Block(std::string(2001, 'g'))},
      {kPositionLinkType, Board() + Short(1) + Block(std::string(1024, '\0')) + Short(1) + std::string(1, '\0'),
       Board() + Short(1) + Block(std::string(1025, '\0')) + Short(1) + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Load(c.type, c.within)->State(), kLinkUsable) << c.type;
    EXPECT_EQ(f.Load(c.type, c.above)->State(), kLinkDamaged) << c.type;
    // Loaded alone, such a link reports damage; read from a table it is replaced by an empty link
    // at the same position. The player link behind it shows that reading goes on at the right byte
    // after the refused entry.
    HyperLinkList list;
    f.Build(list, Table({{c.type, 4, c.above}, {kPlayerLinkType, 6, StringData("P") + StringData("")}}));
    ASSERT_EQ(list.Count(), 2u) << c.type;
    EXPECT_EQ(list.Find(4)->Type(), kEmptyLinkType);
    EXPECT_EQ(list.Find(6)->GetText(), "P");
  }
}

// The recorded calls must match exactly, so a case with an empty list also proves that nothing was
// asked for. Being followed is a separate matter: a missing sound or an unknown tournament still
// counts as followed, a search mask or an empty link does not.
TEST(LinkKinds, FollowingEachKindAsksForItsAction) {
  LinkFixture f;
  const std::string wave = f.AddMedia("tune", TqgDatabase::kAudio);
  const std::string video = f.AddMedia("clip", TqgDatabase::kVideo);
  f.AddMedia("pic", TqgDatabase::kPicture);
  TQTournament open;
  open.SetTitle("Open");
  // The year lies above the low nine bits of a date, so 1999 is stored as 1999 * 512 = 1023488.
  // The text link passes its year on in the same form, although its data holds plain 1999.
  open.date = 1999 << 9;
  // AddGame fills this with the number of the new tournament, which one table link then stores.
  // The other table link uses 4000, a number without an entry, and asks for nothing.
  int32_t entry = -1;
  ASSERT_EQ(f.db->Tournaments()->AddGame(open, entry, 1), HeaderLib::kOk);
  const std::string year1999 = std::to_string(1999 << 9);
  // Without this the text link would add an error box to its calls.
  f.actions.textFound = true;

  struct Case {
    uint16_t type;
    std::string data;
    Calls calls;
    bool followed;
  } cases[] = {
      {kGameLinkType, GameBlock() + StringData("g"),
       {"LoadGameByHeader: db Kasparov-Sm\xA3th -1 display", "ShowGameWindow"}, true},
      {kTextLinkType, TextData("Notes", "Open", "Bern", 1999) + StringData(""),
       {"OpenTextByKey: db Notes | Open | Bern | " + year1999}, true},
      {kTableLinkType, Long(static_cast<uint32_t>(entry)), {"ShowTournamentCrosstable: db " + std::to_string(entry)}, true},
      {kTableLinkType, Long(4000), {}, true},
      {kKeyLinkType, Long(7) + Long(4), {"ShowKey: 4 7"}, true},
      {kInternalTextLinkType, StringData("Chapter 2"), {"FindText: Chapter 2"}, true},
      {kPinNoteLinkType, StringData("Memo") + NoteBytes("NOTE"),
       {"OpenPinNote: Memo " + std::to_string(NoteBytes("NOTE").size()) + " bytes at 30,40"}, true},
      {kPositionLinkType, Board() + Short(1) + Block("") + Short(1) + std::string(1, '\0'), {"ErrorSignal"}, true},
      {kWebPageLinkType, StringData("https://x.example/a"), {"OpenWebAddress: https://x.example/a"}, true},
      {kWebPageLinkType, StringData("MAILTO:me@x.example"), {"OpenWebAddress: MAILTO:me@x.example"}, true},
      {kAudioLinkType, StringData("tune") + StringData(""), {"StopSound", "PlayWave: " + wave}, true},
      {kAliasAudioLinkType, StringData("tune") + StringData(""), {"StopSound", "PlayWave: " + wave}, true},
      {kVideoLinkType, StringData("clip") + StringData(""), {"StopSound", "PlayVideo: " + video + " 614"}, true},
      {kAliasVideoLinkType, StringData("clip") + StringData(""), {"StopSound", "PlayVideo: " + video + " 614"}, true},
      {kAudioLinkType, StringData("gone") + StringData(""), {"ErrorSignal"}, true},
      {kVideoLinkType, StringData("gone") + StringData(""), {"ErrorSignal"}, true},
      {kPlayerLinkType, StringData("Tal") + StringData(""), {}, true},
      {kGameListLinkType, Long(1) + StringData("l"), {}, true},
      {kExternGameListLinkType, Long(1) + StringData("l") + StringData("m"), {}, true},
      {kTreeLinkType, StringData("") + StringData("t") + Block(""), {}, true},
      {kPictureLinkType, StringData("pic") + StringData(""), {}, true},
      {kAliasPictureLinkType, StringData("pic") + StringData(""), {}, true},
      {kLineLinkType, std::string(16, '\0'), {}, true},
      {kLibLinkType, Long(1), {}, true},
      {kSearchMaskLinkType, StringData("m") + Short(16) + Block(""), {}, false},
      {kEmptyLinkType, "", {}, false},
  };
  for (const Case& c : cases) {
    // All cases share one recorder, so the calls of the case before have to go first.
    f.actions.calls.clear();
    const auto link = f.Load(c.type, c.data);
    // The point must be set before following, because the pin note passes it on as the place to
    // open at.
    link->SetPoint(30, 40);
    link->Follow();
    EXPECT_EQ(f.actions.calls, c.calls) << "type " << c.type;
    EXPECT_EQ(link->Followed(), c.followed) << "type " << c.type;
  }
}

TEST(LinkKinds, FollowingWithScriptedAnswers) {
  LinkFixture f;
  // A game refreshed reloads without showing anew.
  auto game = f.Load(kGameLinkType, GameBlock() + StringData("g"));
  // Refreshing makes the same two calls as following; only the last word given to LoadGameByHeader
  // changes, from display to refresh.
  game->Refresh();
  EXPECT_EQ(f.actions.calls, (Calls{"LoadGameByHeader: db Kasparov-Sm\xA3th -1 refresh", "ShowGameWindow"}));

  // A text that is not found says which.
  f.actions.calls.clear();
  // No text is found yet, so the request is followed by a box. It shows the year as 1999, not as
  // the shifted date, and leaves the empty place out.
  f.Load(kTextLinkType, TextData("Notes", "Open", "", 1999) + StringData("x"))->Follow();
  ASSERT_EQ(f.actions.calls.size(), 2u);
  EXPECT_EQ(f.actions.calls[1], "ErrorBox: Notes\nOpen 1999\nnot found");
  f.actions.calls.clear();
  f.actions.textFound = true;
  f.Load(kTextLinkType, TextData("Notes", "Open", "", 1999) + StringData("x"))->Follow();
  EXPECT_EQ(f.actions.calls.size(), 1u);

  // Videos play at 0.6 of the screen's width, at least 500 pixels.
  f.AddMedia("clip", TqgDatabase::kVideo);
  // 1920 gives 1152, while 800 would give 480 and is raised to 500, as is an unknown width of 0.
  // Only the first pair names its type; the list's element type is taken from it.
  for (auto [screen, width] : {std::pair{1920, 1152}, {800, 500}, {0, 500}}) {
    f.actions.calls.clear();
    f.actions.screenWidth = screen;
    f.Load(kVideoLinkType, StringData("clip") + StringData(""))->Follow();
    ASSERT_EQ(f.actions.calls.size(), 2u);
    EXPECT_EQ(f.actions.calls[1], "PlayVideo: " + f.db->MediaFilePath("clip", TqgDatabase::kVideo) + " " +
                                      std::to_string(width));
  }

  // An address the browser cannot open gives its number.
  f.actions.calls.clear();
  // The address is valid here, so it is handed on first and the box then shows the number that
  // came back.
  f.actions.webResult = 5;
  f.Load(kWebPageLinkType, StringData("http://x.example"))->Follow();
  EXPECT_EQ(f.actions.calls, (Calls{"OpenWebAddress: http://x.example", "ErrorBox: Cannot launch browser (5)"}));
}

// Each address is refused before the program is asked to open it: the box with number 2 is the
// only call. A bare "http:" fails as well, so the scheme alone is not enough.
TEST(LinkKinds, OnlyWebAddressesAreHandedOn) {
  LinkFixture f;
  for (const char* address : {"file:///bin/sh", "/usr/bin/x", "C:\\x.exe", "javascript:alert(1)", "http:", "", "ftp://x"}) {
    f.actions.calls.clear();
    f.Load(kWebPageLinkType, StringData(address))->Follow();
    EXPECT_EQ(f.actions.calls, (Calls{"ErrorBox: Cannot launch browser (2)"})) << address;
  }
}

TEST(LinkKinds, MediaKeysMustBePlainFileNames) {
  LinkFixture f;
  // A file the path would reach beside the media folder.
  f.AddMedia("x", TqgDatabase::kPicture);
  // The temporary stream closes at the end of the statement, so the file is complete before a link
  // loads. It has to exist, or "../x" would be missing merely because nothing is there and the
  // check on the key would go untested.
  std::ofstream((f.dir / "x.bmp").string()) << "outside";
  for (uint16_t type : {kPictureLinkType, kAudioLinkType, kVideoLinkType, kAliasPictureLinkType}) {
    for (const char* key : {"../x", "a/b", "a\\b", "..", ".", ""}) {
      const auto link = f.Load(type, StringData(key) + StringData(""));
      EXPECT_EQ(link->State(), kLinkMediaMissing) << type << " " << key;
    }
  }
  // The same file name without a path loads, so the failures above come from the keys and not from
  // the fixture.
  EXPECT_EQ(f.Load(kPictureLinkType, StringData("x") + StringData(""))->State(), kLinkUsable);
  EXPECT_EQ(f.Load(kPictureLinkType, StringData("y") + StringData(""))->State(), kLinkMediaMissing);
  // A folder where the file should be cannot be read.
  std::filesystem::create_directories(f.db->MediaFilePath("dir", TqgDatabase::kPicture));
  // Something does exist at this path, so a test for mere existence would not be enough to call
  // the link missing.
  EXPECT_EQ(f.Load(kPictureLinkType, StringData("dir") + StringData(""))->State(), kLinkMediaMissing);
}

// The picture reader decides whether a picture file can be shown; sounds and videos
// do not ask it.
TEST(LinkKinds, APictureItsReaderCannotDecodeIsMissing) {
  LinkFixture f;
  // All three files share the key x, which leaves the link's type as the only difference between
  // the loads below.
  const std::string picture = f.AddMedia("x", TqgDatabase::kPicture);
  f.AddMedia("x", TqgDatabase::kAudio);
  f.AddMedia("x", TqgDatabase::kVideo);
  std::vector<std::string> asked;
  // The reader holds this by reference, so changing it later changes the answer without installing
  // another reader.
  bool decodes = false;
  f.context.SetPictureReader([&](const std::string& path) {
    asked.push_back(path);
    return decodes;
  });
  const std::string data = StringData("x") + StringData("");
  EXPECT_EQ(f.Load(kPictureLinkType, data)->State(), kLinkMediaMissing);
  EXPECT_EQ(f.Load(kAliasPictureLinkType, data)->State(), kLinkMediaMissing);
  EXPECT_EQ(f.Load(kAudioLinkType, data)->State(), kLinkUsable);
  EXPECT_EQ(f.Load(kVideoLinkType, data)->State(), kLinkUsable);
  // Both picture kinds ask, once each and with the full path of the file; the sound and the video
  // loaded between them left no trace.
  EXPECT_EQ(asked, (Calls{picture, picture}));
  decodes = true;
  EXPECT_EQ(f.Load(kPictureLinkType, data)->State(), kLinkUsable);
}

TEST(LinkKinds, MediaLinksOutsideADatabase) {
  LinkFixture f;
  RecordingLinkActions actions;
  // This context has actions but no database. The message about it still arrives at the fixture's
  // services and not at these actions.
  LinkContext context(nullptr, &actions);
  auto picture = MakeLink(kPictureLinkType, &context, true);
  const std::string data = StringData("x") + StringData("");
  CBuffer in(data);
  picture->Load(in);
  EXPECT_EQ(picture->State(), kLinkMediaMissing);
  ASSERT_EQ(f.services.CallsStartingWith("ErrorBox").size(), 1u);
  // Only the first 50 characters are compared, exactly the length of the expected text; whatever
  // follows is left open.
  EXPECT_EQ(f.services.CallsStartingWith("ErrorBox")[0].substr(0, 50),
            "ErrorBox: Inconsistent: Loaded but no database ptr");
  auto sound = MakeLink(kAudioLinkType, &context, true);
  // Loading reads its buffer forward, so the second link gets a fresh one over the same data.
  CBuffer again(data);
  sound->Load(again);
  EXPECT_EQ(sound->State(), kLinkMediaMissing);
  // The count is still one: the sound link is marked missing like the picture but reports nothing.
  EXPECT_EQ(f.services.CallsStartingWith("ErrorBox").size(), 1u);
}

TEST(MediaRegistry, TheFiveHundredthMediaObjectIsRefused) {
  LinkFixture f;
  f.AddMedia("pic", TqgDatabase::kPicture);
  // With 498 names in place the first picture becomes number 499 and the second would be number
  // 500. The second is refused although it names the same file as the first.
  for (int i = 0; i < 498; ++i) f.context.Register("n" + std::to_string(i));
  HyperLinkList list;
  f.Build(list, Table({{kPictureLinkType, 1, StringData("pic") + StringData("")},
                       {kPictureLinkType, 2, StringData("pic") + StringData("")}}),
          100, true);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Find(1)->Type(), kPictureLinkType);
  EXPECT_EQ(list.Find(2)->Type(), kEmptyLinkType);
  EXPECT_EQ(f.context.MediaCount(), 499);
  // Indexes start at 0, so the 499th object stands at 498.
  EXPECT_EQ(f.context.NameAt(498), "pic");
  EXPECT_EQ(f.actions.calls, (Calls{"ErrorBox: Too many multimedia objects"}));
  // Aliases have no limit.
  EXPECT_EQ(f.Load(kAliasPictureLinkType, StringData("pic") + StringData(""), true)->State(), kLinkUsable);
}

TEST(MediaRegistry, LinksMarkTheirFilesUsedAndRemoved) {
  LinkFixture f;
  f.AddMedia("a", TqgDatabase::kPicture);
  f.AddMedia("b", TqgDatabase::kAudio);
  HyperLinkList list;
  f.Build(list, Table({{kPictureLinkType, 2, StringData("a") + StringData("")},
                       {kAudioLinkType, 5, StringData("b") + StringData("")}}),
          100, true);
  ASSERT_EQ(f.context.MediaCount(), 2);
  // Counted this way, the two links make four entries, twice their number.
  EXPECT_EQ(list.CountEntries({0, 100}, true), 4u);
  // The table itself is not needed; writing it is what marks the files of the links in it as used.
  WriteTable(list, {0, 100}, true);
  EXPECT_TRUE(f.context.IsUsed(0));
  EXPECT_TRUE(f.context.IsUsed(1));
  // Deleted while the editor collects: marked removed even though used.
  list.RemoveRange(1, 1);
  // The removal began after the first character and took one, which is position 2, where the
  // picture link stood.
  EXPECT_TRUE(f.context.IsRemoved(f.context.Find("a")));
  // Deleted after collecting: a used file stays.
  f.context.SetCollecting(false);
  list.RemoveRange(1, 10);
  // Here the range reaches the sound link, but collecting was switched off first and the file was
  // marked used when the table was written. The order of these steps decides the result.
  EXPECT_FALSE(f.context.IsRemoved(f.context.Find("b")));
}

// A name that was not registered has no index to mark, so its removal is kept in a list of its
// own, and only while collecting is on.
TEST(MediaRegistry, MarksOfNamesAndUnregisteredNames) {
  LinkContext context(nullptr, nullptr);
  context.MarkRemoved("early");
  context.SetCollecting(false);
  context.MarkRemoved("late");
  EXPECT_EQ(context.Unregistered(), (std::vector<std::string>{"early"}));

  // The marks grow with the list: a name registered past 500 keeps its own.
  context.SetCollecting(true);
  // Register itself has no limit; the refusal at 500 belongs to the building of links. As the list
  // starts empty, each name's number is also its index.
  for (int i = 0; i < 600; ++i) context.Register("m" + std::to_string(i));
  EXPECT_EQ(context.MediaCount(), 600);
  EXPECT_EQ(context.LastRegistered(), 599);
  context.MarkUsed("m550");
  EXPECT_TRUE(context.IsUsed(550));
  EXPECT_FALSE(context.IsRemoved(550));
  EXPECT_FALSE(context.IsUsed(549));
  context.MarkRemoved("m599");
  EXPECT_TRUE(context.IsRemoved(599));
  EXPECT_FALSE(context.IsRemoved(598));
  // Registering again clears both marks.
  context.Register("m599");
  // The index is asked for again, because the name's newest registration is the one that has to be
  // unmarked.
  EXPECT_FALSE(context.IsRemoved(context.LastRegistered()));
  for (int i = 0; i < 600; ++i) context.MarkRemoved("x" + std::to_string(i));
  // The list of unregistered names does have a limit: 600 more are offered and it ends at 500.
  EXPECT_EQ(context.Unregistered().size(), 500u);
}

// The note is a document: its links survive the link's stored form, and bytes that do
// not read as a document leave the link damaged.
TEST(LinkKinds, PinNoteHoldsADocument) {
  CTextDocument note{std::string_view("see ")};
  // The cursor stands behind the four characters of "see ", so the link becomes character 5.
  // Positions of links count from 1, which is why it is looked up with Find(5) below.
  CTextCursor end(note, note.Length());
  ASSERT_TRUE(note.InsertLink(end, std::make_unique<CWebPageLink>(nullptr, "http://n/")));
  CPinNoteLink link(nullptr);
  link.SetNote("Memo", note);
  ASSERT_EQ(link.State(), kLinkUsable);
  const std::string stored = Written([&](CBuffer& b) { link.Store(b); });
  // The announced size has to equal the bytes really written, since a table entry states the size
  // of its data ahead of the data.
  EXPECT_EQ(stored.size(), link.GetStoreSize());

  CPinNoteLink loaded(nullptr);
  CBuffer in(stored);
  loaded.Load(in);
  ASSERT_EQ(loaded.State(), kLinkUsable);
  const std::unique_ptr<CTextDocument> back = loaded.NoteDocument(nullptr);
  ASSERT_NE(back, nullptr);
  // In the text a link is held by the single character \x04; what it shows comes from the link
  // list.
  EXPECT_EQ(back->GetText(), std::string("see \x04"));
  ASSERT_NE(back->Links().Find(5), nullptr);
  EXPECT_EQ(back->Links().Find(5)->GetText(), "http://n/");

  // The first case has raw letters where a document should be, the second a good note short of its
  // last byte. Both must be noticed on loading, before anyone asks for the note.
  for (const std::string& bad : {StringData("Memo") + "NOTE", stored.substr(0, stored.size() - 1)}) {
    CPinNoteLink damaged(nullptr);
    CBuffer b(bad);
    damaged.Load(b);
    EXPECT_EQ(damaged.State(), kLinkDamaged);
  }
}

}  // namespace
}  // namespace zh::text_test
