/*
 * Gives the engine Windows-like file handling on Linux: names with backslashes and careless letter
 * case are turned into real paths, and folders, whole files and open descriptors are worked on
 * through plain POSIX calls. Reading and direct writing go through one opener that accepts regular
 * files alone, while replacing or creating a file writes a hidden temporary beside it, flushes it
 * and then gives it its final name, so a half-written file does not appear under that name.
 * RawFile owns the descriptor and, during a replace, the temporary; it must be committed, or
 * closing it throws the temporary away. Many failures leave a text in a per-thread string that
 * LastFileError hands out. Temporaries carry the writer's pid, which lets a later sweep tell
 * abandoned ones from those still in use.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// One text per thread, so a failure on one thread does not overwrite another's reason. Success
// does not clear it, so it means something only right after a call that failed and set it.
thread_local std::string tLastError;

// err is a copy of errno taken at the call, so the string building here cannot change the reason
// being reported.
void SetError(const char* what, const std::string& path, int err) {
  tLastError = std::string(what) + " " + path + ": " + std::strerror(err);
}

void SetError(const char* what, const std::string& path, const char* reason) {
  tLastError = std::string(what) + " " + path + ": " + reason;
}

bool SameIgnoringCase(const char* a, const char* b) {
  // The casts matter because tolower is undefined for negative values, which a plain char above
  // 127 can be.
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // At least one string has ended here, so equality means both have: "ab" against "abc" compares 0
  // with 'c' and fails.
  return *a == *b;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool PathPresent(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
  // present.
  return lstat(path.c_str(), &st) == 0;
}

// Appends one component to cur: the exact spelling when it exists, else the first (by byte order)
// entry that matches it case-blind. When neither exists the component is kept as given and missing
// is raised, so that later components are not looked up inside a folder that is not there.
void Descend(std::string& cur, const std::string& comp, bool& missing) {
  // Once missing is raised it stays raised, and the remaining components are joined on without
  // touching the disk.
  std::string exact = Join(cur, comp);
  if (missing || PathPresent(exact)) {
    cur = exact;
    return;
  }
  std::string best;
  if (DIR* dir = opendir(cur.empty() ? "." : cur.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (!SameIgnoringCase(e->d_name, comp.c_str())) continue;
      // readdir gives no fixed order, so the smallest name is kept to make the answer repeatable.
      // Asked for "readme" with "README" and "Readme" on disk, "README" wins because 'E' sorts
      // before 'e'.
      if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(dir);
  }
  // A folder that could not be opened ends here too and is treated like one without a match.
  if (best.empty()) {
    missing = true;
    cur = exact;
  } else {
    cur = Join(cur, best);
  }
}

// Empty components vanish: "/a//b/" gives "a" and "b". The leading slash is lost as well, so
// callers that need an absolute path must start from "/" themselves.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Purely textual: "a/b" gives "a", "/x" gives "/", and a bare "x" gives "." so that the result can
// always be opened as a folder name.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Opens without waiting, since a FIFO would hold the open until something writes into it; keeps
// only a regular file, and then reads and writes block as usual. -1 on failure.
int OpenRegularFile(const std::string& path, int flags, const char* failure) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(failure, path, errno);
    return -1;
  }
  struct stat st;
  // The check is made on the open descriptor rather than on the path, so it describes the very
  // file that will be used even if the name is changed meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(failure, path, "not a file");
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// Writes until all of size is written or a write fails; answers the bytes written.
size_t WriteSome(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  // write may take less than it was offered, so the rest is offered again. A size of 0 skips the
  // loop and counts as complete.
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      // A write that takes nothing sets no errno, yet callers build their error text from it, so
      // one is supplied.
      errno = EIO;
      break;
    }
    done += size_t(n);
  }
  return done;
}

// The temporary file of a replace is "." + name + ".tmp" + writer's pid + "-" + counter. A writer
// that died mid-write leaves one behind; the next replace of the same file sweeps it away, and so
// does a sweep of the whole folder.
std::string TempPrefix(const std::string& base) { return "." + base + ".tmp"; }

// The writer's pid of a temporary file's name ("." + base + ".tmp" + pid + "-" + counter) when it
// has that shape and base is the given one (any base when base is null); 0 otherwise.
long TemporaryWriter(const char* name, const std::string* base) {
  if (name[0] != '.') return 0;
  const char* tmp = nullptr;
  if (base) {
    const std::string prefix = TempPrefix(*base);
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    tmp = name + prefix.size();
  } else {
    const char* found = std::strstr(name + 1, ".tmp");
    // The last ".tmp" is the marker: a file name may hold the text itself.
    while (found) {
      tmp = found + 4;
      found = std::strstr(found + 1, ".tmp");
    }
    if (!tmp) return 0;
  }
  char* end = nullptr;
  const long pid = std::strtol(tmp, &end, 10);
  if (pid <= 0 || end == tmp || !end || *end != '-') return 0;
  const char* counter = end + 1;
  if (!*counter) return 0;
  for (const char* p = counter; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
  }
  return pid;
}

void SweepTemporariesOf(const std::string& folder, const std::string* base) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered first and removed after the folder is closed, so the listing is not changed
  // while it is being read.
  std::vector<std::string> dead;
  while (dirent* e = readdir(dir)) {
    const long pid = TemporaryWriter(e->d_name, base);
    // This process's own temporaries are left alone, since another RawFile or thread may still be
    // writing one.
    if (pid == 0 || pid == long(getpid())) continue;
    // Signal 0 sends nothing and just tests whether the process exists. Only ESRCH proves it gone;
    // EPERM means it is alive under another user, so its file stays.
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) dead.push_back(e->d_name);
  }
  closedir(dir);
  for (const std::string& name : dead) ::unlink(Join(folder, name).c_str());
}

void SweepDeadTemporaries(const std::string& folder, const std::string& base) { SweepTemporariesOf(folder, &base); }

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes the folder so that a rename in it reaches the disk; some file systems refuse (EINVAL).
bool FlushFolderOf(const std::string& path, const std::string& target) {
  int dfd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return true;
  bool ok = true;
  if (fsync(dfd) != 0 && errno == EIO) {
    SetError("Cannot write", target, errno);
    ok = false;
  }
  ::close(dfd);
  return ok;
}

// Moves from to the free name to in one step; kTaken when to is in use.
PlaceResult MoveToFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return PlaceResult::kPlaced;
  if (errno == EEXIST) return PlaceResult::kTaken;
  // These three codes are taken to mean that the no-replace rename is not supported here, and lead
  // to the link below. Any other code is final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    SetError("Cannot rename", from, errno);
    return PlaceResult::kFailed;
  }
  // A file system without the no-replace rename: a hard link fails on a taken name as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return PlaceResult::kTaken;
    SetError("Cannot rename", from, errno);
    return PlaceResult::kFailed;
  }
  ::unlink(from.c_str());
  return PlaceResult::kPlaced;
}

}  // namespace

// The result need not exist; false means the name itself was refused, and out is then empty. With
// root "data" and name "Maps\..\Sound\A.wav", the slashes are turned, "Maps" is pushed and popped
// again, and "Sound" and "A.wav" are looked up below "data"; if the disk holds "sound", the path
// goes on as "data/sound".
bool ResolvePath(const char* root, const char* name, std::string& out) {
  out.clear();
  std::string rootText = root ? root : "";
  std::string nameText = name ? name : "";
  std::replace(rootText.begin(), rootText.end(), '\\', '/');
  std::replace(nameText.begin(), nameText.end(), '\\', '/');

  if (!nameText.empty() && nameText[0] == '/') {
    SetError("Refused", nameText, "absolute name");
    return false;
  }
  // One letter followed by a colon is refused even without a slash, so "c:x" fails while "ab:c"
  // passes.
  if (nameText.size() >= 2 && std::isalpha(static_cast<unsigned char>(nameText[0])) && nameText[1] == ':') {
    SetError("Refused", nameText, "drive name");
    return false;
  }

  // ".." is taken apart as written, the way Windows does, before anything is looked up: a name
  // must not reach above its root whatever the folders below it contain.
  std::vector<std::string> parts;
  for (std::string& comp : Split(nameText)) {
    if (comp == ".") continue;
    if (comp == "..") {
      // Nothing is left to take back, so this ".." would climb above the root: "a/../../b" fails
      // at its second "..".
      if (parts.empty()) {
        SetError("Refused", nameText, "leaves its folder");
        return false;
      }
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(comp));
  }

  std::string cur;
  bool missing = false;
  if (!rootText.empty()) {
    // A root that exists as spelled is used whole. Otherwise it is matched component by component
    // like the name, and a part missing there also stops the lookups for the name.
    if (PathPresent(rootText)) {
      cur = rootText;
    } else {
      if (rootText[0] == '/') cur = "/";
      for (const std::string& comp : Split(rootText)) Descend(cur, comp, missing);
    }
    while (cur.size() > 1 && cur.back() == '/') cur.pop_back();
  }
  for (const std::string& comp : parts) Descend(cur, comp, missing);
  // With neither root nor name components the answer is the current folder.
  if (cur.empty()) cur = ".";
  out = cur;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  RawFile f;
  if (!f.OpenRead(path)) return false;
  int64_t size = f.Size();
  if (size < 0) return false;
  // The measured size is only a first guess. A file that shrank gives a short read and out is cut
  // to it; a file that reports size 0 but has content is picked up by the loop below.
  out.resize(size_t(size));
  int64_t got = f.Read(out.data(), out.size());
  if (got < 0) {
    out.clear();
    return false;
  }
  out.resize(size_t(got));
  // The file may have grown since it was measured; take the rest too.
  char extra[4096];
  for (;;) {
    int64_t n = f.Read(extra, sizeof extra);
    if (n < 0) {
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(extra, size_t(n));
  }
  return true;
}

bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  RawFile f;
  if (!f.OpenReplace(path)) return false;
  // A partial write returns a positive count and gets past this test, but it also marks the file
  // as failed, and Commit then refuses it. On an early return the destructor removes the
  // temporary, so the old file stays as it was.
  if (f.Write(data, size) < 0) return false;
  return f.Commit();
}

PlaceResult CreateNewFile(const std::string& path, const void* data, size_t size) {
  struct stat st;
  // An early answer that saves writing the data. It does not settle the matter, since the name may
  // be taken meanwhile; the move at the end decides that.
  if (lstat(path.c_str(), &st) == 0) return PlaceResult::kTaken;
  const std::string folder = ParentOf(path);
  // This counter and the one in OpenReplace both start at 0, so one process can arrive at the same
  // name twice. O_EXCL then fails with EEXIST and the next number is tried, at most 100 times.
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = Join(folder, TempPrefix(BaseOf(path)) + std::to_string(getpid()) + "-" +
                            std::to_string(counter.fetch_add(1)));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError("Cannot write", path, errno);
    return PlaceResult::kFailed;
  }
  // The data is flushed before the file gets its name, so that a crash does not leave the name on
  // a file whose content never reached the disk.
  const bool written = WriteSome(fd, data, size) == size && fsync(fd) == 0;
  if (!written) SetError("Cannot write", path, errno);
  // The close must run even after a failed write. Its own error is reported only when the write
  // was good, which keeps the first reason.
  if (::close(fd) != 0 || !written) {
    if (written) SetError("Cannot write", path, errno);
    ::unlink(temp.c_str());
    return PlaceResult::kFailed;
  }
  const PlaceResult result = MoveToFreeName(temp, path);
  if (result != PlaceResult::kPlaced) {
    ::unlink(temp.c_str());
    return result;
  }
  // A failure at this point comes after the move: the file already bears its name, but the folder
  // flush reported an I/O error. RenameNoReplace can answer kFailed in the same way.
  return FlushFolderOf(path, path) ? PlaceResult::kPlaced : PlaceResult::kFailed;
}

PlaceResult RenameNoReplace(const std::string& from, const std::string& to) {
  const PlaceResult result = MoveToFreeName(from, to);
  if (result == PlaceResult::kPlaced && !FlushFolderOf(to, to)) return PlaceResult::kFailed;
  return result;
}

// False for a missing entry, a folder or a link to a folder. What remains is tried by opening it,
// so a dangling link and a FIFO count as unreadable, just like a file without permission.
bool IsUnreadableEntry(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return !CanRead(path);
}

// A null base matches the temporaries of any file in the folder, not just one file's.
void SweepTemporaries(const std::string& folder) { SweepTemporariesOf(folder, nullptr); }

// The pointer leads into the thread's string and holds only until the next error text is set on
// the same thread.
const char* LastFileError() { return tLastError.c_str(); }

// stat follows links, so unlike PathPresent this answers false for a link whose target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    // The mode bits are tested besides access because access succeeds for root even on a file
    // without any write bit.
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
  }
  // A file that is not there is writable when it could be created, which takes write and search
  // permission on its folder.
  std::string parent = ParentOf(path);
  return IsFolder(parent) && access(parent.c_str(), W_OK | X_OK) == 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool RemoveFile(const std::string& path) {
  // IsFolder follows links, so a link to a folder is refused too. Any other link is removed
  // itself, not its target.
  if (IsFolder(path)) {
    SetError("Cannot remove", path, "is a folder");
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    SetError("Cannot remove", path, errno);
    return false;
  }
  return true;
}

// Parents are created on the way: "a/b/c" tries "a", "a/b" and "a/b/c" in turn. Folders made
// before a failure are left in place.
bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string cur = path[0] == '/' ? "/" : "";
  for (const std::string& comp : Split(path)) {
    cur = Join(cur, comp);
    if (IsFolder(cur)) continue;
    // Another process may create the folder between the test and mkdir; EEXIST is accepted when a
    // folder is there now.
    if (::mkdir(cur.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(cur))) {
      SetError("Cannot create folder", cur, errno);
      return false;
    }
  }
  return true;
}

bool MatchPattern(const char* pattern, const char* name) {
  // Only this exact pattern is special, so that names without a dot match it; "*.txt" still needs
  // its dot.
  if (std::strcmp(pattern, "*.*") == 0) return true;  // Windows reads it as "everything"
  // Greedy match with one backtrack point: the last '*' seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    // The star first stands for nothing and grows by one character at each mismatch. For "a*b" and
    // "aXbYb", 'X' fails against 'b' and is swallowed; the first 'b' matches, but the pattern then
    // ends with "Yb" left, so matching resumes after that 'b', swallows 'Y' and ends on the last
    // 'b'.
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up, so only trailing stars may remain: "a*" matches "a", while "a?" does not.
  return *pattern == 0;
}

bool ListFolder(const std::string& folder, const char* pattern, std::vector<FolderEntry>& out) {
  out.clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    SetError("Cannot list", folder, errno);
    return false;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!MatchPattern(pattern ? pattern : "*", e->d_name)) continue;
    FolderEntry entry;
    entry.name = e->d_name;
    struct stat st;
    // An entry that cannot be examined, such as a dangling link, is still listed, with the folder
    // and size values FolderEntry starts with.
    if (stat(Join(folder, entry.name).c_str(), &st) == 0) {
      entry.folder = S_ISDIR(st.st_mode);
      entry.size = entry.folder ? 0 : int64_t(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// Only names the folder and does not create it. A relative XDG_DATA_HOME is ignored; next come
// HOME, the password database and finally /tmp. HOME "/home/u" gives "/home/u/.local/share".
std::string UserDataFolder() {
  std::string folder;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeText = home && *home ? home : "";
    if (homeText.empty()) {
      if (passwd* pw = getpwuid(getuid())) homeText = pw->pw_dir ? pw->pw_dir : "";
    }
    if (homeText.empty()) homeText = "/tmp";
    folder = Join(homeText, ".local/share");
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string UserRuntimeFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && run[0] == '/') {
    std::string folder = run;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return UserDataFolder();
}

bool IsReadOnly(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Without any write bit the file counts as read-only even for a user who could override it.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Only refusals over permission or a read-only file system count. Other errors answer false, as
  // a missing file does above.
  return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

bool CanRead(const std::string& path) {
  RawFile f;
  return f.OpenRead(path);
}

// The caller owns the stream and must fclose it, which closes the descriptor too. When fdopen
// fails the descriptor is still ours and is closed here.
std::FILE* OpenStdioRead(const std::string& path) {
  const int fd = OpenRegularFile(path, O_RDONLY, "Cannot open");
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

// ---- RawFile

RawFile::~RawFile() { Close(); }

// The assignment closes this object first, so the fields must already hold their starting values
// when it runs.
RawFile::RawFile(RawFile&& other) noexcept { *this = std::move(other); }

RawFile& RawFile::operator=(RawFile&& other) noexcept {
  if (this != &other) {
    // Whatever this object held is given up first, including the temporary of a replace that was
    // not committed.
    Close();
    fd_ = other.fd_;
    replacing_ = other.replacing_;
    failed_ = other.failed_;
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    // With no descriptor and no replace pending, the moved-from object's destructor neither closes
    // the file nor removes the temporary that now belong here.
    other.fd_ = -1;
    other.replacing_ = false;
    other.failed_ = false;
  }
  return *this;
}

bool RawFile::OpenFile(const std::string& path, int flags, const char* failure) {
  // An object holds one file at a time. The old one is let go before the open is tried, so a
  // failure leaves the object closed.
  Close();
  const int fd = OpenRegularFile(path, flags, failure);
  if (fd < 0) return false;
  fd_ = fd;
  replacing_ = false;
  failed_ = false;
  target_ = path;
  return true;
}

bool RawFile::OpenRead(const std::string& path) { return OpenFile(path, O_RDONLY, "Cannot open"); }

// Translates the access bits and disposition into open flags: read and write with kOpenAlways
// becomes O_RDWR | O_CREAT. With neither bit set the file is opened for reading.
bool RawFile::Open(const std::string& path, uint32_t access, uint32_t disposition) {
  const bool read = (access & kAccessRead) != 0;
  const bool write = (access & kAccessWrite) != 0;
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: flags |= O_TRUNC; break;
    default: Close(); return false;
  }
  // POSIX leaves O_TRUNC on a read-only open undefined, so kCreateAlways and kTruncateExisting are
  // refused without write access before the file is touched.
  if ((flags & O_TRUNC) && !write) {
    Close();
    return false;
  }
  return OpenFile(path, flags, write ? "Cannot write" : "Cannot open");
}

bool RawFile::OpenReplace(const std::string& path) {
  Close();
  struct stat st;
  bool present = stat(path.c_str(), &st) == 0;
  if (present && !S_ISREG(st.st_mode)) {
    SetError("Cannot write", path, "not a file");
    return false;
  }
  // The final rename needs permission on the folder alone and would replace a read-only file
  // without complaint, so the test has to be made here.
  if (present && (st.st_mode & 0222) == 0) {
    SetError("Cannot write", path, "read-only");
    return false;
  }
  std::string folder = ParentOf(path);
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  SweepDeadTemporaries(folder, base);
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Dot-prefixed so that folder listings with the file's own pattern never see it.
    temp = Join(folder, TempPrefix(base) + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    // 0666 so that the process's umask decides, as for a file created directly.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError("Cannot write", path, errno);
    return false;
  }
  // The rename puts the temporary itself in the target's place, so it must take over the old
  // file's permissions or they would be lost.
  if (present) fchmod(fd, st.st_mode & 07777);
  fd_ = fd;
  replacing_ = true;
  failed_ = false;
  target_ = path;
  temp_ = temp;
  return true;
}

// Keeps reading until n bytes are there or the file ends, so a count below n means the end was
// reached. During a replace it answers -1, since the temporary is open for writing only.
int64_t RawFile::Read(void* buffer, size_t n) {
  if (fd_ < 0 || replacing_) return -1;
  char* p = static_cast<char*>(buffer);
  size_t total = 0;
  while (total < n) {
    ssize_t got = ::read(fd_, p + total, n - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetError("Cannot read", target_, errno);
      return -1;
    }
    if (got == 0) break;
    total += size_t(got);
  }
  return int64_t(total);
}

int64_t RawFile::Write(const void* buffer, size_t n) {
  // During a replace one failed write is final: later writes are refused, because the temporary
  // would have a gap in its content. A file opened directly may be written again.
  if (fd_ < 0 || (replacing_ && failed_)) return -1;
  const size_t done = WriteSome(fd_, buffer, n);
  if (done < n) {
    SetError("Cannot write", target_, errno);
    failed_ = true;
    // Callers must compare the count with n: a write that stopped midway returns what was stored,
    // and -1 only when nothing was.
    return done > 0 ? int64_t(done) : -1;
  }
  return int64_t(n);
}

int64_t RawFile::Size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool RawFile::Commit() {
  if (fd_ < 0 || !replacing_) return false;
  if (failed_) {
    Close();
    return false;
  }
  // The content must reach the disk before the rename; in the other order a crash could leave the
  // target's name on an incomplete file.
  if (fsync(fd_) != 0) {
    SetError("Cannot write", target_, errno);
    Close();
    return false;
  }
  int fd = fd_;
  // The member is cleared before the close, since the number may be reused at once and a second
  // close by Close or the destructor could hit another file.
  fd_ = -1;
  if (::close(fd) != 0) {
    SetError("Cannot write", target_, errno);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    SetError("Cannot write", target_, errno);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  // The temporary's name no longer exists, and clearing it keeps Close from unlinking it.
  temp_.clear();
  replacing_ = false;
  // The rename is only durable once the folder itself reaches the disk. Some file systems refuse
  // to flush a folder (EINVAL); only a real I/O error counts as a failed write.
  bool ok = true;
  int dfd = ::open(ParentOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (fsync(dfd) != 0 && errno == EIO) {
      SetError("Cannot write", target_, errno);
      ok = false;
    }
    ::close(dfd);
  }
  // False here means that the folder flush failed after the rename, so the target already shows
  // the new content.
  return ok;
}

void RawFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Reached with a temporary still named only when a replace was not committed; removing it
  // abandons the new content and leaves the target untouched.
  if (replacing_ && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  replacing_ = false;
  failed_ = false;
}

}  // namespace platform
