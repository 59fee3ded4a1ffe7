// One running copy per user. The first start holds a lock file in the per-user runtime folder and
// listens on a local socket beside it; a later start finds the lock held, asks the first through
// the socket to show and raise its window, and is told "already running". The first one's event
// pump reports the request as a Show message (platform/events.h).
#pragma once
#include <string>

namespace platform {

enum class InstanceClaim : unsigned char {
  First,           // this is the only running copy; the lock is held until Release
  AlreadyRunning,  // another copy holds the lock and was asked to show itself
};

class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // folder: where the lock and the socket lie (created when missing). A folder that cannot hold
  // them never stops the program: the claim then answers First without a lock.
  InstanceClaim Claim(const std::string& folder);
  // True once for every show request that arrived since the last call. Never blocks.
  bool TakeShowRequest();
  void Release();
  bool Holds() const { return lock_ >= 0; }

 private:
  int lock_ = -1;
  int listen_ = -1;
  std::string socketPath_;
};

// The program's own claim (made with UserRuntimeFolder() of platform/files.h); the event pump asks
// it for show requests.
SingleInstance& TheInstance();

}  // namespace platform
