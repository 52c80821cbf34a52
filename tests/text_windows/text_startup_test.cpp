// From the program's start-up: the link bitmap cache and the notation icon set take
// the text-format slots, with the bundle's icons; a text item whose every link is
// clicked in a text window of the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "shell/app_params.h"
#include "shell/shell_hooks.h"
#include "app/ui/delayed_call.h"
#include "app/ui/notation_icons.h"
#include "app/ui/small_widgets.h"
#include "app_ui/qt_app.h"
#include "board/board_marks.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "coach/recording_audio_sink.h"
#include "coach/ui/sound_hooks.h"
#include "core/rules/board.h"
#include "core/temp_dir.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "database/storage/start_position_record.h"
#include "gamewindow_ui/start_up_support.h"
#include "text/links/game_links.h"
#include "text/links/link_factory.h"
#include "text/links/link_test_support.h"
#include "text/links/plain_links.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/panes.h"
#include "text/ui/edit_window.h"
#include "text/ui/hint_text_window.h"
#include "text/ui/link_bitmap_cache.h"
#include "text/ui/link_pictures.h"
#include "text/ui/modeless_text_window.h"
#include "text/ui/qt_video_player.h"
#include "text/ui/text_startup.h"
#include "text/ui/video_dialog.h"
#include "text_windows/window_events.h"
#include "tournament/crosstable_kinds.h"
#include "tournament/ui/table_dialog.h"
#include "tournament/ui/tournament_table.h"

namespace zh::test {
namespace {

// The largest difference of a channel between a video link's picture and ffmpeg's
// decode of frame 0 inside a black one-pixel frame.
int WorstFrameDifference(const QImage& picture) {
  const QImage reference = QImage(QString::fromStdString(std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc_frame0.png"))
                               .convertToFormat(QImage::Format_RGB32);
  if (picture.size() != reference.size() + QSize(2, 2)) return 256;
  int worst = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const bool frame = x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1;
      const QRgb want = frame ? qRgb(0, 0, 0) : reference.pixel(x - 1, y - 1);
      const QRgb got = picture.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                        std::abs(qBlue(got) - qBlue(want))});
    }
  return worst;
}

// 0.1 s of silence as a PCM wave, 8 kHz, 16 bits, mono.
void WriteWave(const std::filesystem::path& path) {
  constexpr uint32_t kDataBytes = 1600;
  std::ofstream out(path, std::ios::binary);
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i) & 0xFF));
  };
  out << "RIFF";
  put(36 + kDataBytes, 4);
  out << "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
  out << "data";
  put(kDataBytes, 4);
  out << std::string(kDataBytes, '\0');
}

// A header-set database with a video and a sound in its media folders and the three
// games of one tournament.
struct LinkedDatabase {
  static constexpr char kTournament[] = "Link Open";

  LinkedDatabase() {
    std::ofstream(dir / "games.pgn") << R"([Event "Link Open"]
[Site "Bern"]
[Date "2023.05.01"]
[Round "1"]
[White "Alpha, Anna"]
[Black "Beta, Bert"]
[Result "1-0"]

1. e4 e5 1-0

[Event "Link Open"]
[Site "Bern"]
[Date "2023.05.02"]
[Round "2"]
[White "Beta, Bert"]
[Black "Gamma, Gina"]
[Result "1/2-1/2"]

1. d4 d5 1/2-1/2

[Event "Link Open"]
[Site "Bern"]
[Date "2023.05.03"]
[Round "3"]
[White "Gamma, Gina"]
[Black "Alpha, Anna"]
[Result "0-1"]

1. c4 c5 0-1
)";
    PgnDatabase source((dir / "games").string(), false, false);
    int last = source.GetCount();
    CopyOptions options;
    EXPECT_EQ(db->CopyGameRange(source, 1, last, options), kDbDone);
    HeaderLib* tournaments = db->Tournaments();
    for (int32_t entry = 0; tournaments && entry <= tournaments->Count(); ++entry) {
      TQTournament read;
      if (tournaments->ReadEntry(read, entry) == HeaderLib::kOk && read.TitleBytes() == kTournament) {
        tournament = entry;
        firstGame = read.firstGame;
      }
    }
    video = db->MediaFilePath("clip", TqgDatabase::kVideo);
    wave = db->MediaFilePath("tune", TqgDatabase::kAudio);
    std::filesystem::create_directories(std::filesystem::path(video).parent_path());
    std::filesystem::create_directories(std::filesystem::path(wave).parent_path());
    std::filesystem::copy_file(std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc.avi", video);
    WriteWave(wave);
  }

  TempDir dir;
  std::unique_ptr<TqgDatabase> db = std::make_unique<TqgDatabase>((dir / "Linked").string(), true);
  int32_t tournament = -1;
  int32_t firstGame = 0;
  std::string video;
  std::string wave;
};

// A link of the database made from its stored data.
std::unique_ptr<AHyperLink> StoredLink(uint16_t type, LinkContext& context, const std::string& data) {
  auto link = MakeLink(type, &context, false);
  CBuffer in(data);
  link->Load(in);
  EXPECT_EQ(link->State(), kLinkUsable) << type;
  return link;
}

// A text item of the database holding a video, a sound, a diagram, an internal link,
// a pinned note and a crosstable, with the board and marks of its diagram.
TQTextItem EveryLinkItem(LinkedDatabase& linked, const Board& board, const BoardMarks& marks) {
  LinkContext context(linked.db.get(), nullptr);
  const std::string text = "Video:  Sound:  Diagram:  Read  and the note  here; results in  . The target is here.";
  CTextDocument source{std::string_view(text)};
  auto position = std::make_unique<CPositionLink>(nullptr, kCurrentLinkForm);
  PackPosition(board, position->board);
  position->pieceSet = 2;
  position->marks.length = marks.Pack(std::span(position->marks.bytes));
  auto note = std::make_unique<CPinNoteLink>(nullptr);
  note->SetNote("Note", CTextDocument(std::string_view("A pinned note.")));
  const std::string table = text_test::Written([&](CBuffer& b) { b.WriteLong(static_cast<uint32_t>(linked.tournament)); });
  const std::string noSecond = text_test::StringData("");
  std::vector<std::pair<std::string, std::unique_ptr<AHyperLink>>> links;
  links.emplace_back("Video: ", StoredLink(kVideoLinkType, context, text_test::StringData("clip") + noSecond));
  links.emplace_back("Sound: ", StoredLink(kAudioLinkType, context, text_test::StringData("tune") + noSecond));
  links.emplace_back("Diagram: ", std::move(position));
  links.emplace_back("Read ", std::make_unique<CInternalTextLink>(nullptr, "target"));
  links.emplace_back("the note ", std::move(note));
  links.emplace_back("results in ", StoredLink(kTableLinkType, context, table));
  // From the last place to the first, so that the places before stay where they are.
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    CTextCursor cursor(source, static_cast<uint32_t>(text.find(link->first) + link->first.size()));
    EXPECT_TRUE(source.InsertLink(cursor, std::move(link->second))) << link->first;
  }
  TQTextItem item;
  std::string stored, info;
  EXPECT_TRUE(source.GetFormattedText(stored, info));
  item.SetTitle(0, "Every link");
  item.SetFormattedText(0, stored);
  item.SetFormatData(0, info);
  return item;
}

// Where a link of the type is drawn, null when it is not.
std::optional<PaintRun> RunOf(EditWindow& editor, int type) {
  for (const PaintRun& run : editor.Document().PaintRuns({0, 0, 4000, 4000}))
    if (run.link && run.link->Type() == type) return run;
  ADD_FAILURE() << "no link of type " << type;
  return std::nullopt;
}

// A point inside the link's text or picture, in the editor's pixels.
QPoint InsideRun(EditWindow& editor, const std::optional<PaintRun>& run) {
  return run ? QPoint(run->x + 4, run->baseline - 4) + editor.Origin() : QPoint();
}

// The picture drawn for a bitmap link, as the editor's grab shows it.
QImage Shown(EditWindow& editor, const std::optional<PaintRun>& run, QSize size) {
  if (!run) return {};
  const QImage grabbed = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
  return grabbed.copy(QRect(QPoint(run->x, run->baseline - size.height()) + editor.Origin(), size));
}

// Runs `act` on the next modal dialog of type T once it is shown; gives up after a
// number of looks.
template <class T>
void OnNextModal(std::function<void(T&)> act, int looks = 2000) {
  QTimer::singleShot(1, [act, looks] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    if (looks > 1) OnNextModal<T>(act, looks - 1);
  });
}

TEST(TextStartUp, TheCacheAndTheIconSetTakeTheTextFormatSlots) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [](ZelkoApp& app) {
    // The video player plays the game manager's videos as well.
    EXPECT_NE(dynamic_cast<QtVideoPlayer*>(app.Videos()), nullptr);
    auto* cache = dynamic_cast<LinkBitmapCache*>(app.Formats(1));
    auto* icons = dynamic_cast<NotationIconSet*>(app.Formats(2));
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(icons, nullptr);
    // The nine notation icons are the cache's, distinct from one another.
    for (int k = 0; k < NotationIconSet::kIcons; ++k) {
      const QImage& icon = icons->Icon(k);
      ASSERT_FALSE(icon.isNull()) << k;
      EXPECT_EQ(icon, cache->IconBitmap(NotationIconSet::kIconNumbers[static_cast<size_t>(k)]));
      for (int j = 0; j < k; ++j) EXPECT_NE(icon, icons->Icon(j)) << k << " " << j;
      // The notation draws them.
      EXPECT_EQ(NotationIcon(k), icon) << k;
    }
    EXPECT_TRUE(icons->Icon(9).isNull());
    // A repeated number answers the same cached picture; a missing one the empty image.
    const size_t loaded = cache->Size();
    const QImage* video = &cache->IconBitmap(LinkBitmapCache::kVideoIcon);
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kVideoIcon), video);
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kSoundIcon), &cache->IconBitmap(LinkBitmapCache::kSoundIcon));
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kVideoIcon), video);
    for (int key : {LinkBitmapCache::kKeyIcon, LinkBitmapCache::kKeyEntryIcon, LinkBitmapCache::kTreeIcon})
      EXPECT_FALSE(cache->IconBitmap(key).isNull()) << key;
    EXPECT_EQ(cache->Size(), loaded + 3);
    EXPECT_TRUE(cache->IconBitmap(29).isNull());
    EXPECT_EQ(cache->Size(), loaded + 3);
    // A video is its first frame inside a one-pixel frame, or with few colours its icon.
    const std::string videoFile = std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc.avi";
    LinkPictureSource many(cache, 1 << 24);
    const QImage picture = many.VideoPicture(videoFile);
    ASSERT_EQ(picture.size(), QSize(LinkPictureSource::kVideoWidth, LinkPictureSource::kVideoHeight));
    EXPECT_LE(WorstFrameDifference(picture), 3);
    LinkPictureSource few(cache, LinkPictureSource::kFewColours);
    EXPECT_EQ(few.VideoPicture(videoFile), cache->IconBitmap(LinkBitmapCache::kVideoIcon));
    // A file that is no video shows the icon.
    EXPECT_EQ(many.VideoPicture(std::string(ZH_OUTPUT_DIR) + "/test_videos/missing.avi"),
              cache->IconBitmap(LinkBitmapCache::kVideoIcon));
  });
  SetTextFormatsFactory(nullptr);
  SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

// One text item in a text window of the running program, every one of its links
// clicked as the user would.
TEST(TextStartUp, EveryLinkOfATextItemInTheRunningProgram) {
  ChooseVideoBackend();
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  test::RecordingAudioSink* sink = nullptr;
  SoundHooks sound([&sink] {
    auto made = std::make_unique<test::RecordingAudioSink>();
    sink = made.get();
    return made;
  });
  ScopedHooks hooks(ShellHooks{.coach = &sound});
  InstallTextWindows();
  LinkedDatabase linked;
  ASSERT_GE(linked.tournament, 0);
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp&) {
    // A sound still open at the end reports its end, as a device would, so that the
    // program's shutdown does not wait for it on the test's frozen clock.
    struct EndSound {
      test::RecordingAudioSink*& sink;
      ~EndSound() {
        if (sink && sink->Current() != 0) sink->Finish(false);
      }
    } endSound{sink};
    Board board;
    board.SetStartPosition();
    BoardMarks marks;
    marks.Clear();
    marks.squares.SetValue(28, 2);
    QPointer<ModelessTextWindow> window =
        new ModelessTextWindow(nullptr, EveryLinkItem(linked, board, marks), linked.db.get(), 1, nullptr, nullptr, nullptr);
    window->resize(1000, 700);
    window->ShowFirst(0);
    window->show();
    EditWindow& editor = window->Editor();
    const std::string text = editor.Document().GetText();

    // The video is its first frame, the diagram that of its board, set and marks.
    const auto video = RunOf(editor, kVideoLinkType);
    EXPECT_LE(WorstFrameDifference(
                  Shown(editor, video, QSize(LinkPictureSource::kVideoWidth, LinkPictureSource::kVideoHeight))),
              3);
    const QImage diagram = DrawBoardDiagram(board, *ThePieceSets()->GetSet(2), marks, true, 0, true, false)
                               .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(diagram.isNull());
    const auto position = RunOf(editor, kPositionLinkType);
    EXPECT_EQ(Shown(editor, position, diagram.size()), diagram);
    // A diagram has no target: the error signal.
    const size_t beeps = services.CallsStartingWith("Beep").size();
    test::Click(editor, InsideRun(editor, position));
    EXPECT_EQ(services.CallsStartingWith("Beep").size(), beeps + 1);

    // The sound plays its file of the database's media folder into the sink, which
    // the first sound opens.
    test::Click(editor, InsideRun(editor, RunOf(editor, kAudioLinkType)));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->started, std::vector<std::string>{linked.wave});
    EXPECT_EQ(linked.wave, linked.db->MediaFilePath("tune", TqgDatabase::kAudio));
    EXPECT_TRUE(linked.wave.starts_with(linked.dir.Path().string())) << linked.wave;

    // The internal link finds its text; the note is pinned beside the pointer.
    test::Click(editor, InsideRun(editor, RunOf(editor, kInternalTextLinkType)));
    EXPECT_EQ(editor.Editor().Caret(), text.find("target"));
    test::Click(editor, InsideRun(editor, RunOf(editor, kPinNoteLinkType)));
    const QList<HintTextWindow*> notes = editor.findChildren<HintTextWindow*>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0]->isVisible());
    EXPECT_EQ(notes[0]->Document().GetText(), "A pinned note.");
    notes[0]->close();

    // The crosstable of the link's tournament, standing on its first game.
    int32_t shownGame = -1;
    std::string title;
    int rows = -1;
    OnNextModal<TableDialog>([&](TableDialog& d) {
      shownGame = d.CurrentGame();
      if (d.Table() && d.Table()->Kind()) {
        title = d.Table()->Kind()->Manager().GetTitle();
        rows = d.Table()->Kind()->Manager().RowCount();
      }
      d.CloseButton().click();
    });
    test::Click(editor, InsideRun(editor, RunOf(editor, kTableLinkType)));
    EXPECT_EQ(shownGame, linked.firstGame);
    EXPECT_EQ(title, std::string(LinkedDatabase::kTournament) + " Bern");  // with its place
    EXPECT_EQ(rows, 3);

    // The video plays in "Video playback", every frame reaching its picture; the sound
    // stops first.
    const size_t stops = std::count_if(sink->calls.begin(), sink->calls.end(),
                                       [](const std::string& call) { return call.starts_with("Stop "); });
    test::Click(editor, InsideRun(editor, video));
    EXPECT_GT(std::count_if(sink->calls.begin(), sink->calls.end(),
                            [](const std::string& call) { return call.starts_with("Stop "); }),
              static_cast<std::ptrdiff_t>(stops));
    QPointer<VideoDialog> dialog = VideoDialog::Current();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->parentWidget(), window.data());
    EXPECT_EQ(dialog->windowTitle(), "clip.avi");
    const QImage background = dialog->Area().grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->Area().FramesShown() >= 8, 10000);
    EXPECT_NE(dialog->Area().grab().toImage(), background);
    dialog->close();
    QTRY_VERIFY(dialog.isNull());
    window->close();
    QTRY_VERIFY(window.isNull());
  });
  SetTextFormatsFactory(nullptr);
  SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

// On a display of 256 colours a video link is drawn as its icon, at the icon's size.
TEST(TextStartUp, WithFewColoursAVideoLinkIsItsIcon) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  LinkedDatabase linked;
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.colourCount = LinkPictureSource::kFewColours;
  RunProgramOnce(options, [&](ZelkoApp& app) {
    auto* cache = dynamic_cast<LinkBitmapCache*>(app.Formats(1));
    ASSERT_NE(cache, nullptr);
    const QImage icon = cache->IconBitmap(LinkBitmapCache::kVideoIcon).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(icon.isNull());
    Board board;
    board.SetStartPosition();
    BoardMarks marks;
    marks.Clear();
    QPointer<ModelessTextWindow> window =
        new ModelessTextWindow(nullptr, EveryLinkItem(linked, board, marks), linked.db.get(), 1, nullptr, nullptr, nullptr);
    window->resize(1000, 700);
    window->ShowFirst(0);
    window->show();
    EditWindow& editor = window->Editor();
    const auto video = RunOf(editor, kVideoLinkType);
    EXPECT_EQ(Shown(editor, video, icon.size()), icon);
    // The next item starts right after the icon.
    const auto sound = RunOf(editor, kAudioLinkType);
    ASSERT_TRUE(video && sound);
    EXPECT_LT(sound->x - video->x, LinkPictureSource::kVideoWidth);
    window->close();
    QTRY_VERIFY(window.isNull());
  });
  SetTextFormatsFactory(nullptr);
  SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

// Plain F4 reaching a text window pauses the running program half a second, once the
// key has been handled.
TEST(TextStartUp, PlainF4InATextWindowPausesTheProgramAfterTheKey) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    ASSERT_TRUE(app.IsLoopRunning());
    TQTextItem item;
    std::string stored, info;
    ASSERT_TRUE(CTextDocument(std::string_view("A short text.")).GetFormattedText(stored, info));
    item.SetTitle(0, "Pause");
    item.SetFormattedText(0, stored);
    item.SetFormatData(0, info);
    QPointer<ModelessTextWindow> window = new ModelessTextWindow(nullptr, item, nullptr, 1, nullptr, nullptr, nullptr);
    window->ShowFirst(0);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    QTRY_VERIFY(!TheDelayedCall().IsPending());
    // The editor takes F4 without effect.
    window->Editor().setFocus();
    ASSERT_TRUE(window->Editor().hasFocus());
    QTest::keyClick(&window->Editor(), Qt::Key_F4);
    EXPECT_FALSE(TheDelayedCall().IsPending()) << "F4 in the editor paused";
    // From the language bar the key reaches the window itself; the pause waits for
    // the delayed call.
    window->ToolBox().Item(1)->setFocus();
    QTest::keyClick(window->ToolBox().Item(1), Qt::Key_F4);
    ASSERT_TRUE(TheDelayedCall().IsPending()) << "F4 scheduled nothing";
    QElapsedTimer paused;
    paused.start();
    QTRY_VERIFY(!TheDelayedCall().IsPending());
    EXPECT_GE(paused.elapsed(), 500);
    EXPECT_FALSE(window.isNull());  // F4 without Alt leaves the window open
    window->close();
    QTRY_VERIFY(window.isNull());
  });
  SetTextFormatsFactory(nullptr);
  SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

// A move's picture shows below the board of the game window and goes with the next
// move; a move's video plays under the board, with the colour warning on a display of
// 256 colours.
TEST(TextStartUp, AMovesPictureAndVideoShowUnderTheBoard) {
  TestApp();
  ChooseVideoBackend();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  TempDir media;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString((media.Path() / "green.bmp").string()), "BMP"));
  std::filesystem::copy_file(std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc.avi", media.Path() / "card.avi");
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.colourCount = 256;
  RunProgramOnce(options, [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    GameManager* game = app.Games();
    ASSERT_TRUE(window && game);
    window->resize(1280, 1024);
    game->settings.enginePlays = 0;
    game->mediaFolder = media.Path().string();
    for (const char* move : {"e2e4", "e7e5", "g1f3"})
      game->PlayMove(Move::FromSquares((move[0] - 'a') * 8 + move[1] - '1', (move[2] - 'a') * 8 + move[3] - '1'));
    GetAnnotations(*const_cast<GameMove*>(game->Cursor().GetMove(0)))->SetPicture("green.bmp");
    AnnotationSet* third = GetAnnotations(*const_cast<GameMove*>(game->Cursor().GetMove(2)));
    third->SetVideo("card.avi");
    // Its description in two languages; the notation shows the second one first.
    third->SetText32("The knight comes out.", kVideoTextKind, 0);
    third->SetText32("Der Springer kommt heraus \xFC", kVideoTextKind, 1);
    app.App()->langChoice[0] = 1;
    app.App()->Notify();
    game->GotoPly(1);
    ASSERT_EQ(game->Cursor().Ply(), 1);
    auto* shown = qobject_cast<QLabel*>(window->BelowBoard().Diagram());
    ASSERT_NE(shown, nullptr) << "no picture below the board";
    EXPECT_EQ(shown->pixmap().toImage().pixelColor(5, 5), QColor(10, 200, 30));
    game->GotoPly(2);
    QTRY_VERIFY(window->BelowBoard().Diagram() == nullptr);

    game->GotoPly(3);
    QPointer<VideoDialog> video = VideoDialog::Current();
    ASSERT_FALSE(video.isNull()) << "no video";
    EXPECT_EQ(video->pos(), window->BelowBoard().mapToGlobal(QPoint(0, 0)));
    // The video's own size, with its description in the notation's language below it.
    EXPECT_EQ(video->Geometry().Picture().width, 160);
    EXPECT_TRUE(video->Description().isVisibleTo(video));
    EXPECT_EQ(video->Description().text(), QString::fromUtf8("Der Springer kommt heraus \u00FC"));
    EXPECT_EQ(window->BelowBoard().Messages().Line().Text().toStdString(), "Videos cause temporary COLOR CHANGES");
    video->close();
    QTRY_VERIFY(video.isNull());
  });
  SetTextFormatsFactory(nullptr);
  SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

}  // namespace
}  // namespace zh::test
