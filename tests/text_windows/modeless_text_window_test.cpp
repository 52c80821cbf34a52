// The text window of a database's text item: languages, saving, reuse and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "app/ui/delayed_call.h"
#include "app/ui/small_widgets.h"
#include "coach/recording_audio_sink.h"
#include "coach/sound_manager.h"
#include "support/recording_services.h"
#include "text/links/link_factory.h"
#include "text/links/link_test_support.h"
#include "text/links/media_links.h"
#include "text/ui/edit_window.h"
#include "text/links/plain_links.h"
#include "text/ui/hint_text_window.h"
#include "text/ui/modeless_text_window.h"
#include "text_windows/window_events.h"

namespace zh {
namespace {

// Writes the calls into one list, so that tests can check their order as well as their number. A
// database appears as the number of its address, which fits FakeDatabase.
struct RecordingHost final : TextWindowHost {
  void TextWindowClosed(ModelessTextWindow& window) override { calls.push_back("closed " + std::to_string(window.Number())); }
  void ReleaseDatabase(Database* database) override {
    calls.push_back("release " + std::to_string(reinterpret_cast<std::intptr_t>(database)));
  }
  std::vector<std::string> calls;
};

// The stored text and its format bytes come from the same document and belong together, so both go
// into the same slot.
void SetText(TQTextItem& item, int slot, const std::string& title, std::string_view text) {
  std::string stored, info;
  ASSERT_TRUE(CTextDocument(text).GetFormattedText(stored, info));
  item.SetTitle(slot, title);
  item.SetFormattedText(slot, stored);
  item.SetFormatData(slot, info);
}

// An item in languages 0 to 6 whose texts say their language.
TQTextItem Languages(const std::string& prefix) {
  TQTextItem item;
  for (int i = 0; i < ModelessTextWindow::kLanguages; ++i)
    SetText(item, i, prefix + " title " + std::to_string(i), prefix + " text " + std::to_string(i));
  return item;
}

// A number dressed as a pointer, for telling databases apart in calls. There is no object behind
// it, so it may be compared and printed but not dereferenced.
Database* FakeDatabase(std::intptr_t n) { return reinterpret_cast<Database*>(n); }

struct TextWindowFixture {
  TextWindowFixture() { Open(); }
  ModelessTextWindow& Open() {
    // A second call opens another window with the same item, number and database and makes the
    // fixture point to it. The earlier one stays open, so a test that needs both has to keep its
    // own pointer.
    window = new ModelessTextWindow(nullptr, item, FakeDatabase(8), 3, &host, nullptr, nullptr);
    window->show();
    return *window;
  }
  std::string Shown() { return window->Editor().Document().GetText(); }

  test::RecordingServices services;
  RecordingHost host;
  TQTextItem item = Languages("first");
  // Does not own the window: it turns null once the window is deleted, and the tests close what
  // they open.
  QPointer<ModelessTextWindow> window;
};

// Runs the deletions that closing has scheduled, for tests that need the window gone before they
// go on.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(ModelessTextWindow, ShowFirstAndTheLanguageBar) {
  TextWindowFixture f;
  // Languages run from 0 to 6, so 7 falls back to language 0. Button ids are one higher than
  // languages: language 0 checks button 1, language 4 button 5.
  f.window->ShowFirst(7);
  EXPECT_EQ(f.window->Language(), 0);
  EXPECT_EQ(f.Shown(), "first text 0");
  EXPECT_EQ(f.window->windowTitle(), "first title 0");
  EXPECT_EQ(f.window->ToolBox().CheckedId(), 1);
  f.window->ShowFirst(4);
  EXPECT_EQ(f.Shown(), "first text 4");
  // Choosing the shown language leaves the text as it is (no reload: the caret stays).
  f.window->Editor().Editor().MoveTo(3);
  f.window->ToolBox().Item(5)->click();
  EXPECT_EQ(f.window->Editor().Editor().Caret(), 3u);
  EXPECT_EQ(f.window->ToolBox().CheckedId(), 5);
  f.window->ToolBox().Item(2)->click();
  EXPECT_EQ(f.window->Language(), 1);
  EXPECT_EQ(f.Shown(), "first text 1");
  EXPECT_EQ(f.window->ToolBox().CheckedId(), 2);
  f.window->close();
}

TEST(ModelessTextWindow, AltKeysSwitchLanguages) {
  TextWindowFixture f;
  f.window->ShowFirst(0);
  const struct {
    Qt::Key key;
    int language;
  } cases[] = {{Qt::Key_D, 1}, {Qt::Key_F, 2}, {Qt::Key_S, 3}, {Qt::Key_I, 4},
               {Qt::Key_N, 5}, {Qt::Key_P, 6}, {Qt::Key_E, 0}};
  // Language 0 is shown at the start, so its key E comes last, where it has to switch back from 6.
  for (const auto& c : cases) {
    QTest::keyClick(&f.window->Editor(), c.key, Qt::AltModifier);
    EXPECT_EQ(f.window->Language(), c.language) << c.key;
    EXPECT_EQ(f.Shown(), "first text " + std::to_string(c.language));
  }
  f.window->close();
}

TEST(ModelessTextWindow, LeavingAnEditedLanguageSavesIt) {
  TextWindowFixture f;
  f.window->ShowFirst(0);
  // Going away and back without typing must leave each slot byte for byte as it was, text and
  // format bytes alike.
  f.window->SwitchLanguage(1);
  f.window->SwitchLanguage(0);
  for (int i = 0; i < TQTextItem::kSlots; ++i) {
    EXPECT_EQ(f.window->Item().FormattedText(i), f.item.FormattedText(i));
    EXPECT_EQ(f.window->Item().FormatData(i), f.item.FormatData(i));
  }
  TextEditor& editor = f.window->Editor().Editor();
  editor.MoveTo(0);
  // Typing marks the text as modified, and that makes the next switch store it in the item under
  // language 0.
  ASSERT_TRUE(editor.InsertTyped("new "));
  f.window->SwitchLanguage(2);
  EXPECT_EQ(f.window->Item().FormattedText(0).substr(0, 16), "new first text 0");
  EXPECT_TRUE(editor.IsModified());  // as before the switch
  // Only the language that was left is written; language 1, shown earlier but not edited, stays
  // the same.
  EXPECT_EQ(f.window->Item().FormattedText(1), f.item.FormattedText(1));
  f.window->close();
}

TEST(ModelessTextWindow, ShowItemReplacesTheWholeItem) {
  TextWindowFixture f;
  f.window->ShowFirst(2);
  const TQTextItem second = Languages("second");
  f.window->ShowItem(second, FakeDatabase(9), 12);
  // The old database is given back at once, while the window stays open and there is no "closed"
  // call yet.
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"release 8"});
  EXPECT_EQ(f.window->Number(), 12);
  EXPECT_EQ(f.window->Context().GetDatabase(), FakeDatabase(9));
  // The window keeps showing language 2, now from the new item.
  EXPECT_EQ(f.Shown(), "second text 2");
  for (int language = 0; language < ModelessTextWindow::kLanguages; ++language) {
    // Going through all languages shows that no text or title of the first item has stayed behind
    // in a slot.
    f.window->SwitchLanguage(language);
    EXPECT_EQ(f.Shown(), "second text " + std::to_string(language));
    EXPECT_EQ(f.window->windowTitle().toStdString(), "second title " + std::to_string(language));
  }
  EXPECT_FALSE(f.window->Editor().Editor().IsModified());
  f.window->close();
  FlushDeletes();
  // Closing reports the number given with the second item, and does so before the second database
  // is released. Database 8 is not released again.
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"release 8", "closed 12", "release 9"}));
}

TEST(ModelessTextWindow, ReplaceItemTakesTheHeaderAndTitlesAndKeepsTheTexts) {
  TextWindowFixture f;
  f.window->ShowFirst(2);
  // The new item differs in its titles, its texts and a player, so the checks can tell which parts
  // were taken over and which were not.
  TQTextItem changed = Languages("changed");
  changed.header.white = TQPlayer::FromNames("Tal", "Mikhail");
  f.window->ReplaceItem(changed);
  EXPECT_EQ(f.window->Item().header.white.LastNameBytes(), "Tal");
  EXPECT_EQ(f.window->windowTitle(), "changed title 2");
  // The text in the editor is still the first item's, though the title above it has changed.
  EXPECT_EQ(f.Shown(), "first text 2");
  EXPECT_FALSE(f.window->Editor().Editor().IsModified());
  for (int language = 0; language < ModelessTextWindow::kLanguages; ++language) {
    EXPECT_EQ(f.window->Item().Title(language), "changed title " + std::to_string(language));
    EXPECT_EQ(f.window->Item().FormattedText(language), f.item.FormattedText(language));
  }
  // The window keeps its database, so there is nothing to release and nothing to tell the host.
  EXPECT_TRUE(f.host.calls.empty());
  f.window->close();
}

TEST(ModelessTextWindow, ClosingTellsTheHostOnceAndStopsTheSound) {
  test::RecordingServices services;
  test::RecordingAudioSink sink;
  // The sink and the sound manager are declared before the window is made, and they live until the
  // test ends, after the window is gone.
  SoundManager sound(sink);
  const std::filesystem::path wave = std::filesystem::temp_directory_path() / "zh_text_window_sound.wav";
  std::ofstream(wave) << "RIFF";
  RecordingHost host;
  QPointer<ModelessTextWindow> window =
      new ModelessTextWindow(nullptr, Languages("x"), FakeDatabase(8), 3, &host, nullptr, &sound);
  window->show();
  sound.PlayWave(wave.string(), 0);
  ASSERT_TRUE(sound.Playing());
  // The device number is read while the sound plays, since the call expected below names that
  // device.
  const std::string stop = "Stop " + std::to_string(sound.DeviceId());
  window->close();
  FlushDeletes();
  EXPECT_TRUE(window.isNull());
  // The window is closed and then deleted, yet the sound may be stopped only once.
  EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), stop), 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"closed 3", "release 8"}));
  std::filesystem::remove(wave);
}

// A callback that counts its calls in the int the link was made with; the second argument is not
// used.
int32_t CountCall(void* object, std::intptr_t) {
  ++*static_cast<int*>(object);
  return 0;
}

TEST(ModelessTextWindow, EscapeClosesEachWindowOnItsOwnTimer) {
  TextWindowFixture f;
  // Taken before Open, which makes the fixture point to the second window.
  QPointer<ModelessTextWindow> first = f.window;
  QPointer<ModelessTextWindow> second = &f.Open();
  int shellCalls = 0;
  // One handler: both windows asked to close, and the shell's deferred call armed.
  QTest::keyClick(&first->Editor(), Qt::Key_Escape);
  QTest::keyClick(&second->Editor(), Qt::Key_F4, Qt::AltModifier);
  // The shell's call is armed after the two closing requests. If they shared one timer, arming it
  // again would lose an earlier request, and the wait below would run out.
  CallLater(CallbackLink(&shellCalls, &CountCall), 0);
  EXPECT_FALSE(first.isNull());  // not before the key handling returned
  // A loaded machine may run the timers late: wait for all three, not a fixed time.
  QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull() && shellCalls == 1, 5000);
  // Several more close delays pass, so a timer that fired again would show up as an extra call in
  // the checks below.
  QTest::qWait(5 * ModelessTextWindow::kCloseDelayMs);
  EXPECT_EQ(shellCalls, 1);
  // Both windows have number 3 and database 8, so the same pair appears twice, each "closed" ahead
  // of its "release".
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"closed 3", "release 8", "closed 3", "release 8"}));
}

TEST(ModelessTextWindow, AKeyReachingTheWindowIsLoggedNotBoxed) {
  TextWindowFixture f;
  f.window->ShowFirst(0);
  // The key goes to a button of the language bar instead of the editor, so it reaches the window
  // by another way than in the test of the Alt keys.
  QTest::keyClick(f.window->ToolBox().Item(1), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(f.window->Language(), 1);  // the key still acts
  EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty());
  EXPECT_EQ(f.services.CallsStartingWith("Log: Text window").size(), 1u);
  f.window->close();
}

// The point of the first link of a type drawn as text, in the editor's pixels.
QPoint LinkPoint(EditWindow& editor, int type) {
  // Two pixels right of the run's start and two above its baseline is a point on the link's text.
  // Adding the origin turns document coordinates into the editor's.
  for (const PaintRun& run : editor.Document().PaintRuns({0, 0, 2000, 2000}))
    if (run.kind == PaintRun::kLinkText && run.link->Type() == type) return QPoint(run.x + 2, run.baseline - 2) + editor.Origin();
  // This marks the test as failed but does not end it; the caller goes on with the point (0, 0).
  ADD_FAILURE() << "no link of type " << type;
  return {};
}

TEST(ModelessTextWindow, ClickedLinksFindTheirTextAndPinTheirNote) {
  test::RecordingServices services;
  CTextDocument source(std::string_view("Go  and read the note  here. The target is here."));
  // The note goes in at 22 before the other link at 3, so the first insertion does not shift the
  // second position. Both positions lie between two blanks.
  CTextCursor noteAt(source, 22);
  auto note = std::make_unique<CPinNoteLink>(nullptr);
  note->SetNote("Note", CTextDocument(std::string_view("A pinned note.")));
  ASSERT_TRUE(source.InsertLink(noteAt, std::move(note)));
  CTextCursor findAt(source, 3);
  ASSERT_TRUE(source.InsertLink(findAt, std::make_unique<CInternalTextLink>(nullptr, "target")));
  TQTextItem item;
  std::string stored, info;
  ASSERT_TRUE(source.GetFormattedText(stored, info));
  item.SetFormattedText(0, stored);
  item.SetFormatData(0, info);
  RecordingHost host;
  // The window has no database here; neither of the two links needs one.
  QPointer<ModelessTextWindow> window = new ModelessTextWindow(nullptr, item, nullptr, 1, &host, nullptr, nullptr);
  window->ShowFirst(0);
  window->show();
  EditWindow& editor = window->Editor();
  test::Click(editor, LinkPoint(editor, kInternalTextLinkType));
  // Following the link puts the caret at the start of the word found.
  EXPECT_EQ(editor.Editor().Caret(), editor.Document().GetText().find("target"));
  test::Click(editor, LinkPoint(editor, kPinNoteLinkType));
  // The pinned note is a child of the editor, which is how the test gets hold of it.
  const QList<HintTextWindow*> notes = editor.findChildren<HintTextWindow*>();
  ASSERT_EQ(notes.size(), 1);
  EXPECT_TRUE(notes[0]->isVisible());
  EXPECT_EQ(notes[0]->Document().GetText(), "A pinned note.");
  notes[0]->close();
  window->close();
}

// Picture files go through Qt's image readers: a picture shows its file, one that no
// reader decodes leaves its link unusable, and the text shows no picture for it.
TEST(ModelessTextWindow, APictureThatCannotBeDecodedIsNotShown) {
  text_test::LinkFixture f;
  QImage picture(24, 16, QImage::Format_RGB32);
  picture.fill(QColor(20, 140, 60));
  const std::string good = f.db->MediaFilePath("good", TqgDatabase::kPicture);
  std::filesystem::create_directories(std::filesystem::path(good).parent_path());
  ASSERT_TRUE(picture.save(QString::fromStdString(good), "BMP"));
  f.AddMedia("bad", TqgDatabase::kPicture);  // a file, but no picture
  const std::string text = "Good:  bad:  end.";
  CTextDocument source{std::string_view(text)};
  // The bad picture stands later in the text and is inserted first, at 7 + 5 = 12, so that
  // position 6 for the good one is still right. Both are computed from the text without links.
  for (const std::string key : {"bad", "good"}) {
    auto link = f.Load(kPictureLinkType, text_test::StringData(key) + text_test::StringData(""));
    ASSERT_EQ(link->State(), kLinkUsable) << "a readable file is enough without a reader";
    CTextCursor at(source, static_cast<uint32_t>(text.find(key == "good" ? "Good: " : "bad: ") + (key == "good" ? 6 : 5)));
    ASSERT_TRUE(source.InsertLink(at, std::move(link)));
  }
  TQTextItem item;
  std::string stored, info;
  ASSERT_TRUE(source.GetFormattedText(stored, info));
  item.SetFormattedText(0, stored);
  item.SetFormatData(0, info);
  RecordingHost host;
  // The stored text holds only the keys of the pictures, so the window needs the fixture's
  // database to find the files.
  QPointer<ModelessTextWindow> window = new ModelessTextWindow(nullptr, item, f.db.get(), 1, &host, nullptr, nullptr);
  window->resize(500, 300);
  window->ShowFirst(0);
  window->show();
  EditWindow& editor = window->Editor();
  std::vector<PaintRun> pictures;
  for (const PaintRun& run : editor.Document().PaintRuns({0, 0, 2000, 2000}))
    if (run.kind == PaintRun::kBitmap) pictures.push_back(run);
  // Both links are still in the text, but only the good one gives a picture to paint.
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].link->Type(), kPictureLinkType);
  EXPECT_EQ(static_cast<const CFileBasedLink*>(pictures[0].link)->Key(), "good");
  const QImage grabbed = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A picture stands on the baseline, so its top is 16 pixels above it. The comparison is exact:
  // the picture must be shown at its own size with its colours unchanged.
  EXPECT_EQ(grabbed.copy(QRect(QPoint(pictures[0].x, pictures[0].baseline - 16) + editor.Origin(), QSize(24, 16))), picture);
  window->close();
  // Deletes the window here, while the fixture and the database it uses still exist.
  FlushDeletes();
}

}  // namespace
}  // namespace zh
