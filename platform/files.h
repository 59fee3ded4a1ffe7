// Files and folders for the engine. Every name that comes from the engine, its data or its users
// goes through ResolvePath first: backslashes read as slashes, each component found exactly or,
// failing that, case-blind among the folder's entries (the data spell the same folders several
// ways), and names that would leave their root refused. The other calls take the resolved path.
// Every write replaces its file atomically, so a crash leaves the old file or the new one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Resolves name below root into out. Root is a folder the program chose (the data folder, "User",
// the per-user folder); it is looked up the same way but never refused. The name is refused (false,
// out cleared) when it is absolute, starts with a drive ("C:"), or climbs above root with "..".
// Components that do not exist yet (a file about to be created) are kept as given; once one is
// missing the rest are not looked up. An empty name resolves to root itself.
bool ResolvePath(const char* root, const char* name, std::string& out);

// Reads the whole file. False (out empty) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Replaces the file's content atomically: a temporary file in the same folder is written, flushed
// to disk and renamed over the target, and the folder flushed. On any failure the target keeps its
// old content, the temporary file is removed and the answer is false.
bool ReplaceFile(const std::string& path, const void* data, size_t size);

// What a write or rename that must never replace a file did.
enum class PlaceResult { kPlaced, kTaken, kFailed };
// Creates the file with the data only while nothing is at that name: a temporary file is written,
// flushed and then moved to the name in one step that fails when the name is taken (kTaken, nothing
// written). A crash leaves the name free or the file whole.
PlaceResult CreateNewFile(const std::string& path, const void* data, size_t size);
// Renames from to to unless something is at to already (kTaken, nothing moved).
PlaceResult RenameNoReplace(const std::string& from, const std::string& to);

// Something other than a folder is at the path (a file, a link, a FIFO) but it cannot be read as a
// regular file: no permission, a link that leads nowhere, a FIFO.
bool IsUnreadableEntry(const std::string& path);

// Removes the temporary files that replacing writers which have since died left in the folder.
void SweepTemporaries(const std::string& folder);

// The reason for the calling thread's last failed file call, for log lines.
const char* LastFileError();

bool Exists(const std::string& path);      // a file or a folder
bool IsFile(const std::string& path);      // a regular file (or a link to one)
bool IsFolder(const std::string& path);
// Present without read-only permission, or absent in a folder that can be written.
bool IsWritable(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when absent
bool RemoveFile(const std::string& path);   // a file only; false when absent
bool MakeFolder(const std::string& path);   // with its parents; true when it already exists

// Entries of a folder whose names match pattern ('*' any run, '?' exactly one character, letters
// case-blind), sorted by name; "." and ".." are never listed. False when the folder cannot be read.
struct FolderEntry {
  std::string name;
  bool folder = false;
  int64_t size = 0;
};
bool ListFolder(const std::string& folder, const char* pattern, std::vector<FolderEntry>& out);
bool MatchPattern(const char* pattern, const char* name);

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute. No trailing slash.
std::string UserDataFolder();
// $XDG_RUNTIME_DIR, or the per-user data folder.
std::string UserRuntimeFolder();

// An existing file that the calling user may not write.
bool IsReadOnly(const std::string& path);
// A regular file that can be opened for reading.
bool CanRead(const std::string& path);
// The file as a stdio stream for reading, for libraries that read through stdio; null when it is
// not a regular file that can be read. The caller closes it (fclose).
std::FILE* OpenStdioRead(const std::string& path);

// One open file, for readers that want a handle rather than a whole image, and for writers that
// produce a file piece by piece. Only regular files open: a FIFO, a device or a folder where a file
// should be is refused at once (the open never waits for a writer). OpenReplace writes a temporary
// file that Commit puts in place atomically (Close without Commit throws it away); Open is the
// direct form, an access and a disposition as the base library's cFile takes them. Moves only.
class RawFile {
 public:
  enum Access : uint32_t {
    kAccessRead = 1,
    kAccessWrite = 2,
  };
  enum Disposition : uint32_t {
    kCreateNew = 1,         // fails when the file exists
    kCreateAlways = 2,      // created, or emptied when it exists
    kOpenExisting = 3,      // fails when the file is absent
    kOpenAlways = 4,        // opened, or created when absent
    kTruncateExisting = 5,  // emptied; fails when the file is absent
  };

  RawFile() = default;
  ~RawFile();
  RawFile(RawFile&& other) noexcept;
  RawFile& operator=(RawFile&& other) noexcept;
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  bool OpenRead(const std::string& path);
  bool OpenReplace(const std::string& path);
  bool Open(const std::string& path, uint32_t access, uint32_t disposition);
  bool IsOpen() const { return fd_ >= 0; }

  // Bytes moved, or -1 on failure. Read answers fewer than n only at the end of the file. Write
  // answers fewer than n when the rest could not be written (a replacing writer then refuses to
  // commit), -1 when nothing could.
  int64_t Read(void* buffer, size_t n);
  int64_t Write(const void* buffer, size_t n);
  int64_t Size() const;  // of the open file; -1 when closed

  // Replacing writers only: flush, rename over the target, flush the folder. The file is closed
  // afterwards.
  bool Commit();
  void Close();

 private:
  bool OpenFile(const std::string& path, int flags, const char* failure);
  int fd_ = -1;
  bool replacing_ = false;
  bool failed_ = false;  // a write failed: Commit refuses
  std::string target_;
  std::string temp_;
};

}  // namespace platform
