// The technical messages' file of two starts of the program over one folder: the
// second neither empties the first's file nor writes over its lines, and each line
// of either stays whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/protocol_file.h"
#include "app/temp_folder.h"

namespace zh {
namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProtocolFile, ASecondStartAddsItsLinesAfterTheFirstsLines) {
  test::TempFolder folder;
  const std::string path = folder / ProtocolFile::kFileName;
  folder.Write(ProtocolFile::kFileName, "lines of an earlier run\r\n");
  ProtocolFile first(path), second(path);
  ASSERT_TRUE(first.Open());
  // The program that holds the file empties it at its start.
  EXPECT_EQ(Text(path), "");
  ASSERT_TRUE(first.WriteLine("first: a longer line of the first start"));
  ASSERT_TRUE(second.Open());
  ASSERT_TRUE(second.WriteLine("second: in use"));
  ASSERT_TRUE(first.WriteLine("first: again"));
  EXPECT_EQ(Text(path), "first: a longer line of the first start\r\nsecond: in use\r\nfirst: again\r\n");
  // Once the first has ended, the next start empties the file again.
  first.Close();
  second.Close();
  ASSERT_TRUE(first.Open());
  EXPECT_EQ(Text(path), "");
}

}  // namespace
}  // namespace zh
