/*
 * Checks reading a message file whole, with its size bound and the error text for each failure,
 * and reading a scrambled script back to its plain bytes.
 */
#include "shell/message_reader.h"

#include <gtest/gtest.h>

#include "app/temp_folder.h"

namespace zh {
namespace {

TEST(ReadMessageFileText, SizeBoundAndMissingFiles) {
  test::TempFolder t;
  struct Case {
    size_t size;
    FileText::Status status;
  };
  // The bound is inclusive: a file of exactly that size is read, and one byte more is refused.
  const Case cases[] = {
      {0, FileText::Status::Ok},
      {65520, FileText::Status::Ok},  // refused by the old 64 KB bound
      {kMaxMessageFileBytes, FileText::Status::Ok},
      {kMaxMessageFileBytes + 1, FileText::Status::TooLarge},
  };
  for (const Case& c : cases) {
    std::string path = t.Write("f" + std::to_string(c.size), std::string(c.size, 'a'));
    FileText r = ReadMessageFileText(path, false);
    EXPECT_EQ(r.status, c.status) << c.size;
    if (r.ok()) {
      EXPECT_EQ(r.bytes.size(), c.size);
    }
  }
  // The file written by the last case of the loop, still in the folder.
  std::string big = t / ("f" + std::to_string(kMaxMessageFileBytes + 1));
  EXPECT_EQ(ReadErrorText(ReadMessageFileText(big, false), big), "Fatal: " + big + " is too large");
  std::string none = t / "none.fms";
  FileText missing = ReadMessageFileText(none, false);
  EXPECT_EQ(missing.status, FileText::Status::NotFound);
  EXPECT_EQ(ReadErrorText(missing, none), "Fatal: " + none + " not found");
}

TEST(ReadMessageFileText, ScrambledScriptWithNulReadsBackWhole) {
  // A plain byte equal to its key byte scrambles to NUL; the key cycles over the
  // whole file, also past 32,760 bytes.
  std::string plain(40000, 'x');
  plain.replace(0, 6, "Copper");
  // The key byte is chosen by the offset in the whole file, so a reader that restarted the key for
  // each block would fail here.
  plain[32760] = kScriptKey[32760 % kScriptKey.size()];
  std::string scrambled = plain;
  // Descrambling is its own inverse, so applying it to plain text produces the scrambled file.
  Descramble(scrambled);
  ASSERT_EQ(scrambled[0], '\0');
  ASSERT_EQ(scrambled[32760], '\0');
  test::TempFolder t;
  std::string path = t.Write("talk.cht", scrambled);
  FileText r = ReadMessageFileText(path, true);
  ASSERT_TRUE(r.ok());
  // Comparing all 40000 bytes shows that a NUL, even as the first byte, does not end the text.
  EXPECT_EQ(r.bytes, plain);
  EXPECT_EQ(ReadMessageFileText(path, false).bytes, scrambled);
}

}  // namespace
}  // namespace zh
