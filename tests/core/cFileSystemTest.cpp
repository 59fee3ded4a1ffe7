/*
 * Runs the file system against a real temporary folder: names resolve to one of three roots,
 * content is read and written through an open file, and Close or Flush puts changes on disk. The
 * tests open a file, use it and hand it back to Close, after which the pointer is stale. Files are
 * prepared and checked directly with Put and Slurp, so a mistake in the file system cannot hide
 * itself. The working folder, XDG_DATA_HOME, the fatal message hook and the fixed clock belong to
 * the whole process and must be put back.
 */
#include "core/cFileSystem.h"

#include <random>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "tests/core/ConsoleCapture.h"

namespace fs = std::filesystem;

namespace {

// The hook lambda captures nothing, so it stores the messages in this shared list, which SetUp
// empties for each test.
std::vector<std::string>& FatalMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// Reads in binary, so CR LF pairs are compared byte for byte. A missing file also gives an empty
// text; where that matters, the test asks fs::exists.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before the file system opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A working folder with Data/ and User/, and the per-user folder pointed at a folder of its own.
class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // Parallel test processes each get their own folder.
    std::random_device entropy;
    root = fs::temp_directory_path() /
           ("qv-fs-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
    fs::remove_all(root);
    work = root / "work";
    userData = root / "xdg";
    fs::create_directories(work / "Data");
    fs::create_directories(work / "User");
    fs::create_directories(userData / "Corvane" / "Brindlewick");
    oldCwd = fs::current_path();
    // The Data and User roots are relative paths, so they follow the current folder.
    fs::current_path(work);
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    hadXdg = oldXdg != nullptr;
    // Copied before setenv below, which may invalidate the pointer that getenv returned. The flag
    // is kept apart because an unset variable and an empty one are restored differently.
    if (hadXdg) savedXdg = oldXdg;
    // Set before the file system is created, so that "@" names resolve below this test's folder
    // and not the user's real one.
    setenv("XDG_DATA_HOME", userData.c_str(), 1);
    FatalMessages().clear();
    platform::SetFatalMessageHook([](const char*, const char* text) { FatalMessages().emplace_back(text); });
    files = new cFileSystem;
    files->Init();
  }
  void TearDown() override {
    // Deleted first, while the hook, the variable and the working folder are still the test's own.
    delete files;
    platform::SetFatalMessageHook(nullptr);
    if (hadXdg) {
      setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    // The process has to leave the folder before it is removed.
    fs::current_path(oldCwd);
    std::error_code ignored;
    // One test takes the write permission from this file; in the others it does not exist, so the
    // error is ignored.
    fs::permissions(work / "Data" / "locked.zsc", fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }

  // Opens, writes the bytes (nothing when empty) and closes; answers Close's result.
  bool WriteFile(const char* name, const std::string& bytes, bool freeFirst = false) {
    cFS_File* file = files->Open(name);
    // Dropping the content first makes the bytes replace the whole file; otherwise they overwrite
    // its start and the rest stays.
    if (freeFirst) file->FreeData();
    if (!bytes.empty()) file->Write(static_cast<int32_t>(bytes.size()), bytes.data());
    return files->Close(file);
  }

  ConsoleCapture capture;
  fs::path root, work, userData, oldCwd;
  bool hadXdg = false;
  std::string savedXdg;
  cFileSystem* files = nullptr;
};

TEST_F(FileSystemTest, AMissingDataFileIsReportedOncePerPathOnlyWhenAsked) {
  const char* line = "FileSystem[FILESYSTEM]: Warning: Data file 'Data/Textures/a.ztx' not found.";
  auto count = [](const std::string& text) {
    return std::count(ConsoleCapture::Lines().begin(), ConsoleCapture::Lines().end(), text);
  };
  // Null stands for a variable that is not set. Unset, "0" and empty must all keep the report
  // quiet.
  for (const char* value : {static_cast<const char*>(nullptr), "0", ""}) {
    if (value) {
      setenv("QUILLAVEN_LOG_MISSING", value, 1);
    } else {
      unsetenv("QUILLAVEN_LOG_MISSING");
    }
    files->ReportMissing("Data/Textures/a.ztx");
  }
  EXPECT_EQ(count(line), 0);
  setenv("QUILLAVEN_LOG_MISSING", "1", 1);
  files->ReportMissing("Data/Textures/a.ztx");
  files->ReportMissing("Data/Audio/b.ogg");
  files->ReportMissing("Data/Textures/a.ztx");
  unsetenv("QUILLAVEN_LOG_MISSING");
  // Exactly one line, although the path was reported twice while the variable was "1". The three
  // quiet calls before must not have used up its one report.
  EXPECT_EQ(count(line), 1);
  EXPECT_EQ(count("FileSystem[FILESYSTEM]: Warning: Data file 'Data/Audio/b.ogg' not found."), 1);
}

TEST_F(FileSystemTest, TheFirstCharacterPicksTheRoot) {
  struct Case {
    const char* name;
    std::string fullPath;
    fs::path onDisk;
  };
  // "@" picks the per-user folder, "#" picks User and a name without either goes to Data. The last
  // row shows that backslashes stay in the full path's text but act as folder separators on disk.
  const Case cases[] = {
      {"@x.zsc", userData.string() + "/x.zsc", userData / "x.zsc"},
      {"#x.zsc", "User/x.zsc", work / "User" / "x.zsc"},
      {"x.zsc", "Data/x.zsc", work / "Data" / "x.zsc"},
      {"@Corvane\\Brindlewick\\config.zsc", userData.string() + "/Corvane\\Brindlewick\\config.zsc",
       userData / "Corvane" / "Brindlewick" / "config.zsc"},
  };
  for (const Case& c : cases) {
    cFS_File* file = files->Open(c.name);
    EXPECT_EQ(std::string(file->GetFullPath().CStr()), c.fullPath) << c.name;
    EXPECT_FALSE(file->Exists()) << c.name;
    EXPECT_TRUE(file->IsWritable()) << c.name;
    EXPECT_TRUE(file->WriteLine("sp Width 960"));
    EXPECT_TRUE(files->Close(file));
    // WriteLine ends the line with CR LF whatever the platform.
    EXPECT_EQ(Slurp(c.onDisk), "sp Width 960\r\n") << c.name;
  }
  cFS_File* empty = files->Open("");
  EXPECT_EQ(std::string(empty->GetFullPath().CStr()), "Data/");
  files->Close(empty);
}

TEST_F(FileSystemTest, NamesLeavingTheirRootAreRefusedAndLogged) {
  // From work/User, "#../../outside.zsc" would land exactly on this file, so its content at the
  // end shows that no refused write got through.
  Put(root / "outside.zsc", "secret");
  const char* names[] = {"../outside.zsc", "#../../outside.zsc", "@..\\outside.zsc",
                         "Scripts/../../../outside.zsc", "/etc/passwd", "C:\\outside.zsc"};
  for (const char* name : names) {
    ConsoleCapture::Lines().clear();
    // A refused name still gives a file object, so callers test IsRefused and not for null. Reads
    // and writes on it fail.
    cFS_File* file = files->Open(name);
    EXPECT_TRUE(file->IsRefused()) << name;
    EXPECT_FALSE(file->Exists()) << name;
    EXPECT_FALSE(file->IsWritable()) << name;
    EXPECT_FALSE(file->Write(3, "bad")) << name;
    EXPECT_TRUE(file->ReadLine().IsEmpty()) << name;
    // There is nothing to write back, so closing a refused file counts as success.
    EXPECT_TRUE(files->Close(file)) << name;
    EXPECT_TRUE(ConsoleCapture::Saw(std::string("FileSystem[FILESYSTEM]: Warning: Cannot open file '") +
                                    name + "'"))
        << name;
  }
  EXPECT_EQ(Slurp(root / "outside.zsc"), "secret");
}

TEST_F(FileSystemTest, WritesLandAtThePositionAndCloseWritesBackOnlyChanges) {
  // Absent and never written: nothing is created.
  EXPECT_TRUE(WriteFile("nothing.zsc", ""));
  EXPECT_FALSE(fs::exists(work / "Data" / "nothing.zsc"));
  // Absent, one byte: a one-byte file.
  EXPECT_TRUE(WriteFile("one.bin", "z"));
  EXPECT_EQ(Slurp(work / "Data" / "one.bin"), "z");
  // Present: the write overwrites from the start and keeps the rest.
  Put(work / "Data" / "ten.bin", "0123456789");
  EXPECT_TRUE(WriteFile("ten.bin", "abc"));
  EXPECT_EQ(Slurp(work / "Data" / "ten.bin"), "abc3456789");
  // After FreeData the content is replaced whole.
  EXPECT_TRUE(WriteFile("ten.bin", "xyz", true));
  EXPECT_EQ(Slurp(work / "Data" / "ten.bin"), "xyz");
}

TEST_F(FileSystemTest, AWriteAfterReadingPastTheEndFillsTheGapWithZeros) {
  Put(work / "Data" / "short.bin", "abcd");
  cFS_File* file = files->Open("short.bin");
  char buffer[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  // A short read copies what there is, leaves the rest of the buffer alone and answers false.
  EXPECT_FALSE(file->Read(buffer, 8));  // only four bytes were there
  EXPECT_EQ(std::string(buffer, 8), "abcd----");
  // The position moves by the eight bytes asked for, not by the four that were read.
  EXPECT_EQ(file->GetPosition(), 8);
  EXPECT_FALSE(file->Read(buffer, 1));
  EXPECT_TRUE(file->Write(2, "xy"));
  // The failed one-byte read moved the position on to 9, so two bytes written there make 11. Bytes
  // 4 to 8 were never written and become five zeros.
  EXPECT_EQ(file->GetSize(), 11);
  EXPECT_TRUE(files->Close(file));
  EXPECT_EQ(Slurp(work / "Data" / "short.bin"), std::string("abcd\0\0\0\0\0xy", 11));
}

TEST_F(FileSystemTest, IntegerReadsReportAShortTail) {
  Put(work / "Data" / "ints.bin", std::string("\x01\x02\x03\x04\xAA\xBB", 6));
  cFS_File* file = files->Open("ints.bin");
  int32_t value = 0;
  EXPECT_TRUE(file->ReadInt(value));
  EXPECT_EQ(value, 0x04030201);
  value = 0x11223344;
  EXPECT_FALSE(file->ReadInt(value));  // two bytes left: the low half only
  // Integers are stored with the low byte first: AA and BB replace the two low bytes of
  // 0x11223344, and the high half keeps its old value.
  EXPECT_EQ(static_cast<uint32_t>(value), 0x1122BBAAu);
  EXPECT_EQ(file->GetPosition(), 8);
  EXPECT_TRUE(file->IsEndOfFile());
  EXPECT_FALSE(file->ReadInt(value));
  EXPECT_EQ(static_cast<uint32_t>(value), 0x1122BBAAu);

  int32_t back = 0;
  // ReadAt takes its own offset, so it works although the position is already past the end. The
  // target starts at 0, which leaves the high half clear.
  EXPECT_TRUE(file->ReadAt(4, &back, 2));
  EXPECT_EQ(back, 0xBBAA);
  files->Close(file);

  cFS_File* absent = files->Open("absent.bin");
  EXPECT_FALSE(absent->ReadInt(value));
  EXPECT_FALSE(absent->Read(&back, 1));
  files->Close(absent);
}

TEST_F(FileSystemTest, LinesEndAtCrLfOnly) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A lone LF or CR is part of the line. The last row gives its length of 5, so that the NUL
  // inside does not cut the string short.
  const Case cases[] = {
      {"a\nb\r\n", {"a\nb"}},
      {"one\r\ntwo", {"one", "two"}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"tail\r", {"tail\r"}},
      {std::string("n\0l\r\n", 5), {"n"}},  // the text ends at an embedded NUL
  };
  int serial = 0;
  for (const Case& c : cases) {
    const std::string name = "lines" + std::to_string(serial++) + ".zsc";
    Put(work / "Data" / name, c.bytes);
    cFS_File* file = files->Open(name.c_str());
    ASSERT_TRUE(file->Exists());
    for (const std::string& expected : c.lines) {
      // Asked before each line, so the number of lines is checked too: "\r\n\r\nx" must give two
      // empty lines before the "x".
      EXPECT_FALSE(file->IsEndOfFile()) << name;
      EXPECT_EQ(std::string(file->ReadLine().CStr()), expected) << name;
    }
    // A CR LF at the very end must not start one more empty line.
    EXPECT_TRUE(file->IsEndOfFile()) << name;
    EXPECT_TRUE(file->ReadLine().IsEmpty()) << name;
    files->Close(file);
  }
  cFS_File* absent = files->Open("absent.zsc");
  EXPECT_TRUE(absent->IsEndOfFile());
  EXPECT_TRUE(absent->ReadLine().IsEmpty());
  files->Close(absent);
}

TEST_F(FileSystemTest, AFileWrittenOnceStaysWhole) {
  // Many small writes (the way saves are written) come out whole and in order.
  cFS_File* file = files->Open("#profile1.zsc");
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "sp Score_" + std::to_string(i) + " " + std::to_string(i * 7);
    ASSERT_TRUE(file->WriteLine(line.c_str()));
    expected += line + "\r\n";
  }
  EXPECT_TRUE(file->Flush());
  EXPECT_TRUE(file->Flush());  // nothing changed since: nothing to do
  EXPECT_TRUE(files->Close(file));
  EXPECT_EQ(Slurp(work / "User" / "profile1.zsc"), expected);

  cFS_File* again = files->Open("#profile1.zsc");
  EXPECT_TRUE(again->Exists());
  EXPECT_EQ(again->GetSize(), static_cast<int32_t>(expected.size()));
  cFS_File* copy = files->Open("#copy.zsc");
  EXPECT_TRUE(copy->WriteFrom(again));
  // The source is closed before the copy is written back, so the copy must hold bytes of its own.
  files->Close(again);
  EXPECT_TRUE(files->Close(copy));
  EXPECT_EQ(Slurp(work / "User" / "copy.zsc"), expected);
}

TEST_F(FileSystemTest, AFailedWriteBackKeepsTheOldFileAndReportsFailure) {
  // The replacement goes through a temporary file beside the target, whose name is longer than
  // the target's: a target name near the limit leaves no room for it, which even root cannot
  // get around. The old file must survive whole.
  const std::string longName(250, 'w');
  Put(work / "Data" / longName, "old content");
  cFS_File* file = files->Open(longName.c_str());
  ASSERT_TRUE(file->Exists());
  // The whole content would be replaced, so even a partly done write would show in the old file.
  file->FreeData();
  ASSERT_TRUE(file->WriteLine("new content"));
  ConsoleCapture::Lines().clear();
  EXPECT_FALSE(files->Close(file));
  EXPECT_EQ(Slurp(work / "Data" / longName), "old content");
  EXPECT_TRUE(ConsoleCapture::Saw("Error: Cannot write file 'Data/" + longName + "'"));
  // The failure is reported through the fatal message hook exactly once, besides the line in the
  // log.
  EXPECT_EQ(FatalMessages(), std::vector<std::string>{"Write failed!"});

  // A folder that is really a file: nothing can be created below it.
  Put(work / "Data" / "plain", "not a folder");
  cFS_File* below = files->Open("plain/x.zsc");
  EXPECT_TRUE(below->WriteLine("x"));
  EXPECT_FALSE(below->Flush());
  EXPECT_TRUE(files->Close(below));  // the failure was reported once; nothing is left to write
  EXPECT_EQ(Slurp(work / "Data" / "plain"), "not a folder");
}

TEST_F(FileSystemTest, AReadOnlyFileRefusesWritesAndStaysUnchanged) {
  // Root may write any file, so read-only means what the platform's test says: no write
  // permission bits on the file.
  const fs::path locked = work / "Data" / "locked.zsc";
  Put(locked, "keep");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  cFS_File* file = files->Open("locked.zsc");
  EXPECT_TRUE(file->Exists());
  EXPECT_FALSE(file->IsWritable());
  EXPECT_FALSE(file->Write(4, "gone"));
  EXPECT_FALSE(file->WriteLine("gone"));
  // A refused write must not mark the file as changed, or Close would try to write it back.
  EXPECT_FALSE(file->IsModified());
  // The refused writes have not moved the position either: reading still starts at the first byte.
  EXPECT_EQ(std::string(file->ReadLine().CStr()), "keep");
  EXPECT_TRUE(files->Close(file));
  EXPECT_EQ(Slurp(locked), "keep");
}

TEST_F(FileSystemTest, ClosingTwiceOrAForeignFileDoesNothing) {
  cFS_File* file = files->Open("twice.zsc");
  file->WriteLine("once");
  EXPECT_EQ(files->GetOpenFileCount(), 1);
  EXPECT_TRUE(files->Close(file));
  EXPECT_EQ(files->GetOpenFileCount(), 0);
  EXPECT_TRUE(files->Close(file));  // the pointer is stale: it must not be touched again
  cFS_File foreign;
  // This file lives on the stack and was not opened here, so Close must neither write nor free it.
  EXPECT_TRUE(files->Close(&foreign));
  EXPECT_EQ(Slurp(work / "Data" / "twice.zsc"), "once\r\n");
}

// What is in the folder, by name.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // The order of a directory walk is not specified. Sorted, "-2.zsc" comes before ".zsc", which
  // explains the order of the expected lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Watches the file as a checked script does, and finds it damaged or whole.
void Check(cFileSystem* files, const char* name, bool damaged) {
  cFS_File* file = files->Open(name);
  // The verdict falls between WatchFile and EndWatch. If the watch ends without one, the file is
  // forgotten and its next write keeps no copy.
  files->WatchFile(file);
  if (damaged) files->MarkDamaged(file);
  files->EndWatch(file);
  files->Close(file);
}

TEST_F(FileSystemTest, ADamagedFileGoesAsideUnderAFreeNameBeforeItIsNextWritten) {
  // The copy's name carries the time, so the clock is fixed: 2024-05-06 07:08:09 becomes
  // 20240506-070809. The clock is shared by the process and must be released at the end.
  platform::FixUtcTime({2024, 5, 6, 7, 8, 9, 0, 1});
  const fs::path data = work / "Data";
  Put(data / "prof.zsc", "sp \"A\" 1\r\nsp \"B\" 2");
  // The plain name and the one with "-2" are both taken, so the copy has to move on to "-3" and
  // leave these two as they are.
  Put(data / "prof.damaged-20240506-070809.zsc", "an earlier copy");
  Put(data / "prof.damaged-20240506-070809-2.zsc", "another");
  Check(files, "prof.zsc", true);
  // Found damaged, nothing is touched until the file is written.
  EXPECT_EQ(NamesIn(data), (std::vector<std::string>{"prof.damaged-20240506-070809-2.zsc",
                                                     "prof.damaged-20240506-070809.zsc", "prof.zsc"}));
  EXPECT_TRUE(WriteFile("prof.zsc", "new\r\n", true));
  // The old bytes survive although FreeData dropped them from the open file before the write.
  EXPECT_EQ(Slurp(data / "prof.damaged-20240506-070809-3.zsc"), "sp \"A\" 1\r\nsp \"B\" 2");
  EXPECT_EQ(Slurp(data / "prof.damaged-20240506-070809.zsc"), "an earlier copy");
  EXPECT_EQ(Slurp(data / "prof.damaged-20240506-070809-2.zsc"), "another");
  EXPECT_EQ(Slurp(data / "prof.zsc"), "new\r\n");
  EXPECT_TRUE(ConsoleCapture::Saw("Kept the damaged file 'Data/prof.zsc' as 'prof.damaged-20240506-070809-3.zsc'."));
  // Once: the next write of the now whole file keeps nothing.
  EXPECT_TRUE(WriteFile("prof.zsc", "newer\r\n", true));
  // Still four: the two earlier copies, the one just made and prof.zsc itself.
  EXPECT_EQ(NamesIn(data).size(), 4u);

  // A whole file is forgotten once its check ends.
  Check(files, "prof.zsc", false);
  EXPECT_TRUE(WriteFile("prof.zsc", "newest\r\n", true));
  EXPECT_EQ(NamesIn(data).size(), 4u);
  platform::UnfixUtcTime();
}

TEST_F(FileSystemTest, AFileRewrittenWhileItRunsGoesAsideAtOnceWhenFoundDamagedLater) {
  platform::FixUtcTime({2024, 5, 6, 7, 8, 9, 0, 1});
  Put(work / "Data" / "config.zsc", "LastProfile p\r\nbogus\r\n");
  cFS_File* running = files->Open("config.zsc");
  files->WatchFile(running);
  // Its own "LastProfile" line writes it anew before the bad line is reached.
  EXPECT_TRUE(WriteFile("config.zsc", "written\r\n", true));
  files->MarkDamaged(running);
  files->EndWatch(running);
  files->Close(running);
  EXPECT_EQ(Slurp(work / "Data" / "config.damaged-20240506-070809.zsc"), "LastProfile p\r\nbogus\r\n");
  // Setting the old text aside must not disturb what was written in the meantime.
  EXPECT_EQ(Slurp(work / "Data" / "config.zsc"), "written\r\n");
  platform::UnfixUtcTime();
}

TEST_F(FileSystemTest, WhatIsThereButCannotBeReadIsRenamedAsideBeforeAWrite) {
  platform::FixUtcTime({2024, 5, 6, 7, 8, 9, 0, 1});
  const fs::path data = work / "Data";
  // A link that points to itself cannot be followed, not even by root, so the name is there but
  // its content cannot be read.
  fs::create_symlink("loop.zsc", data / "loop.zsc");
  cFS_File* file = files->Open("loop.zsc");
  // Exists speaks of readable content and is false here, while FileExists sees that the name is
  // taken.
  EXPECT_FALSE(file->Exists());
  EXPECT_TRUE(file->IsUnreadable());
  EXPECT_TRUE(cFileSystem::FileExists("loop.zsc"));
  file->Write(3, "new");
  EXPECT_TRUE(files->Close(file));
  EXPECT_EQ(Slurp(data / "loop.zsc"), "new");
  // The link itself was renamed and not followed: it still points to "loop.zsc", although a
  // regular file now has that name.
  EXPECT_TRUE(fs::is_symlink(data / "loop.damaged-20240506-070809.zsc"));
  EXPECT_EQ(fs::read_symlink(data / "loop.damaged-20240506-070809.zsc"), "loop.zsc");
  EXPECT_FALSE(cFileSystem::FileExists("absent.zsc"));
  platform::UnfixUtcTime();
}

TEST_F(FileSystemTest, FoldersAreFoundWhateverTheirSpelling) {
  Put(work / "Data" / "Scripts" / "Levels" / "level01.zsc", "sp Name \"One\"\r\n");
  cFS_File* file = files->Open("data\\scripts\\LEVELS\\Level01.zsc");
  // "data" is below the Data root here, so this name does not exist; the root itself is fixed.
  EXPECT_FALSE(file->Exists());
  files->Close(file);
  // Below the root, folder and file names match whatever their case, so this finds
  // Scripts/Levels/level01.zsc even where the disk tells case apart.
  cFS_File* found = files->Open("scripts\\LEVELS\\Level01.zsc");
  EXPECT_TRUE(found->Exists());
  EXPECT_EQ(std::string(found->ReadLine().CStr()), "sp Name \"One\"");
  files->Close(found);
}

TEST_F(FileSystemTest, InitLogsOnceAndTheSingletonIsTheLastCreated) {
  EXPECT_EQ(cFileSystem::GetInstance(), files);
  EXPECT_EQ(std::string(files->GetName().CStr()), "FileSystem");
  EXPECT_EQ(std::string(files->GetType().CStr()), "FILESYSTEM");
  ConsoleCapture::Lines().clear();
  // SetUp has already called Init, so this second call must do nothing. Shutdown resets that, and
  // the next Init logs its line again.
  files->Init();
  EXPECT_TRUE(ConsoleCapture::Lines().empty());
  files->Shutdown();
  files->Init();
  EXPECT_EQ(ConsoleCapture::Lines(), std::vector<std::string>{"FileSystem[FILESYSTEM]: Initialized."});
}

}  // namespace
