/*
 * Exercises the file wrapper against real files: opening modes, exact, partial and buffered
 * transfers, and which failures are reported. Each test works in its own temporary folder, while a
 * hook collects the fatal messages so that both their text and their absence can be checked. A
 * failed open is silent, whereas a failed transfer or a short buffered read leaves a message and
 * returns to the caller.
 */
#include "base/cFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace {

std::vector<std::string> g_messages;
void RecordMessage(const char* /*caption*/, const char* text) { g_messages.emplace_back(text); }

class cFileTest : public testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    platform::SetFatalMessageHook(RecordMessage);
    // The test name keeps tests of one run apart. The seed can repeat between runs, so a folder
    // left behind is removed before a new one is created.
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_cfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Runs after a failed ASSERT too, so neither the hook nor the folder outlives its test.
  void TearDown() override {
    platform::SetFatalMessageHook(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // Binary mode keeps newlines from being translated. The temporary stream closes at the end of
  // the statement, so the file is complete when a test opens it.
  void WriteFile(const char* name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
};

TEST_F(cFileTest, WritesAndReadsBackAWholeFile) {
  const std::string path = PathOf("data.bin");
  cFile out;
  EXPECT_STREQ(out.GetName().CStr(), "/*Noname*/");
  ASSERT_TRUE(out.Open(path.c_str(), cFile::kWrite, cFile::kCreateAlways));
  EXPECT_STREQ(out.GetName().CStr(), path.c_str());
  // The length decides, not the first zero byte: 5 + 1 + 5 = 11 bytes are written.
  EXPECT_EQ(out.Write("hello\0world", 11), 11);
  EXPECT_EQ(out.Write("x", 0), 0);
  out.Close();
  EXPECT_STREQ(out.GetName().CStr(), "/*Noname*/");
  out.Close();  // closing a closed file changes nothing
  EXPECT_FALSE(out.IsOpen());

  EXPECT_TRUE(cFile::Exists(path.c_str()));
  EXPECT_FALSE(cFile::Exists(PathOf("absent").c_str()));
  EXPECT_FALSE(cFile::Exists(dir_.string().c_str())) << "a folder is not a file";

  cFile in;
  ASSERT_TRUE(in.Open(path.c_str(), cFile::kRead, cFile::kOpenExisting));
  EXPECT_EQ(in.GetSize(), 11);
  char buffer[16] = {};
  EXPECT_TRUE(in.ReadExact(buffer, 0));
  EXPECT_EQ(in.Read(buffer, 0), 0);
  EXPECT_TRUE(in.ReadExact(buffer, 5));
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // Five of the 11 bytes are gone, so a request for 16 returns the remaining 6. Reaching the end
  // is not an error for Read or ReadExact, which is why no message is expected below.
  EXPECT_EQ(in.Read(buffer, 16), 6);
  EXPECT_FALSE(in.ReadExact(buffer, 1)) << "at the end";
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(cFileTest, OpenFailuresAreSilent) {
  cFile f;
  EXPECT_FALSE(f.Open(PathOf("absent").c_str(), cFile::kRead, cFile::kOpenExisting));
  WriteFile("there", "x");
  // kCreateNew refuses a file that already exists, where kCreateAlways would replace it.
  EXPECT_FALSE(f.Open(PathOf("there").c_str(), cFile::kWrite, cFile::kCreateNew));
  EXPECT_FALSE(f.Open(dir_.string().c_str(), cFile::kRead, cFile::kOpenExisting));
  EXPECT_STREQ(f.GetName().CStr(), "/*Noname*/");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(cFileTest, ReadAndWriteFailuresShowTheFatalMessageAndCarryOn) {
  WriteFile("four", "abcd");
  cFile writeOnly;
  // Opening an existing file for writing must not cut it short: the last check of this test still
  // reads all four bytes.
  ASSERT_TRUE(writeOnly.Open(PathOf("four").c_str(), cFile::kWrite, cFile::kOpenExisting));
  char buffer[8];
  EXPECT_EQ(writeOnly.Read(buffer, 4), 0);
  EXPECT_FALSE(writeOnly.ReadExact(buffer, 4));
  writeOnly.Close();

  cFile readOnly;
  ASSERT_TRUE(readOnly.Open(PathOf("four").c_str(), cFile::kRead, cFile::kOpenExisting));
  EXPECT_EQ(readOnly.Write("zz", 2), 0);
  // One message per failed call, in order: Read, ReadExact, then Write.
  EXPECT_EQ(g_messages, (std::vector<std::string>{"ReadFile failed!", "ReadFile failed!", "WriteFile failed!"}));

  // The file is untouched and still readable through the same object.
  EXPECT_TRUE(readOnly.ReadExact(buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(cFileTest, ShortBufferedReadShowsReadFailedAndKeepsWhatArrived) {
  WriteFile("four", "abcd");
  cFile f;
  ASSERT_TRUE(f.Open(PathOf("four").c_str(), cFile::kRead, cFile::kOpenExisting));
  char buffer[10] = {};
  // Unlike Read, a buffered read treats too few bytes as a failure and reports it, but still
  // returns the 4 it got. It also works without a prior SetReadBuffer.
  EXPECT_EQ(f.ReadBuffered(buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(g_messages, (std::vector<std::string>{"Read failed!"}));
}

TEST_F(cFileTest, BufferedReadsServeRequestsAcrossRefills) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>('A' + i % 26);
  WriteFile("hundred", bytes);
  cFile f;
  ASSERT_TRUE(f.Open(PathOf("hundred").c_str(), cFile::kRead, cFile::kOpenExisting));
  ASSERT_TRUE(f.SetReadBuffer(8));
  std::string got;
  // With a buffer of 8, the 3 and 5 end together on its edge, the 1 leaves part of a fill behind,
  // and 20 and 40 are larger than the whole buffer.
  for (int n : {3, 5, 8, 1, 20, 40}) {  // 77 bytes, some longer than two refills
    char chunk[64];
    ASSERT_EQ(f.ReadBuffered(chunk, n), n);
    got.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, bytes.substr(0, 77));
  char rest[64];
  // 100 - 77 leaves 23 bytes, so a request for 30 comes up short and produces the single message.
  EXPECT_EQ(f.ReadBuffered(rest, 30), 23);
  EXPECT_EQ(std::string(rest, 23), bytes.substr(77));
  EXPECT_EQ(g_messages, (std::vector<std::string>{"Read failed!"}));
  f.Close();
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(cFileTest, ReadOnlyFilesAreReportedAsSuch) {
  WriteFile("ro", "x");
  WriteFile("rw", "x");
  // Replaces the whole permission set, which takes away every write bit.
  std::filesystem::permissions(PathOf("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_TRUE(cFile::IsReadOnly(PathOf("ro").c_str()));
  EXPECT_FALSE(cFile::IsReadOnly(PathOf("rw").c_str()));
  EXPECT_FALSE(cFile::IsReadOnly(PathOf("absent").c_str()));
}

}  // namespace
