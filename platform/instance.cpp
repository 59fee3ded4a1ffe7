#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

constexpr char kLockName[] = "quillaven.lock";
constexpr char kSocketName[] = "quillaven-instance.sock";
constexpr char kShowRequest[] = "show\n";

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

bool SameUser(int fd) {
  ucred cred;
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == geteuid();
}

}  // namespace

SingleInstance::~SingleInstance() { Release(); }

InstanceClaim SingleInstance::Claim(const std::string& folder) {
  Release();
  MakeFolder(folder);
  std::string lockPath = folder + "/" + kLockName;
  socketPath_ = folder + "/" + kSocketName;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceClaim::First;

  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    // Someone holds the lock. The request is best effort: a first copy still starting up may not
    // listen yet, and is running all the same.
    sockaddr_un addr;
    if (FillAddress(socketPath_, addr)) {
      int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s >= 0) {
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && SameUser(s))
          (void)!send(s, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL);
        close(s);
      }
    }
    socketPath_.clear();
    return InstanceClaim::AlreadyRunning;
  }
  lock_ = fd;

  // The lock makes us the only listener; a socket file left by a copy that died is stale.
  sockaddr_un addr;
  if (FillAddress(socketPath_, addr)) {
    unlink(socketPath_.c_str());
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s >= 0) {
      mode_t old = umask(0177);
      int bound = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      umask(old);
      if (bound == 0 && listen(s, 4) == 0) {
        listen_ = s;
      } else {
        close(s);
      }
    }
  }
  return InstanceClaim::First;
}

bool SingleInstance::TakeShowRequest() {
  if (listen_ < 0) return false;
  bool asked = false;
  for (;;) {
    int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A connection from this user is the request; its bytes are read only to be polite.
    if (SameUser(c)) {
      char buf[16];
      (void)!recv(c, buf, sizeof buf, MSG_DONTWAIT);
      asked = true;
    }
    close(c);
  }
  return asked;
}

void SingleInstance::Release() {
  if (listen_ >= 0) {
    close(listen_);
    unlink(socketPath_.c_str());
  }
  listen_ = -1;
  if (lock_ >= 0) close(lock_);  // the lock file stays: removing it would race a starting copy
  lock_ = -1;
  socketPath_.clear();
}

SingleInstance& TheInstance() {
  static SingleInstance instance;
  return instance;
}

}  // namespace platform
