/*
 * Runs the file layer against a real file system, mostly inside a temporary folder made for the
 * test, and then looks at what is on disk. Loose Windows-style names are resolved to the spelling
 * on disk, folders are listed by wildcard, and replacing a file is checked to leave either the
 * whole old content or the whole new one. Slurp reads content back and Names lists a folder, dot
 * files included, so a leftover temporary file shows up as an extra name. Several tests first set
 * up modes, links, FIFOs or child processes, because these are the states that the calls must tell
 * apart.
 */
#include "platform/files.h"

#include "tests/platform/platformTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::string Slurp(const std::string& path) {
  std::string out;
  EXPECT_TRUE(ReadWholeFile(path, out)) << path;
  return out;
}

// The order is the one ListFolder gives, with no sorting here, so the exact lists in the tests
// also pin that order: by byte value, capitals before small letters.
std::vector<std::string> Names(const std::string& folder, const char* pattern) {
  std::vector<FolderEntry> entries;
  EXPECT_TRUE(ListFolder(folder, pattern, entries));
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  return names;
}

}  // namespace

TEST(ResolvePath, FindsEverySpellingOfAFolderAndKeepsNewNamesAsGiven) {
  TempFolder t;
  t.Put("Data/Scripts/Levels/one.zsc", "x");
  t.Put("Data/Fonts/system.ztx", "x");
  // Two names that differ only in case: an exact match has to win over a case-blind one, so each
  // spelling must find its own file. This needs a case-sensitive file system.
  t.Put("Data/pair/a.txt", "lower");
  t.Put("Data/pair/A.txt", "upper");

  const struct {
    const char* name;
    const char* expected;  // below the root
  } cases[] = {
      {"Data/Scripts/Levels/one.zsc", "Data/Scripts/Levels/one.zsc"},
      {"data\\scripts\\levels\\one.zsc", "Data/Scripts/Levels/one.zsc"},
      {"DATA/SCRIPTS/levels/ONE.ZSC", "Data/Scripts/Levels/one.zsc"},
      {"data/fonts/System.ztx", "Data/Fonts/system.ztx"},
      {"./data//scripts/", "Data/Scripts"},
      {"data/scripts/levels/New.zsc", "Data/Scripts/Levels/New.zsc"},
      {"data/NewFolder/Sub/x.zsc", "Data/NewFolder/Sub/x.zsc"},
      {"data/scripts/../FONTS/system.ztx", "Data/Fonts/system.ztx"},
      {"data/pair/a.txt", "Data/pair/a.txt"},
      {"data/pair/A.txt", "Data/pair/A.txt"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(ResolvePath(t.path().c_str(), c.name, out)) << c.name;
    EXPECT_EQ(out, t / c.expected) << c.name;
  }

  std::string out;
  ASSERT_TRUE(ResolvePath(t.path().c_str(), "", out));
  EXPECT_EQ(out, t.path());
  // The root may itself be spelt loosely ("data" for "Data").
  ASSERT_TRUE(ResolvePath((t / "data").c_str(), "scripts\\LEVELS\\one.zsc", out));
  EXPECT_EQ(out, t / "Data/Scripts/Levels/one.zsc");
}

TEST(ResolvePath, RefusesNamesThatLeaveTheRoot) {
  TempFolder t;
  t.Put("Data/x.zsc", "x");
  const std::string root = t / "Data";
  // The depth below the root may not drop under zero, even for a moment. a/../../x.zsc goes 1, 0,
  // -1 and is refused; ..\Data\x.zsc is refused too, although it would end up inside the root
  // again. Absolute paths, server shares and drive letters are refused as well.
  for (const char* name : {"..", "../x.zsc", "..\\Data\\x.zsc", "a/../../x.zsc", "a\\b\\..\\..\\..\\etc\\passwd",
                           "/etc/passwd", "\\etc\\passwd", "\\\\server\\share\\x", "C:\\Windows\\x", "c:x.zsc"}) {
    std::string out = "untouched";
    EXPECT_FALSE(ResolvePath(root.c_str(), name, out)) << name;
    EXPECT_TRUE(out.empty()) << name;
    EXPECT_STRNE(LastFileError(), "") << name;
  }
  // Climbing back down inside the root is fine.
  std::string out;
  EXPECT_TRUE(ResolvePath(root.c_str(), "a/../X.ZSC", out));
  EXPECT_EQ(out, root + "/x.zsc");
}

TEST(ListFolder, MatchesStarAndQuestionMarkCaseBlind) {
  TempFolder t;
  for (const char* name : {"profile1.zsc", "PROFILE2.ZSC", "profile10.zsc", "profile.zsc", "config.zsc", "notes.txt"})
    t.Put(name, "x");
  fs::create_directory(t / "saves.zsc");

  // Order by byte value: P and c come before p, and a dot sorts before a digit, which puts
  // profile.zsc before profile1.zsc and that before profile10.zsc.
  EXPECT_EQ(Names(t.path(), "*.zsc"),
            (std::vector<std::string>{"PROFILE2.ZSC", "config.zsc", "profile.zsc", "profile1.zsc", "profile10.zsc",
                                      "saves.zsc"}));
  EXPECT_EQ(Names(t.path(), "profile?.zsc"), (std::vector<std::string>{"PROFILE2.ZSC", "profile1.zsc"}));
  EXPECT_EQ(Names(t.path(), "*").size(), 7u);

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(t.path(), "saves.*", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].folder);
  EXPECT_FALSE(ListFolder(t / "missing", "*", entries));
}

TEST(MatchPattern, FollowsWindowsWildcards) {
  // A star may have to give ground: for *ab against aab it first takes nothing, a matches a, b
  // fails on the second a, and the star then takes one character so that ab fits. *.* also matches
  // a name without a dot, as on Windows.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "", true},          {"*.*", "noext", true},   {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false},
      {"*ab", "aab", true},     {"?", "", false},         {"??", "ab", true},         {"x?z", "XyZ", true},
      {"*.zsc", "a.zsc.bak", false}, {"lang*.zln", "LANG12.ZLN", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(ReplaceFile, ReplacesWholeKeepsModeAndLeavesNoTemporaryFile) {
  TempFolder t;
  t.Put("cfg.zsc", "a much longer old content");
  chmod((t / "cfg.zsc").c_str(), 0640);
  ASSERT_TRUE(ReplaceFile(t / "cfg.zsc", "new", 3));
  EXPECT_EQ(Slurp(t / "cfg.zsc"), "new");
  struct stat st;
  ASSERT_EQ(stat((t / "cfg.zsc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The length is given because the data holds a zero byte, where a plain C string would end after
  // the a. All 5 bytes, line ending included, must come back unchanged.
  std::string binary("a\0b\r\n", 5);
  ASSERT_TRUE(ReplaceFile(t / "fresh.bin", binary.data(), binary.size()));
  EXPECT_EQ(Slurp(t / "fresh.bin"), binary);
  ASSERT_TRUE(ReplaceFile(t / "empty.bin", nullptr, 0));
  EXPECT_EQ(FileSize(t / "empty.bin"), 0);
  EXPECT_EQ(Names(t.path(), "*"), (std::vector<std::string>{"cfg.zsc", "empty.bin", "fresh.bin"}));
}

TEST(ReplaceFile, WriterKilledMidWriteLeavesTheOldFileWhole) {
  TempFolder t;
  const std::string target = t / "world.zsc";
  const std::string old = "the old save, whole\r\n";
  t.Put("world.zsc", old);

  // The child sends one byte once its writes are done, so the kill cannot come before there is a
  // partial file to leave behind.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must not return into the test runner. It writes 8 MiB without committing and then
  // waits for SIGKILL, which cannot be caught, so the destructor of f gets no chance to tidy up.
  if (child == 0) {
    RawFile f;
    std::string chunk(1 << 20, 'n');
    bool ok = f.OpenReplace(target);
    for (int i = 0; ok && i < 8; ++i) ok = f.Write(chunk.data(), chunk.size()) >= 0;
    char byte = ok ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();  // killed here, half way through the save
  }
  // With the parent's write end closed, the read below returns 0 if the child dies early, instead
  // of waiting for ever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 1) << "the child could not write";
  kill(child, SIGKILL);
  int status = 0;
  // Waiting also gives up the child's pid, which exists until then; the SweepTemporaries test
  // below shows that a leftover is kept while the pid in its name is alive.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(Slurp(target), old);
  // The next save goes through and sweeps away what the dead writer left behind.
  ASSERT_TRUE(ReplaceFile(target, "new", 3));
  EXPECT_EQ(Slurp(target), "new");
  EXPECT_EQ(Names(t.path(), "*"), (std::vector<std::string>{"world.zsc"}));
}

TEST(ReplaceFile, ReportsFailuresAndKeepsTheOldContent) {
  TempFolder t;
  t.Put("notafolder", "plain file");
  t.Put("locked.zsc", "locked");
  chmod((t / "locked.zsc").c_str(), 0444);

  // Paths that cannot be written even by root: below a file, inside /proc, onto a folder.
  for (const std::string& path : {t / "notafolder/x.zsc", std::string("/proc/qv-cannot-write"), t.path()}) {
    EXPECT_FALSE(ReplaceFile(path, "x", 1)) << path;
    EXPECT_STRNE(LastFileError(), "") << path;
  }
  // A rename needs write permission on the folder alone, so ReplaceFile has to look at the
  // read-only target itself in order to refuse it.
  EXPECT_FALSE(ReplaceFile(t / "locked.zsc", "x", 1));
  EXPECT_EQ(Slurp(t / "locked.zsc"), "locked");
  EXPECT_EQ(Slurp(t / "notafolder"), "plain file");

  RawFile f;
  ASSERT_TRUE(f.OpenReplace(t / "dropped.zsc"));
  ASSERT_EQ(f.Write("abc", 3), 3);
  f.Close();  // no Commit: nothing appears
  EXPECT_FALSE(Exists(t / "dropped.zsc"));
  EXPECT_EQ(Names(t.path(), "*"), (std::vector<std::string>{"locked.zsc", "notafolder"}));
}

TEST(FileQueries, ExistsWritableSizeRemoveAndMakeFolder) {
  TempFolder t;
  t.Put("rw.txt", "12345");
  t.Put("ro.txt", "1");
  chmod((t / "ro.txt").c_str(), 0444);

  // A missing file counts as writable when its folder exists and could take it. Its size is -1,
  // which keeps it apart from an empty file with size 0.
  const struct {
    std::string path;
    bool exists, writable;
    int64_t size;
  } cases[] = {
      {t / "rw.txt", true, true, 5},
      {t / "ro.txt", true, false, 1},
      {t / "absent.txt", false, true, -1},
      {t / "nofolder/absent.txt", false, false, -1},
      {t / "rw.txt/below", false, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Exists(c.path), c.exists) << c.path;
    EXPECT_EQ(IsWritable(c.path), c.writable) << c.path;
    EXPECT_EQ(FileSize(c.path), c.size) << c.path;
  }
  EXPECT_TRUE(IsFile(t / "rw.txt"));
  EXPECT_FALSE(IsFolder(t / "rw.txt"));

  ASSERT_TRUE(MakeFolder(t / "a/b/c"));
  EXPECT_TRUE(IsFolder(t / "a/b/c"));
  EXPECT_TRUE(MakeFolder(t / "a/b/c"));
  EXPECT_FALSE(MakeFolder(t / "rw.txt/sub"));

  EXPECT_TRUE(RemoveFile(t / "rw.txt"));
  EXPECT_FALSE(Exists(t / "rw.txt"));
  EXPECT_FALSE(RemoveFile(t / "rw.txt"));
  EXPECT_FALSE(RemoveFile(t / "a"));
  EXPECT_TRUE(IsFolder(t / "a"));

  std::string out = "stale";
  EXPECT_FALSE(ReadWholeFile(t / "absent.txt", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadWholeFile(t / "a", out));
}

TEST(UserFolders, FollowXdgSettingsWithHomeFallback) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv data("XDG_DATA_HOME", "/tmp/xdg-data/");
    ScopedEnv run("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(UserDataFolder(), "/tmp/xdg-data");
    EXPECT_EQ(UserRuntimeFolder(), "/run/user/1234");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // Without a runtime folder the data folder is used, and that in turn falls back to a path
    // below HOME.
    ScopedEnv run("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share");
    EXPECT_EQ(UserRuntimeFolder(), "/home/someone/.local/share");
  }
  {
    // Relative settings are not to be trusted, as the XDG rules say.
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(UserDataFolder(), "/home/someone/.local/share");
  }
}

TEST(RawFile, AFifoOrAFolderWhereAFileShouldBeIsRefusedAtOnce) {
  TempFolder t;
  const std::string fifo = t / "lang7.zln";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  t.Put("plain.zsc", "run");
  struct Opener {
    const char* what;
    std::function<bool(const std::string&)> open;
  };
  const Opener openers[] = {
      {"whole file", [](const std::string& p) { std::string out; return ReadWholeFile(p, out); }},
      {"read", [](const std::string& p) { RawFile f; return f.OpenRead(p); }},
      {"open existing", [](const std::string& p) { RawFile f; return f.Open(p, RawFile::kAccessRead, RawFile::kOpenExisting); }},
      {"open for writing", [](const std::string& p) { RawFile f; return f.Open(p, RawFile::kAccessWrite, RawFile::kOpenAlways); }},
      {"readable", [](const std::string& p) { return CanRead(p); }},
      {"stdio", [](const std::string& p) {
         std::FILE* f = OpenStdioRead(p);
         if (f) std::fclose(f);
         return f != nullptr;
       }},
  };
  for (const Opener& o : openers) {
    // Opening a FIFO normally blocks until the other end is opened, so each opener runs on its own
    // thread. launch::async matters: a deferred call would not start, and wait_for would never
    // report ready.
    std::future<bool> opened = std::async(std::launch::async, o.open, fifo);
    if (opened.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      // Let the blocked open go, so that the test ends.
      int w = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      ADD_FAILURE() << o.what << ": the open waited for a writer";
      // w holds both ends of the FIFO, which frees a blocked reader or writer alike, and it is
      // closed only after the open has come back.
      opened.wait();
      if (w >= 0) close(w);
      continue;
    }
    EXPECT_FALSE(opened.get()) << o.what << " took a FIFO";
    // On Linux a folder can be opened for reading, so refusing one takes a check beyond the open
    // itself.
    EXPECT_FALSE(o.open(t.path())) << o.what << " took a folder";
    EXPECT_TRUE(o.open(t / "plain.zsc")) << o.what << " refused a plain file";
  }
  EXPECT_EQ(Slurp(t / "plain.zsc"), "run") << "opening for writing keeps the content";
}

TEST(CreateNewFile, PlacesWholeFilesAndNeverReplacesAName) {
  TempFolder t;
  t.Put("taken.zsc", "the player's bytes");
  EXPECT_EQ(CreateNewFile(t / "fresh.zsc", "kept\r\n", 6), PlaceResult::kPlaced);
  EXPECT_EQ(Slurp(t / "fresh.zsc"), "kept\r\n");
  EXPECT_EQ(CreateNewFile(t / "empty.zsc", nullptr, 0), PlaceResult::kPlaced);
  EXPECT_EQ(FileSize(t / "empty.zsc"), 0);
  // A taken name, whether a file, a folder or a link, stays as it was.
  fs::create_directory(t / "folder");
  // The link points to nothing, so a check that follows links would call the name free; the link
  // itself makes it taken.
  symlink("nowhere", (t / "link").c_str());
  for (const char* name : {"taken.zsc", "folder", "link"}) {
    EXPECT_EQ(CreateNewFile(t / name, "x", 1), PlaceResult::kTaken) << name;
  }
  EXPECT_EQ(Slurp(t / "taken.zsc"), "the player's bytes");
  EXPECT_EQ(CreateNewFile(t / "missing/x.zsc", "x", 1), PlaceResult::kFailed);
  // No temporary file is left behind.
  EXPECT_EQ(Names(t.path(), "*"), (std::vector<std::string>{"empty.zsc", "folder", "fresh.zsc", "link", "taken.zsc"}));
}

TEST(RenameNoReplace, MovesOnlyToAFreeName) {
  TempFolder t;
  t.Put("a.zsc", "a");
  t.Put("b.zsc", "b");
  EXPECT_EQ(RenameNoReplace(t / "a.zsc", t / "b.zsc"), PlaceResult::kTaken);
  EXPECT_EQ(Slurp(t / "a.zsc"), "a");
  EXPECT_EQ(Slurp(t / "b.zsc"), "b");
  EXPECT_EQ(RenameNoReplace(t / "a.zsc", t / "c.zsc"), PlaceResult::kPlaced);
  EXPECT_EQ(Slurp(t / "c.zsc"), "a");
  EXPECT_FALSE(Exists(t / "a.zsc"));
  EXPECT_EQ(RenameNoReplace(t / "gone.zsc", t / "d.zsc"), PlaceResult::kFailed);
}

TEST(IsUnreadableEntry, TellsWhatIsThereButCannotBeReadFromFilesFoldersAndNothing) {
  TempFolder t;
  t.Put("plain.zsc", "x");
  fs::create_directory(t / "folder");
  symlink("folder", (t / "folderlink").c_str());
  symlink("plain.zsc", (t / "goodlink").c_str());
  // This link points to itself, so following it fails with ELOOP instead of finding a missing
  // file.
  symlink("loop", (t / "loop").c_str());
  symlink("missing.zsc", (t / "dangling").c_str());
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  // An absent name and a dangling link both lead nowhere, but only the link is an entry in the
  // folder, so only the link is unreadable.
  const struct {
    const char* name;
    bool unreadable;
  } cases[] = {{"plain.zsc", false}, {"goodlink", false}, {"folder", false}, {"folderlink", false},
               {"absent", false},    {"loop", true},      {"dangling", true}, {"fifo", true}};
  for (const auto& c : cases) EXPECT_EQ(IsUnreadableEntry(t / c.name), c.unreadable) << c.name;
  // Root can read a file whatever its mode, so the mode 0 case would prove nothing there.
  if (geteuid() != 0) {
    t.Put("locked.zsc", "x");
    chmod((t / "locked.zsc").c_str(), 0);
    EXPECT_TRUE(IsUnreadableEntry(t / "locked.zsc"));
  }
}

TEST(SweepTemporaries, RemovesWhatDeadWritersLeftAndNothingElse) {
  TempFolder t;
  // A pid that has certainly ended: a child that has been waited for.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string deadPid = std::to_string(dead);
  const std::string livePid = std::to_string(getpid());
  // A temporary name is a dot, the final name, .tmp, the writer's pid, a dash and a counter. This
  // one and the next carry a dead pid and go; the third has this process's own pid and stays,
  // since its writer may still be at work.
  t.Put(".config.zsc.tmp" + deadPid + "-3", "torn");
  t.Put(".profile1.damaged-20240101-000000.zsc.tmp" + deadPid + "-0", "torn");
  t.Put(".config.zsc.tmp" + livePid + "-4", "being written");
  t.Put(".notes.tmp" + deadPid, "no counter: not ours");
  t.Put("config.zsc", "whole");
  SweepTemporaries(t.path());
  EXPECT_EQ(Names(t.path(), "*"),
            (std::vector<std::string>{".config.zsc.tmp" + livePid + "-4", ".notes.tmp" + deadPid, "config.zsc"}));
}
