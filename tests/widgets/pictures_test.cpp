/*
 * Tests the built pictures and the classes that load or show them: BitmapManager, MessageLog, the
 * dump window and the piece sets. The picture tests read a table of expected files and pass them
 * to external programs, or compare pixels directly. The manager tests copy chosen pictures into a
 * temporary Folder, whose contents decide which file or fallback is found. The log tests read the
 * protocol file back while the log is in use, to check the window and the file side by side.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ui/message_log.h"
#include "widgets/resource_bundle.h"
#include "widgets/bitmap_manager.h"
#include "app_ui/qt_app.h"
#include "shell/palette_table.h"
#include "board/ui/piece_sets.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
const std::string kBin = ZH_OUTPUT_DIR;

// Runs the tool and waits up to 60 s. A tool that does not start yields an empty string, which
// then fails the caller's comparison.
std::string Identify(const QStringList& args) {
  QProcess p;
  p.start(ZH_IDENTIFY, args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

TEST(Pictures, IdentifyReadsEachAsABmpOfItsTableSizeAndDepth) {
  QFile table(ZH_PICTURE_TABLE);
  ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&table);
  int rows = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Tab-separated columns: folder, file name, width, height and bits per pixel.
    const QStringList f = line.split('\t');
    const QString path = QString::fromStdString(kBin) + '/' + f[0] + '/' + f[1];
    const int bits = f[4].toInt();
    // The tool reports depth per channel, so a picture with neither 4 nor 8 bits per pixel is
    // expected as 8 DirectClass.
    const std::string expected = "BMP3 " + f[2].toStdString() + " " + f[3].toStdString() + " " +
                                 (bits == 4 ? "4 PseudoClass" : bits == 8 ? "8 PseudoClass" : "8 DirectClass");
    // Further words may follow the class, so only the expected length is compared, plus one blank
    // that proves the class word ends there.
    EXPECT_EQ(Identify({"-format", "%m %w %h %z %r", path}).substr(0, expected.size() + 1), expected + " ") << path.toStdString();
    ++rows;
  }
  // Without a lower bound an empty table would pass, as the loop would check nothing.
  EXPECT_GT(rows, 190);
}

// The pictures' names, as the old drawing tool wrote them, must not be what a picture
// shows: tesseract reads all images of `files` in one run, one page each.
std::vector<std::string> ReadText(const std::vector<QString>& files) {
  // The process id keeps test processes that run side by side from sharing a list file.
  const QString list = QDir::temp().filePath(QStringLiteral("zh_ocr_%1.txt").arg(::getpid()));
  {
    // The inner block closes the file, and so writes it out, before the reader is started on it.
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    for (const QString& f : files) out.write((f + '\n').toUtf8());
  }
  QProcess p;
  // One thread: beside other tests more would only take turns. No deadline: on a busy
  // machine the reading takes what it takes (ctest's own limit finds a hang).
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  p.setProcessEnvironment(environment);
  p.start(ZH_TESSERACT, {list, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("6")});
  EXPECT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QFile::remove(list);
  std::vector<std::string> pages;
  // A form feed ends each page, so the split leaves an extra piece after the last one. Upper case
  // and the removal of blanks and line breaks let a name match even where the reader broke it up.
  for (const QString& page : QString::fromUtf8(p.readAllStandardOutput()).split('\f'))
    pages.push_back(page.toUpper().remove(' ').remove('\n').toStdString());
  return pages;
}

// The name a picture once showed: its file's stem without a tool look's letter or a
// variant's number.
std::string NameOf(const QString& folder, const QString& file) {
  // ToolBMP's TLPLAYF.BMP gives TLPLAY, the last letter being the look; TIMECTL2.BMP elsewhere
  // gives TIMECTL.
  QString stem = file.section('.', 0, 0).toUpper();
  // Stems of four characters or fewer keep their last letter.
  if (folder == QLatin1String("ToolBMP") && file.endsWith(QLatin1String(".BMP")) && stem.size() > 4) stem.chop(1);
  while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
  return stem.toStdString();
}

TEST(Pictures, NoPictureShowsItsName) {
  const fs::path scratch = fs::temp_directory_path() / ("zh_ocr_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::vector<QString> files;
  std::vector<std::string> names;
  // Control boxes: the same reading finds names where they are written.
  for (const char* name : {"TLEXITF", "LOGON2", "ENGINE"}) {
    // The box has the size of an enlarged button, 40 * 4 = 160, so the control text is read under
    // like conditions.
    QImage box(160, 160, QImage::Format_RGB32);
    box.fill(QColor(90, 150, 210));
    QPainter p(&box);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    p.setFont(font);
    p.drawText(box.rect(), Qt::AlignCenter, QString::fromLatin1(name));
    // The painter must be finished with the image before it is saved.
    p.end();
    files.push_back(QString::fromStdString((scratch / (std::string(name) + "_control.png")).string()));
    box.save(files.back());
    names.push_back(name);
  }
  // `files` and `names` run in parallel: entries below this index must be recognised, those from
  // it on must not.
  const size_t controls = files.size();
  QFile table(ZH_PICTURE_TABLE);
  ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&table);
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split('\t');
    // Comment lines and lines without exactly five columns, such as blank ones, are passed over.
    if (f.size() != 5 || f[0].startsWith('#')) continue;
    const int w = f[2].toInt(), h = f[3].toInt();
    // The dialog pictures as they are, the buttons enlarged four times.
    if (!(w >= 100 || (w == 40 && h == 40))) continue;
    QImage picture(QString::fromStdString(kBin) + '/' + f[0] + '/' + f[1]);
    ASSERT_FALSE(picture.isNull()) << f[1].toStdString();
    if (w == 40) picture = picture.scaled(160, 160);
    // The folder goes into the file name, so pictures of the same name from two folders do not
    // overwrite each other.
    const std::string flat = QString(f[0]).replace('/', '_').toStdString() + "_" + f[1].toStdString() + ".png";
    files.push_back(QString::fromStdString((scratch / flat).string()));
    picture.save(files.back());
    names.push_back(NameOf(f[0], f[1]));
  }
  const std::vector<std::string> pages = ReadText(files);
  // The scratch folder goes before the checks, because a failing ASSERT returns from the test at
  // once.
  fs::remove_all(scratch);
  // Page i belongs to file i. The extra piece after the last form feed is why more pages than
  // files are accepted.
  ASSERT_GE(pages.size(), files.size());
  for (size_t i = 0; i < controls; ++i) EXPECT_NE(pages[i].find(names[i]), std::string::npos) << pages[i];
  for (size_t i = controls; i < files.size(); ++i)
    EXPECT_EQ(pages[i].find(names[i]), std::string::npos) << files[i].toStdString() << ": " << pages[i];
  // The count includes the control boxes and guards against a table whose rows were nearly all
  // skipped.
  EXPECT_GT(files.size(), 120u);
}

// The pictures of the 21 touch-box buttons.
constexpr const char* kTouchButtons[] = {"TLPLAY", "TLBOARD", "TLCOACH", "TLDATAB", "TLEXIT", "TLGAME",  "TLHAND",
                                         "TLHELP", "TLHINT",  "TLLEVEL", "TLBOOK",  "TLNOW",  "TLMOVES", "TLNEW",
                                         "TLWATCH", "TLRATED", "TLSETUP", "TLSTOP", "TLMINIM", "TLSCALE", "TLTABLE"};

// One common format makes the pixel comparisons independent of each file's own colour table. A
// file that cannot be read gives a null image, with size 0 by 0.
QImage ToolLook(const std::string& button, char look) {
  return QImage(QString::fromStdString(kBin + "/ToolBMP/" + button + look + ".BMP")).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that differ, and the summed colour distance.
double DifferingShare(const QImage& a, const QImage& b) {
  // The loops follow the size of `a`, so `b` must be at least as large and `a` must not be empty.
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return static_cast<double>(differing) / (a.width() * a.height());
}
// Adds the differences of the three channels; one pixel changed from black to white counts 3 * 255
// = 765.
int64_t Distance(const QImage& a, const QImage& b) {
  int64_t sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum;
}

TEST(Pictures, TouchButtonsDifferAndTheirLooksStayTheirs) {
  std::vector<QImage> plain;
  for (const char* b : kTouchButtons) {
    plain.push_back(ToolLook(b, 'F'));
    // The size check also catches a missing file before the comparisons below use its pixels.
    ASSERT_EQ(plain.back().size(), QSize(40, 40)) << b;
  }
  const size_t n = plain.size();
  for (size_t i = 0; i < n; ++i) {
    // Starting at i + 1 takes each pair once. The limit of 0.10 means 160 of the 1600 pixels.
    for (size_t j = i + 1; j < n; ++j) {
      EXPECT_GE(DifferingShare(plain[i], plain[j]), 0.10) << kTouchButtons[i] << " " << kTouchButtons[j];
    }
  }
  for (size_t i = 0; i < n; ++i)
    for (char look : {'T', 'C'}) {
      const QImage image = ToolLook(kTouchButtons[i], look);
      // Two bounds hold for each other look: it is not identical to its own plain picture, and it
      // is closer to that than to the plain picture of another button.
      const int64_t own = Distance(image, plain[i]);
      EXPECT_GT(own, 0) << kTouchButtons[i] << look << " differs from its plain look";
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        EXPECT_LT(own, Distance(image, plain[j])) << kTouchButtons[i] << look << " nearer " << kTouchButtons[j];
      }
    }
}

TEST(Pictures, SamplingThePaletteAddsEverySthEntry) {
  test::RecordingServices rec;
  // The palette table is shared by the whole process, so it is emptied before the test and again
  // at its end.
  ResetPaletteTable();
  BitmapManager manager(65536, kBin);
  const int passed = manager.SamplePalette();
  // identify -verbose lists the colour map entries as "index: (r,g,b) ...".
  const std::string verbose = Identify({"-verbose", QString::fromStdString(kBin + "/ToolBMP/TLBOARDT.BMP")});
  std::vector<ColorRecord> map;
  const size_t start = verbose.find("Colormap:");
  ASSERT_NE(start, std::string::npos);
  std::istringstream lines(verbose.substr(start));
  std::string line;
  // Skips the rest of the heading line itself, so that the loop starts at the first entry.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    int index, r, g, b;
    // The first line that is not a colour entry ends the map.
    if (std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &index, &r, &g, &b) != 4) break;
    // Multiplying by 257 spreads 8 bits over 16: 0 stays 0 and 255 becomes 65535.
    map.push_back(ColorRecord::Rgb(static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257),
                                   static_cast<uint16_t>(b * 257)));
  }
  ASSERT_EQ(map.size(), 100u);
  ASSERT_EQ(passed, 20);
  ASSERT_EQ(PaletteColorCount(), 20);
  // 100 entries sampled down to 20 make a step of 5, so entry 19 must equal map entry 95.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PaletteColorAt(i), map[static_cast<size_t>(i * 5)]) << i;
  ResetPaletteTable();
}

// Records which call came for which cell and ignores the pictures.
struct Sink final : TouchBitmapSink {
  std::vector<std::string> calls;
  void AddCell(int cell, const QImage&, const QImage&, const QImage&) override {
    calls.push_back("add " + std::to_string(cell));
  }
  void ReplaceCell(int cell, const QImage&, const QImage&, const QImage&) override {
    calls.push_back("replace " + std::to_string(cell));
  }
};

// Serves as the manager's fallback source. The colour tells which id was asked for: blue for 1003,
// green for any other.
QImage Resource(int id) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(id == 1003 ? Qt::blue : Qt::green);
  return image;
}

// A program folder with copies of some pictures.
struct Folder {
  // The path depends on the process id alone, so two Folder objects must not be alive at once in
  // one process: the second would delete the first one's files.
  fs::path root = fs::temp_directory_path() / ("zh_pictures_" + std::to_string(::getpid()));
  Folder() {
    // Clears what an aborted run under the same process id may have left.
    fs::remove_all(root);
    fs::create_directories(root / "BMP256");
    fs::create_directories(root / "BMP16");
    fs::create_directories(root / "ToolBMP");
  }
  ~Folder() { fs::remove_all(root); }
  // Both names are relative, `from` to the output folder and `to` to this root. The target's
  // folder must exist and the target file must not, or copy_file throws.
  void Copy(const std::string& from, const std::string& to) { fs::copy_file(kBin + "/" + from, root / to); }
};

TEST(BitmapManager, PicksVariantsFallsBackAndCaches) {
  test::RecordingServices rec;
  Folder folder;
  folder.Copy("BMP256/TIMECTL.BMP", "BMP256/TIMECTL.BMP");
  folder.Copy("BMP256/TIMECTL2.BMP", "BMP256/TIMECTL2.BMP");
  folder.Copy("BMP256/timectlx.bmp", "BMP256/timectlx.bmp");
  folder.Copy("BMP256/ARRUP.BMP", "BMP256/arrup.bmp");  // names resolve case-blind
  folder.Copy("BMP16/ARRUP.BMP", "BMP16/ARRUP.BMP");
  for (const char* s : {"F", "T", "C"}) folder.Copy(std::string("ToolBMP/TLPLAY") + s + ".BMP", std::string("ToolBMP/TLPLAY") + s + ".BMP");
  folder.Copy("ToolBMP/TLNEWF.BMP", "ToolBMP/TLNEWF.BMP");  // a triple without T and C
  BitmapManager m(256, folder.root.string(), 0, Resource);
  EXPECT_EQ(m.BitmapFolder(), (folder.root / "BMP256").string());
  // 256 colours select BMP256, and one fewer selects BMP16.
  EXPECT_EQ(BitmapManager(255, folder.root.string(), 0, Resource).BitmapFolder(), (folder.root / "BMP16").string());

  // Variants: each of the three files is picked by some random draw; one index
  // twice gives the same picture.
  std::set<QRgb> seen;
  for (int draw = 0; draw < 30; ++draw) {
    // The request for 43 at the end of each round moves the manager off index 10, so the next
    // round may draw another variant, while the repeat within a round must not.
    const QImage first = m.GetBitmap(10, false);
    EXPECT_EQ(m.GetBitmap(10, false), first);
    // One pixel stands for the whole picture, which works because the three variants differ at (1,
    // 1).
    seen.insert(first.pixel(1, 1));
    m.GetBitmap(43, false);
  }
  EXPECT_EQ(seen.size(), 3u);

  EXPECT_EQ(m.GetBitmap(43, false).size(), QSize(24, 24));
  EXPECT_EQ(m.GetBitmap(0, false).pixel(0, 0), QColor(Qt::blue).rgb());    // missing: 1003
  EXPECT_EQ(m.GetBitmap(44, false).pixel(0, 0), QColor(Qt::green).rgb());  // missing: 262
  // No Clocks folder was copied, so the clock face comes from the fallback source too.
  EXPECT_EQ(m.GetClockFace(380).pixel(0, 0), QColor(Qt::green).rgb());
  EXPECT_EQ(m.CurrentIndex(), 47);

  Sink sink;
  // The fourth argument decides between adding the cell (0) and replacing it (1). The third call
  // reaches the sink not at all because its triple is incomplete, which leaves two recorded calls.
  m.LoadTouchBitmaps(sink, 3, 15, 0, false);
  m.LoadTouchBitmaps(sink, 3, 15, 1, false);
  m.LoadTouchBitmaps(sink, 4, 28, 0, false);  // TLNEW lacks T and C
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"add 3", "replace 3"}));
  EXPECT_EQ(m.CurrentIndex(), -1);
  EXPECT_EQ(m.CacheCount(), 0);
  // With the last argument true the three looks go into the cache and the sink gets nothing, so
  // its call count stays at 2.
  m.LoadTouchBitmaps(sink, 3, 15, 0, true);
  EXPECT_EQ(m.CacheCount(), 3);
  EXPECT_EQ(sink.calls.size(), 2u);
}

// A language folder beside the tool pictures holds the language's own copies; they win
// over the folder's (the case of the folder's name aside).
TEST(BitmapManager, ToolPicturesOfALanguageFolderWin) {
  test::RecordingServices rec;
  Folder folder;
  folder.Copy("ToolBMP/TLPLAYF.BMP", "ToolBMP/TLPLAYF.BMP");
  // Taken before the language folder exists, so this is the tool folder's own picture.
  const QImage own = BitmapManager(256, folder.root.string(), 1, Resource).GetToolBitmap(15, false);
  ASSERT_FALSE(own.isNull());
  fs::create_directories(folder.root / "ToolBMP/deutsch");
  // Another button's picture is stored under TLPLAY's name, so the result shows which of the two
  // files was read.
  folder.Copy("ToolBMP/TLNEWF.BMP", "ToolBMP/deutsch/TLPLAYF.BMP");
  const QImage german = QImage(QString::fromStdString(kBin + "/ToolBMP/TLNEWF.BMP"));
  for (int language : {1, 0}) {
    SCOPED_TRACE(language);
    // A new manager for each language keeps an earlier cached picture from answering.
    EXPECT_EQ(BitmapManager(256, folder.root.string(), language, Resource).GetToolBitmap(15, false), german);
  }
  // If both pictures were the same, the comparisons above would prove nothing.
  EXPECT_NE(own, german);
}

TEST(BitmapManager, VariantRingKeepsTheLastTenAndTheCacheStopsAtForty) {
  test::RecordingServices rec;
  Folder folder;
  // Numbers 0 to 11 give variants with one and two digits, two more than ten.
  for (int i = 0; i < 12; ++i) folder.Copy("BMP256/TIMECTL.BMP", "BMP256/TIMECTL" + std::to_string(i) + ".BMP");
  BitmapManager m(65536, folder.root.string(), 0, Resource);
  m.GetBitmap(10, true);
  // The request picks one of the twelve files and adds one cache entry, not one per variant.
  EXPECT_EQ(m.CacheCount(), 1);
  for (int size = 0; size < 50; ++size) {
    folder.Copy("BMP256/Clocks/B1_380.bmp", "BMP256/CL" + std::to_string(size) + ".bmp");
  }
  // A folder cannot be moved into itself, so BMP256 steps aside under another name, is created
  // anew and then takes the old one in as Clocks.
  fs::rename(folder.root / "BMP256", folder.root / "tmp");
  fs::create_directories(folder.root / "BMP256");
  fs::rename(folder.root / "tmp", folder.root / "BMP256" / "Clocks");
  // Fifty different faces are asked for, ten more than the cache takes.
  for (int size = 0; size < 50; ++size) m.GetClockFace(size);
  EXPECT_EQ(m.CacheCount(), 40);
}

TEST(MessageLog, LinesGoToTheWindowAndTheProtocolFile) {
  test::RecordingServices rec;
  rec.texts[3] = "Done";
  Folder folder;
  const std::string path = (folder.root / "protocol.txt").string();
  {
    MessageLog log(nullptr, path);
    log.AddLine("first");
    EXPECT_EQ(std::ifstream(path, std::ios::binary).rdbuf() ? true : false, true);
    std::stringstream bytes;
    // Binary mode keeps the carriage returns visible. The log still exists here, so the text must
    // already have left its buffers.
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(bytes.str(), "first\r\n");  // there once AddLine returns
    log.ReplaceLastLine(" and more");
    ASSERT_NE(log.Window(), nullptr);
    // Window and file differ on purpose: the window joins the new text to its last line, while the
    // file gets it as a line of its own.
    EXPECT_EQ(log.Window()->Lines().Line(0), "first and more");
    std::stringstream replaced;
    replaced << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(replaced.str(), "first\r\n and more\r\n");  // only the new text
    log.Finish();
    log.AddLine("again");
    std::stringstream after;
    after << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(after.str(), "again\r\n");  // a new file after Finish
    // The rows are the joined first line, one that finishing adds, and "again"; unlike the file,
    // the window keeps its earlier lines.
    EXPECT_EQ(log.Window()->Lines().rowCount(), 3);
    log.Window()->close();
    EXPECT_TRUE(log.ClosedByUser());
    EXPECT_EQ(log.Window(), nullptr);
    log.AddLine("new window");
    // After the user closed the window, the next line opens a new one that starts without the old
    // rows.
    EXPECT_EQ(log.Window()->Lines().rowCount(), 1);
    log.CloseAll();
  }
  // A folder where the file should be: the lines still show.
  fs::create_directories(folder.root / "blocked" / "protocol.txt");
  // A folder of that name cannot be opened as a file for writing, so the log has to go on without
  // its file.
  MessageLog blocked(nullptr, (folder.root / "blocked" / "protocol.txt").string());
  blocked.AddLine("shown");
  EXPECT_FALSE(blocked.File().IsOpen());
  EXPECT_EQ(blocked.Window()->Lines().Line(0), "shown");
}

// Quiet lines open no window: they wait for the window that a later line opens, go
// into an open window without raising it, and reach the file at once.
TEST(MessageLog, QuietLinesOpenNoWindowAndShowInTheNextOne) {
  test::RecordingServices rec;
  Folder folder;
  const std::string path = (folder.root / "protocol.txt").string();
  MessageLog log(nullptr, path);
  log.AddLineQuietly("no audio");
  EXPECT_EQ(log.Window(), nullptr);
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(bytes.str(), "no audio\r\n");
  log.AddLine("job");
  ASSERT_NE(log.Window(), nullptr);
  log.AddLineQuietly("later");
  QStringList lines;
  for (int row = 0; row < log.Window()->Lines().rowCount(); ++row) lines << log.Window()->Lines().Line(row);
  // The waiting line comes before the one that opened the window, so the order of the calls is
  // kept.
  EXPECT_EQ(lines, (QStringList{"no audio", "job", "later"}));
  // Cleared lines stay cleared in the next window too.
  log.CloseAll();
  // CloseAll came first, so this line has no window and waits; Clear must drop waiting lines as
  // well as shown ones.
  log.AddLineQuietly("dropped");
  log.Clear();
  log.AddLine("fresh");
  EXPECT_EQ(log.Window()->Lines().rowCount(), 1);
}

// The log's window comes up beside the window the user types in without taking its
// keys, and a new parent (the program gives it the database window once that exists)
// leaves an open window open in its place with its lines.
TEST(MessageLog, TheWindowStaysOpenUnderANewParentAndLeavesTheKeysWhereTheyAre) {
  test::RecordingServices rec;
  Folder folder;
  QWidget user;
  user.setGeometry(100, 100, 600, 400);
  auto* edit = new QLineEdit(&user);
  auto* inner = new QWidget(&user);
  user.show();
  user.activateWindow();
  edit->setFocus();
  // Activation happens asynchronously, and the focus checks below mean nothing until this window
  // is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&user));
  MessageLog log(nullptr, (folder.root / "protocol.txt").string());

  log.AddLine("early line");
  // A QPointer turns null if the window is deleted, so the comparison after SetParent shows
  // whether the same window survived.
  QPointer<MessageLogWindow> window = log.Window();
  ASSERT_NE(window, nullptr);
  // Lets a pending activation or focus change take place before the checks, which could otherwise
  // pass too early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &user);
  EXPECT_EQ(QApplication::focusWidget(), edit);

  window->move(30, 40);
  // QWidget::setParent by itself hides a widget and turns it into a child inside its parent. The
  // checks for visibility, window status and position below cover what such a plain change would
  // lose.
  log.SetParent(inner);
  QCoreApplication::processEvents();
  ASSERT_EQ(log.Window(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->parentWidget(), inner);
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  log.AddLine("later line");
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Lines().rowCount(), 2);
  EXPECT_EQ(QApplication::activeWindow(), &user);
  // The keys go to whatever has the focus now; their arrival in `edit` shows that the log window
  // did not take it.
  QTest::keyClicks(QApplication::focusWidget(), "ok");
  EXPECT_EQ(edit->text(), "ok");

  // Closed by the user, it comes back with the next line, again without the keys.
  window->CloseButton().click();
  QCoreApplication::processEvents();
  EXPECT_EQ(log.Window(), nullptr);
  // Closing a window can move the activation, so the user's window is made active again; the last
  // check then measures the new log window alone.
  user.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&user));
  log.AddLine("after closing");
  QCoreApplication::processEvents();
  ASSERT_NE(log.Window(), nullptr);
  EXPECT_TRUE(log.Window()->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &user);
  log.CloseAll();
}

TEST(DumpWindow, SitsBottomRightHiddenUntilItsFirstNumberedLine) {
  EXPECT_EQ(AddDumpText("lost"), nullptr);
  DumpWindow* w = CreateDumpWindow(nullptr, "Internal messages:", QSize(1024, 768));
  // From (724, 268) to the far corner of the 1024 by 768 screen there remain 300 by 500 pixels.
  EXPECT_EQ(w->geometry().topLeft(), QPoint(724, 268));
  EXPECT_TRUE(w->isHidden());
  EXPECT_EQ(AddDumpText("hello"), w);
  EXPECT_TRUE(w->isVisible());
  AddDumpText("again");
  EXPECT_EQ(w->Lines().Line(0), "1:hello");
  EXPECT_EQ(w->Lines().Line(1), "2:again");
  // A long line widens the window to the left: it stays on the screen.
  AddDumpText("UNLIKELY RESULT: 1234 " + std::string(120, 'x'));
  EXPECT_GT(w->width(), DumpWindow::kWidth);
  // QRect::right() is x + width - 1, so the last column allowed is 1023.
  EXPECT_LT(w->geometry().right(), 1024);
  // A line too wide for the screen stops the growth at the full width, with the left edge at 0.
  AddDumpText(std::string(400, 'x'));
  EXPECT_EQ(w->geometry().x(), 0);
  EXPECT_EQ(w->width(), 1024);
  // `w` must not be used after this call.
  DeleteDumpWindow();
  EXPECT_EQ(AddDumpText("gone"), nullptr);
}

TEST(PieceSets, SetsBySizeSharedAndInkInsideTheMask) {
  ResourceBundle bundle;  // the piece maps
  ASSERT_TRUE(bundle.Load(ZH_DATA_DIR));
  PieceSetCache cache;
  const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 72};
  // The style is an index into the sizes: style 4 has squares of 40 pixels.
  for (int style = 0; style < 8; ++style) EXPECT_EQ(cache.GetSet(style)->GetSquareSize(), sizes[style]);
  SharedPieceSet set = cache.GetSet(4);
  // Equality here means the same shared object, not merely a set that looks alike.
  EXPECT_EQ(cache.GetSet(4), set);
  EXPECT_EQ(cache.GetDisplaySet(12), set);
  for (int type = 1; type <= 6; ++type)
    for (int colour = 0; colour < 2; ++colour)
      for (int sq = 0; sq < 2; ++sq) {
        const QImage& piece = set->GetPieceBitmap(type, colour, sq);
        const QImage& square = set->GetSquareBitmap(sq);
        const QImage& mask = set->GetPieceMask(type);
        int ink = 0;
        for (int y = 0; y < piece.height(); ++y)
          for (int x = 0; x < piece.width(); ++x)
            if (piece.pixel(x, y) != square.pixel(x, y)) {
              ++ink;
              // A pixel that differs from the bare square belongs to the piece and must lie where
              // the mask is not black.
              EXPECT_NE(qRed(mask.pixel(x, y)), 0) << type << " at " << x << "," << y;
            }
        // A lower bound on ink, since a blank piece would pass the mask check without testing a
        // pixel.
        EXPECT_GT(ink, 20) << type;
      }
  // A set replaced in the cache lives on while borrowed.
  BoardColors colours(1);
  SharedPieceSet coloured = cache.GetColoredSet(3, colours);
  EXPECT_EQ(cache.GetColoredSet(3, colours), coloured);
  // Other colours for the same style give a new set. `coloured` still holds the former one, whose
  // size of 32 belongs to style 3.
  SharedPieceSet other = cache.GetColoredSet(3, BoardColors(2));
  EXPECT_NE(other, coloured);
  EXPECT_EQ(coloured->GetSquareSize(), 32);
}

}  // namespace
}  // namespace zh
