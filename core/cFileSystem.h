// The file system: every file the program reads or writes by name goes through here. A name picks
// its root by its first character ("@" the per-user folder, "#" the "User" folder, anything else
// the "Data" folder), the whole file is read into memory when it is opened, reading and writing
// work on that image, and a changed image is written back whole, atomically, when it is flushed or
// closed. An absent file opens empty and writable; folders are never created here.
//
//   cFS_File* file = cFileSystem::GetInstance()->Open("@Corvane\\Brindlewick\\config.zsc");
//   if (file->Exists()) { cString line = file->ReadLine(); ... }
//   cFileSystem::GetInstance()->Close(file);   // writes it back when it changed
//
// Names that would leave their root (an absolute path, a drive, ".." above the root) are refused
// with a log line; the file then opens as absent and accepts no writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/cArray.h"
#include "base/cSearchableArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "core/cModule.h"
#include "platform/threads.h"

class cFS_File {
 public:
  QV_POOLED("cFileSystem")

  cFS_File();
  ~cFS_File();
  cFS_File(const cFS_File&) = delete;
  cFS_File& operator=(const cFS_File&) = delete;

  // Reads folder/relativePath whole when it exists. False when the name is refused (it would
  // leave the folder); the file is then absent and not writable.
  bool Open(const cString& relativePath, const cString& folder);

  // Up to the next CR LF, which is dropped; a lone CR or LF stays in the line. The rest of the
  // image at its end; empty when nothing remains.
  cString ReadLine();
  // Copy what remains, at most n bytes, and advance the position by n. True only when all n bytes
  // were there.
  bool Read(void* buffer, int32_t n);
  bool ReadAt(int32_t offset, void* buffer, int32_t n);
  // Little-endian; a short tail fills the low bytes and leaves the rest of out. True only when
  // four bytes were there.
  bool ReadInt(int32_t& out);
  bool IsEndOfFile() const { return position_ >= size_; }

  // At the position; the image grows as needed (a gap behind a position past the end reads as
  // zero bytes). False, nothing changed, when the file is not writable or n is 0.
  bool Write(int32_t n, const void* bytes);
  bool WriteLine(const cString& text);  // the text and CR LF
  bool WriteInt(int32_t value);         // 4 bytes, little-endian
  bool WriteFrom(const cFS_File* other);  // other's whole image, when it is loaded
  // Drops the image, so that the next write starts a new content from the first byte.
  void FreeData();
  // Writes a changed image back in one piece (atomic replace: the old file stays whole until the
  // new one is complete). True when nothing had to be written or the write succeeded; false on
  // failure, which is logged and shown. Either way the image stays and counts as written.
  bool Flush();

  // Deletes the file this one was opened from (the resolved path: a refused name has none). The
  // image stays; the file counts as absent afterwards. False when there was no file to delete.
  bool Remove();

  bool Exists() const;
  // Something that is not a folder is at the name but cannot be read (no permission, a link that
  // leads nowhere, a FIFO): the file opens as absent, and before a write-back replaces it that
  // entry is renamed aside (cFileSystem::KeptName), so that nothing the user had is lost.
  bool IsUnreadable() const { return unreadable_; }
  cString GetFullPath() const;  // folder + "/" + relativePath, as named
  const cString& GetHostPath() const { return hostPath_; }  // on disk; empty when refused
  int32_t GetSize() const { return size_; }
  int32_t GetPosition() const { return position_; }
  void SetPosition(int32_t position) { position_ = position < 0 ? 0 : position; }
  bool IsWritable() const { return writable_; }
  bool IsLoaded() const { return loaded_; }
  bool IsModified() const { return modified_; }
  bool IsRefused() const { return refused_; }
  // The image (null when not loaded or empty); GetSize() bytes.
  const uint8_t* GetData() const { return data_; }

 private:
  bool Reserve(int32_t bytes);
  int32_t CopyOut(int32_t offset, void* buffer, int32_t n) const;

  bool exists_ = false;
  bool writable_ = false;
  bool found_ = false;
  bool existsElsewhere_ = false;
  bool loaded_ = false;
  bool modified_ = false;
  bool refused_ = false;
  bool unreadable_ = false;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
  int32_t position_ = 0;
  uint8_t* data_ = nullptr;
  cString relativePath_;
  cString folder_;
  cString hostPath_;  // the resolved path on disk
};

class cFileSystem : public cModule {
 public:
  QV_POOLED("cFileSystem")

  cFileSystem();  // registers the file-system singleton
  ~cFileSystem() override;

  // Never null: an absent file gives an empty, writable file.
  cFS_File* Open(const cString& name);
  // Flushes and deletes a file this system opened; any other pointer is left alone. Answers the
  // flush's result (false when a changed file could not be written back).
  bool Close(cFS_File* file);
  void Init();
  void Shutdown();
  bool IsInitialised() const { return initialised_; }

  // A data file a loader looked for and did without (a picture, a sound: their absence is
  // otherwise silent). With QUILLAVEN_LOG_MISSING set, as tests and test runs do, it is logged
  // as "Data file '" + path + "' not found." once per path for the life of this file system.
  void ReportMissing(const cString& path);

  // The root and the name below it that a name resolves to ("@x" -> per-user folder and "x").
  static void SplitName(const cString& name, cString& folder, cString& relativePath);
  int32_t GetOpenFileCount() const { return openFiles_.count; }
  // Anything but a folder is at the name, readable or not; the file is not read.
  static bool FileExists(const cString& name);

  // Damaged files. A script checked as it runs (cInterpreter::RunCheckedScript) is watched: its
  // bytes are kept while it runs. Once it is found damaged they stay kept until the file is next
  // written back, and that write first puts them into a file of their own (KeptName, never over
  // an existing file); should the file have been replaced while it ran, they are put there at
  // once. Ending the watch of a whole file forgets its bytes.
  void WatchFile(const cFS_File* file);
  void MarkDamaged(const cFS_File* file);
  void EndWatch(const cFS_File* file);
  // "<folder>/<name less its extension>.damaged-<stamp>.zsc", with "-<n>" before ".zsc" for
  // n above 1: where a damaged or unreadable file is kept.
  static std::string KeptName(const std::string& hostPath, const cString& stamp, int32_t n);
  // The UTC time as "%04d%02d%02d-%02d%02d%02d": the stamp of kept files and world backups.
  static cString UtcStamp();

  static cFileSystem* GetInstance();

 private:
  struct KeptFile {
    std::string path;   // on disk
    std::string bytes;  // as read when the watch began
    bool damaged = false;
    bool replaced = false;  // written back while the watch ran
  };
  // Before file's image replaces what is on disk: kept bytes go aside, an unreadable entry is
  // renamed aside. False (logged) when that failed: the file must then stay as it is.
  bool KeepBeforeReplace(const cFS_File& file);
  // Puts bytes (or, without them, the entry at hostPath itself) under the first free kept name.
  // beforeWrite: a failure keeps the file from being written, and the log line says so.
  bool PlaceKept(const std::string& hostPath, const std::string* bytes, const cString& shownName, bool beforeWrite);
  KeptFile* FindKept(const std::string& path);

  bool diskFiles_ = true;
  cArray<cFS_File*> openFiles_;
  bool initialised_ = false;
  bool shutDown_ = false;
  std::vector<KeptFile> kept_;
  cSearchableArray reportedMissing_;  // the paths, owned
  // The main thread and the job thread both open and close files.
  platform::RecursiveMutex lock_;

  friend class cFS_File;
};
