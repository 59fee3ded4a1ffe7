/*
 * Keeps whole files in memory as byte images and writes changed ones back in one replace.
 * cFileSystem::Open splits a name into root and relative path, lets a cFS_File resolve and load
 * it, and lists the result; Close unlists it, flushes it and deletes it. Reads and writes share
 * one position in the image. Before a flush replaces the entry on disk it asks the file system to
 * put aside bytes that a script check found damaged, or an entry that cannot be read, and a
 * failure there stops the write. lock_ guards the open list and the kept bytes; a cFS_File has no
 * lock of its own.
 */
#include "core/cFileSystem.h"

#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/cFile.h"
#include "core/cConsole.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace {

cFileSystem* g_fileSystem = nullptr;

// Sizes and positions are int32_t, so this is both the largest image and the value at which
// Advance stops.
constexpr int32_t kMaxImage = 0x7FFFFFFF;
// Small files grow to at least this many bytes at their first write.
constexpr int32_t kMinImage = 64;

// A cFS_File also works without a file system; the fallback then passes the module name and type
// by hand.
void FileLog(const cString& message, int32_t level) {
  if (cFileSystem* fs = cFileSystem::GetInstance()) {
    fs->Log(message, level);
  } else {
    Log(message, level, "FileSystem", "FILESYSTEM");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// cFS_File

cFS_File::cFS_File() : relativePath_("<NULL>") {}

cFS_File::~cFS_File() { FreeData(); }

// The object can be opened again: the old image goes first, and changes not yet flushed go with
// it. False means a refused name only; an absent, unreadable or too large file still answers true,
// and the flags tell these cases apart.
bool cFS_File::Open(const cString& relativePath, const cString& folder) {
  FreeData();
  loaded_ = false;
  relativePath_ = relativePath;
  folder_ = folder;
  modified_ = false;
  position_ = 0;
  refused_ = false;
  unreadable_ = false;
  // Cleared before the name is resolved, so that a refusal leaves no path of an earlier open
  // behind for Flush or Remove to act on.
  hostPath_ = "";

  std::string host;
  if (!platform::ResolvePath(folder.CStr(), relativePath.CStr(), host)) {
    refused_ = true;
    exists_ = found_ = false;
    writable_ = false;
    return false;
  }
  hostPath_ = host.c_str();

  cFile reader;
  if (!platform::IsFile(host) || !reader.Open(host.c_str(), cFile::kRead, cFile::kOpenExisting)) {
    exists_ = found_ = false;
    // An absent file is writable but not loaded: the first Write makes the image and Flush creates
    // the file.
    writable_ = true;
    unreadable_ = platform::IsUnreadableEntry(host);
    return true;
  }
  exists_ = found_ = true;
  writable_ = platform::IsWritable(host);
  const int64_t fileSize = reader.GetSize();
  // For an empty file Reserve(0) succeeds without allocating, so the file counts as loaded while
  // data_ stays null.
  if (fileSize < 0 || fileSize > kMaxImage || !Reserve(static_cast<int32_t>(fileSize))) {
    FileLog(cString("Cannot read file '") + GetFullPath() + "'. File too large.", 4);
    writable_ = false;  // writing back a partial image would destroy the file
    return true;
  }
  // A short read has shown "Read failed!"; the image holds what arrived.
  size_ = fileSize > 0 ? reader.ReadBuffered(data_, static_cast<int32_t>(fileSize)) : 0;
  if (size_ < 0) size_ = 0;
  reader.Close();
  loaded_ = true;
  position_ = 0;
  return true;
}

// Grows by doubling so that many small writes do not each reallocate. From capacity 0 a request
// for 10 gives 64; a later one for 65 gives 128; one for 300 gives 300, since twice 128 is too
// little. On failure data_ and capacity_ are not reassigned.
bool cFS_File::Reserve(int32_t bytes) {
  if (bytes <= capacity_) return true;
  // Computed in 64 bits, because doubling a capacity of 1 GiB or more overflows int32_t.
  int64_t wanted = static_cast<int64_t>(capacity_) * 2;
  if (wanted < bytes) wanted = bytes;
  if (wanted < kMinImage) wanted = kMinImage;
  if (wanted > kMaxImage) wanted = kMaxImage;
  void* grown = MemoryRealloc(data_, static_cast<std::size_t>(wanted), "cFS_File", 160);
  if (!grown && wanted > bytes) {
    // Doubling asked for more than the memory manager holds; the exact size may still fit.
    wanted = bytes;
    grown = MemoryRealloc(data_, static_cast<std::size_t>(wanted), "cFS_File", 160);
  }
  if (!grown) return false;
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = static_cast<int32_t>(wanted);
  return true;
}

// Clips the request to the image and leaves the position to the caller: with size 10, offset 8 and
// n 4 it copies 2 bytes and returns 2.
int32_t cFS_File::CopyOut(int32_t offset, void* buffer, int32_t n) const {
  if (!loaded_ || n <= 0 || offset < 0 || offset >= size_) return 0;
  const int32_t available = size_ - offset;
  const int32_t count = n < available ? n : available;
  std::memcpy(buffer, data_ + offset, static_cast<std::size_t>(count));
  return count;
}

namespace {
// The position still advances by the full request at the end of the image; it never wraps.
int32_t Advance(int32_t position, int32_t n) {
  const int64_t next = static_cast<int64_t>(position) + n;
  return next > kMaxImage ? kMaxImage : static_cast<int32_t>(next);
}
}  // namespace

// The image "ab\r\n\r\ncd" gives "ab", an empty line and "cd", with the position going 0, 4, 6, 8.
// An empty result can therefore be a real line; loops must test IsEndOfFile instead.
cString cFS_File::ReadLine() {
  cString line;
  if (!loaded_ || position_ >= size_) return line;
  const int32_t start = position_;
  // Without a CR LF the line is the rest of the image.
  int32_t end = size_;
  int32_t next = size_;
  // Stopping one byte early keeps data_[i + 1] inside the image; a CR as the very last byte
  // becomes part of the line.
  for (int32_t i = start; i + 1 < size_; ++i) {
    if (data_[i] == '\r' && data_[i + 1] == '\n') {
      end = i;
      next = i + 2;
      break;
    }
  }
  const int32_t length = end - start;
  if (length > 0 && line.SetLength(length)) {
    std::memcpy(line.GetBuffer(), data_ + start, static_cast<std::size_t>(length));
  }
  position_ = next;
  return line;
}

// With size 10, position 8 and n 4, two bytes arrive, the position becomes 12 and the result is
// false. Asking for 0 bytes of a loaded file succeeds.
bool cFS_File::Read(void* buffer, int32_t n) {
  if (!loaded_ || n < 0) return false;
  const int32_t copied = CopyOut(position_, buffer, n);
  position_ = Advance(position_, n);
  return copied == n;
}

bool cFS_File::ReadAt(int32_t offset, void* buffer, int32_t n) {
  if (!loaded_ || offset < 0) return false;
  position_ = offset;
  return Read(buffer, n);
}

bool cFS_File::ReadInt(int32_t& out) {
  if (!loaded_) return false;
  uint8_t bytes[4];
  const int32_t copied = CopyOut(position_, bytes, 4);
  // Starting from the old value is what keeps the bytes that are not read: with out 0x11223344 and
  // only AA BB left in the image, the result is 0x1122BBAA.
  uint32_t value = static_cast<uint32_t>(out);
  for (int32_t i = 0; i < copied; ++i) {
    value &= ~(0xFFu << (8 * i));
    value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  }
  out = static_cast<int32_t>(value);
  position_ = Advance(position_, 4);
  return copied == 4;
}

bool cFS_File::Write(int32_t n, const void* bytes) {
  if (!writable_ || n <= 0 || !bytes) return false;
  // Without an image the position is ignored and the content starts at byte 0, which is how a
  // write after FreeData replaces the old content instead of patching it.
  if (!loaded_) {
    if (!Reserve(n)) return false;
    std::memcpy(data_, bytes, static_cast<std::size_t>(n));
    size_ = position_ = n;
  } else {
    const int64_t end = static_cast<int64_t>(position_) + n;
    if (end > kMaxImage) return false;
    // Only a write that passes the end changes the size. With size 10, position 12 and n 4 the end
    // is 16, and bytes 10 and 11 are cleared because Reserve does not clear what it adds. Reserve
    // may move data_, so it has to run before any pointer into the image is formed.
    if (end > size_) {
      if (!Reserve(static_cast<int32_t>(end))) return false;
      // A read past the end left the position behind the image: the gap reads as zeros.
      if (position_ > size_) std::memset(data_ + size_, 0, static_cast<std::size_t>(position_ - size_));
      size_ = static_cast<int32_t>(end);
    }
    std::memcpy(data_ + position_, bytes, static_cast<std::size_t>(n));
    position_ = static_cast<int32_t>(end);
  }
  loaded_ = true;
  modified_ = true;
  return true;
}

bool cFS_File::WriteLine(const cString& text) {
  const int32_t length = text.GetLength();
  // Write answers false for zero bytes, so an empty text must skip it and go straight to the CR
  // LF.
  if (length > 0 && !Write(length, text.CStr())) return false;
  return Write(2, "\r\n");
}

bool cFS_File::WriteInt(int32_t value) {
  // Shifting the unsigned value gives the two's complement bytes for negative numbers too: -2 is
  // stored as FE FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return Write(4, bytes);
}

bool cFS_File::WriteFrom(const cFS_File* other) {
  if (!other || !other->loaded_ || other->size_ <= 0) return false;
  if (other != this) return Write(other->size_, other->data_);
  // Growing the image would move the bytes being copied: copy them out first.
  const int32_t n = size_;
  void* copy = MemoryAlloc(static_cast<std::size_t>(n), "cFS_File", 171);
  if (!copy) return false;
  std::memcpy(copy, data_, static_cast<std::size_t>(n));
  const bool written = Write(n, copy);
  MemoryFree(copy);
  return written;
}

// modified_ keeps its value: if a change was pending, a flush without a new write stores zero
// bytes.
void cFS_File::FreeData() {
  MemoryFree(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  loaded_ = false;
}

bool cFS_File::Flush() {
  if (!modified_) return true;
  // One attempt per change: the image stays in memory, and the caller learns of the failure.
  modified_ = false;
  cFileSystem* fs = cFileSystem::GetInstance();
  // Has to happen while the old entry is still on disk. When it fails the disk is left as it is,
  // and PlaceKept has already logged why.
  if (!refused_ && !hostPath_.IsEmpty() && fs && !fs->KeepBeforeReplace(*this)) return false;
  if (refused_ || hostPath_.IsEmpty() ||
      !platform::ReplaceFile(hostPath_.CStr(), data_, static_cast<std::size_t>(size_))) {
    // A refused name never reached the platform call, so LastFileError would not describe this
    // failure.
    const char* reason = refused_ || hostPath_.IsEmpty() ? "Name refused." : platform::LastFileError();
    FileLog(cString("Cannot write file '") + GetFullPath() + "'. " + reason, 4);
    platform::ShowFatalMessage("Write failed!");
    return false;
  }
  exists_ = found_ = true;
  // The path now holds the file just written, so the next flush must not rename it aside as
  // unreadable.
  unreadable_ = false;
  return true;
}

// modified_ is not touched, so a flush of a changed image after this creates the file again.
bool cFS_File::Remove() {
  if (refused_ || hostPath_.IsEmpty() || !platform::RemoveFile(hostPath_.CStr())) return false;
  exists_ = found_ = false;
  return true;
}

bool cFS_File::Exists() const {
  const cFileSystem* fs = cFileSystem::GetInstance();
  const bool diskFiles = fs ? fs->diskFiles_ : true;
  return (found_ && diskFiles) || existsElsewhere_;
}

cString cFS_File::GetFullPath() const { return folder_ + "/" + relativePath_; }

// ---------------------------------------------------------------------------------------------
// cFileSystem

cFileSystem::cFileSystem() {
  name = "FileSystem";
  SetType("FILESYSTEM");
  openFiles_.grow = 16;
  g_fileSystem = this;
}

cFileSystem::~cFileSystem() {
  // Files still open belong to their users; they are neither written back nor deleted here.
  openFiles_.Free();
  reportedMissing_.DeleteAll();
  // A file system constructed later has registered itself in the meantime and must stay
  // registered.
  if (g_fileSystem == this) g_fileSystem = nullptr;
}

cFileSystem* cFileSystem::GetInstance() { return g_fileSystem; }

// The root character is dropped: "#a/b.zsc" gives "User" and "a/b.zsc". An empty name gives "Data"
// and an empty path.
void cFileSystem::SplitName(const cString& name, cString& folder, cString& relativePath) {
  const char first = name.IsEmpty() ? '\0' : name[0];
  if (first == '@') {
    folder = platform::UserDataFolder().c_str();
    relativePath = name.MidToEnd(1);
  } else if (first == '#') {
    folder = "User";
    relativePath = name.MidToEnd(1);
  } else {
    folder = "Data";
    relativePath = name;
  }
}

cFS_File* cFileSystem::Open(const cString& name) {
  cFS_File* file = new cFS_File;
  if (!file) return nullptr;  // only when the memory manager is exhausted
  cString folder;
  cString relativePath;
  SplitName(name, folder, relativePath);
  // A refused file is still listed and returned, so callers close it like any other. The loading
  // runs before the lock is taken and does not hold up the other thread.
  if (!file->Open(relativePath, folder)) {
    Log(cString("Cannot open file '") + name + "'. The name leaves its folder.", 3);
  }
  platform::ScopedLock hold(lock_);
  openFiles_.Add(file);
  return file;
}

void cFileSystem::ReportMissing(const cString& path) {
  if (!platform::EnvFlag("QUILLAVEN_LOG_MISSING")) return;
  {
    platform::ScopedLock hold(lock_);
    // Looking up and adding under one lock makes sure two threads cannot both report the same
    // path. The block ends before the line is logged.
    if (reportedMissing_.Find(path)) return;
    auto* reported = new cSearchable;
    if (!reported) return;
    reported->name = path;
    reportedMissing_.AddKeepName(reported);
  }
  Log("Data file '" + path + "' not found.", 2);
}

bool cFileSystem::Close(cFS_File* file) {
  {
    platform::ScopedLock hold(lock_);
    // The pointer is compared with the list before it is used, so null or a file already closed
    // just answers true. Unlisting under the lock gives the file to one caller alone, which then
    // flushes it without holding the lock.
    if (!file || !openFiles_.Contains(file)) return true;
    openFiles_.RemoveValue(file);
  }
  const bool written = file->Flush();
  delete file;
  return written;
}

void cFileSystem::Init() {
  if (initialised_) return;
  Log("Initialized.", 0);
  initialised_ = true;
}

void cFileSystem::Shutdown() {
  initialised_ = false;
  shutDown_ = true;
}

bool cFileSystem::FileExists(const cString& name) {
  cString folder;
  cString relativePath;
  SplitName(name, folder, relativePath);
  std::string host;
  if (!platform::ResolvePath(folder.CStr(), relativePath.CStr(), host)) return false;
  // Unreadable entries count here, while cFS_File::Exists is false for them: the name is taken
  // even though nothing can be loaded.
  return platform::IsFile(host) || platform::IsUnreadableEntry(host);
}

// Zero padding gives a fixed width of 15 characters for four-digit years, so stamps sort by time
// as plain text.
cString cFileSystem::UtcStamp() {
  const platform::CalendarTime t = platform::UtcTime();
  char text[kFormatBufferSize];
  FormatText(text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return cString(text);
}

// With stamp S, "/u/config.zsc" becomes "/u/config.damaged-S.zsc" for n 1 and
// "/u/config.damaged-S-2.zsc" for n 2.
std::string cFileSystem::KeptName(const std::string& hostPath, const cString& stamp, int32_t n) {
  const size_t slash = hostPath.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = hostPath.find_last_of('.');
  // A dot in a folder name or at the start of the file name begins no extension: "/a.b/file" and
  // "/a/.rc" keep their whole names.
  if (dot == std::string::npos || dot <= nameStart) dot = hostPath.size();
  std::string kept = hostPath.substr(0, dot) + ".damaged-" + stamp.CStr();
  if (n > 1) kept += "-" + std::to_string(n);
  return kept + ".zsc";
}

// The caller must hold lock_. The pointer leads into kept_ and is invalid after the next push_back
// or erase.
cFileSystem::KeptFile* cFileSystem::FindKept(const std::string& path) {
  for (KeptFile& kept : kept_) {
    if (kept.path == path) return &kept;
  }
  return nullptr;
}

void cFileSystem::WatchFile(const cFS_File* file) {
  if (!file || file->GetHostPath().IsEmpty()) return;
  platform::ScopedLock hold(lock_);
  const std::string path = file->GetHostPath().CStr();
  if (KeptFile* kept = FindKept(path)) {
    // Damaged before and not written since: the bytes kept then are the ones on disk.
    kept->replaced = false;
    return;
  }
  KeptFile kept;
  kept.path = path;
  // A copy, because the bytes may have to outlive both the file object and the content on disk.
  if (file->GetData()) kept.bytes.assign(reinterpret_cast<const char*>(file->GetData()), static_cast<size_t>(file->GetSize()));
  kept_.push_back(std::move(kept));
}

void cFileSystem::MarkDamaged(const cFS_File* file) {
  if (!file || file->GetHostPath().IsEmpty()) return;
  platform::ScopedLock hold(lock_);
  KeptFile* kept = FindKept(file->GetHostPath().CStr());
  if (!kept) return;
  if (!kept->replaced) {
    kept->damaged = true;
    return;
  }
  // Written back while it ran: what it held goes aside now.
  const std::string path = kept->path;
  // Copied before the erase below destroys the entry that holds them.
  const std::string bytes = kept->bytes;
  kept_.erase(kept_.begin() + (kept - kept_.data()));
  PlaceKept(path, &bytes, file->GetFullPath(), false);
}

void cFileSystem::EndWatch(const cFS_File* file) {
  if (!file || file->GetHostPath().IsEmpty()) return;
  platform::ScopedLock hold(lock_);
  KeptFile* kept = FindKept(file->GetHostPath().CStr());
  // A damaged entry stays behind on purpose: KeepBeforeReplace needs its bytes at the next write.
  if (kept && !kept->damaged) kept_.erase(kept_.begin() + (kept - kept_.data()));
}

bool cFileSystem::PlaceKept(const std::string& hostPath, const std::string* bytes, const cString& shownName,
                            bool beforeWrite) {
  const cString stamp = UtcStamp();
  // Neither platform call overwrites an existing entry, so a taken name just leads to the next
  // number. Any other failure ends the search at once, and so do 1000 taken names.
  for (int32_t n = 1; n <= 1000; ++n) {
    const std::string name = KeptName(hostPath, stamp, n);
    const platform::PlaceResult result =
        bytes ? platform::CreateNewFile(name, bytes->data(), bytes->size()) : platform::RenameNoReplace(hostPath, name);
    if (result == platform::PlaceResult::kTaken) continue;
    if (result == platform::PlaceResult::kFailed) break;
    Log(cString("Kept the ") + (bytes ? "damaged" : "unreadable") + " file '" + shownName + "' as '" +
            name.substr(name.find_last_of('/') + 1).c_str() + "'.",
        0);
    return true;
  }
  Log(cString("Cannot keep the ") + (bytes ? "damaged" : "unreadable") + " file '" + shownName +
          "'. " + platform::LastFileError() + (beforeWrite ? ". The file is not written." : "."),
      2);
  return false;
}

bool cFileSystem::KeepBeforeReplace(const cFS_File& file) {
  platform::ScopedLock hold(lock_);
  const std::string path = file.GetHostPath().CStr();
  if (KeptFile* kept = FindKept(path)) {
    if (kept->damaged) {
      // On failure the entry stays in kept_, so the next flush of this path tries again.
      if (!PlaceKept(path, &kept->bytes, file.GetFullPath(), true)) return false;
      kept_.erase(kept_.begin() + (kept - kept_.data()));
    } else {
      // The check has found no fault so far. After this write kept_ may hold the only copy of the
      // old content, and the flag makes MarkDamaged place it at once.
      kept->replaced = true;
    }
  }
  // Asks the disk again, since the entry may have changed after the file was opened. Without
  // bytes, PlaceKept renames the entry itself.
  if (file.IsUnreadable() && platform::IsUnreadableEntry(path)) return PlaceKept(path, nullptr, file.GetFullPath(), true);
  return true;
}
