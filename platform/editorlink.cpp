#include "platform/editorlink.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {

namespace {

constexpr uint32_t kLookIntervalMs = 500;
// The writer's wait for room in the socket, between looks at the queue.
constexpr int kWriterWaitMs = 50;
// How long Disconnect lets the queue drain.
constexpr auto kDisconnectDrain = std::chrono::milliseconds(250);

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool PeerIsSameUser(int fd) {
  ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
}

// Connects to a listening socket without waiting; -1 when nobody listens there, or when the
// listener's backlog is full (busy: someone listens but does not accept).
int ConnectTo(const std::string& path, bool* busy = nullptr) {
  if (busy) *busy = false;
  sockaddr_un addr;
  if (!FillAddress(path, addr) || !IsSocket(path)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int result;
  do {
    result = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (busy) *busy = errno == EAGAIN || errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

void PutLength(unsigned char* out, uint32_t n) {
  out[0] = uint8_t(n);
  out[1] = uint8_t(n >> 8);
  out[2] = uint8_t(n >> 16);
  out[3] = uint8_t(n >> 24);
}

uint32_t GetLength(const char* in) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes every byte of the pieces; false on error or timeout.
bool SendAll(int fd, iovec* pieces, int count) {
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = pieces;
    msg.msg_iovlen = size_t(count);
    ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_t left = size_t(n);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

// Reads what is waiting without blocking; false when the peer has gone or the read failed.
bool ReadAvailable(int fd, std::string& inbox) {
  char chunk[16384];
  for (;;) {
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      inbox.append(chunk, size_t(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

std::string EditorSocketPath() {
  const char* env = std::getenv("QUILLAVEN_EDITOR_SOCKET");
  if (env && *env) return env;
  return UserRuntimeFolder() + "/quillaven-editor.sock";
}

// ---- the game's side

EditorLink::EditorLink(std::string socketPath) : path_(std::move(socketPath)) {}

EditorLink::~EditorLink() {
  Disconnect();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void EditorLink::Disconnect() {
  std::unique_lock<std::mutex> hold(lock_);
  if (fd_ >= 0 && !queue_.empty())
    drained_.wait_for(hold, kDisconnectDrain, [this] { return queue_.empty() || fd_ < 0; });
  DropLocked(false);
}

// Keeps the whole lines that already arrived: a tool that sends a line and quits at once still
// has it executed. What was queued for the tool goes.
void EditorLink::DropLocked(bool hung) {
  if (fd_ >= 0) {
    ReadLocked();
    close(fd_);
  }
  fd_ = -1;
  // A frame cut by the drop is never a line.
  inbox_.clear();
  skip_ = 0;
  queue_.clear();
  queuedBytes_ = 0;
  headWritten_ = 0;
  drained_.notify_all();
  if (hung) {
    counting_ = true;
    backoff_ = true;
    looked_ = true;
    lastLook_ = TickCount();
  }
}

// Takes what the socket holds, a chunk at a time, into whole lines; the bytes of a frame over
// the buffer size are passed over as they come, so such a frame is never held, and the
// connection stays. False when the tool has closed its end or the socket failed.
bool EditorLink::ReadLocked() {
  char chunk[16384];
  for (;;) {
    ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      ConsumeLocked(chunk, size_t(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void EditorLink::ConsumeLocked(const char* data, size_t n) {
  while (n > 0) {
    if (skip_ > 0) {
      const size_t take = std::min(skip_, n);
      skip_ -= take;
      data += take;
      n -= take;
      continue;
    }
    inbox_.append(data, n);
    n = 0;
    size_t pos = 0;
    while (inbox_.size() - pos >= 4) {
      const uint32_t length = GetLength(inbox_.data() + pos);
      if (length > kEditorBufferSize) {
        skipped_.push_back(length);
        pos += 4;
        const size_t take = std::min(size_t(length), inbox_.size() - pos);
        pos += take;
        skip_ = length - take;
        continue;
      }
      if (inbox_.size() - pos - 4 < length) break;
      ready_.emplace_back(inbox_, pos + 4, length);
      pos += 4 + length;
    }
    inbox_.erase(0, pos);
  }
}

bool EditorLink::ConnectLocked(bool eager) {
  if (fd_ >= 0) return true;
  const uint32_t now = TickCount();
  if ((!eager || backoff_) && looked_ && now - lastLook_ < kLookIntervalMs) return false;
  looked_ = true;
  lastLook_ = now;
  bool busy = false;
  int fd = ConnectTo(path_, &busy);
  if (fd < 0) {
    if (busy) backoff_ = true;
    return false;
  }
  // The socket is private to its user, but the folder it lies in may not be: check who answers.
  if (!PeerIsSameUser(fd)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  inbox_.clear();
  backoff_ = false;
  if (counting_) {
    lostReport_ += lost_;
    lost_ = 0;
    counting_ = false;
  }
  if (!writer_.joinable()) writer_ = std::thread([this] { WriteQueue(); });
  return true;
}

// The writer: sends the queue's bytes as the socket takes them, and waits outside the lock while
// it takes none.
void EditorLink::WriteQueue() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    if (fd_ < 0 || queue_.empty()) {
      wake_.wait(hold);
      continue;
    }
    const std::string& head = queue_.front();
    const ssize_t n = send(fd_, head.data() + headWritten_, head.size() - headWritten_,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      headWritten_ += size_t(n);
      if (headWritten_ == head.size()) {
        queuedBytes_ -= head.size();
        queue_.pop_front();
        headWritten_ = 0;
        if (queue_.empty()) drained_.notify_all();
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      hold.unlock();
      poll(&p, 1, kWriterWaitMs);
      hold.lock();
      continue;
    }
    DropLocked(false);  // the tool went away
  }
}

// A connection whose tool has gone answers hang-up at once; a live one answers nothing or data.
bool EditorLink::DeadLocked() {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

bool EditorLink::IsRunning() {
  std::lock_guard<std::mutex> hold(lock_);
  if (fd_ >= 0 && DeadLocked()) DropLocked(false);
  return ConnectLocked(true);
}

EditorSendResult EditorLink::Send(const char* name, const void* payload, size_t length) {
  size_t nameLength = name ? std::strlen(name) : 0;
  if (nameLength > kEditorMaxName) return EditorSendResult::NameTooLong;
  if (length > kEditorMaxPayload) return EditorSendResult::TooLarge;

  std::string frame(4 + kEditorNameField + length, '\0');
  unsigned char* head = reinterpret_cast<unsigned char*>(frame.data());
  PutLength(head, uint32_t(kEditorNameField + length));
  if (nameLength) std::memcpy(head + 4, name, nameLength);
  if (length) std::memcpy(head + 4 + kEditorNameField, payload, length);

  std::lock_guard<std::mutex> hold(lock_);
  // A tool that restarted leaves a dead connection behind: look again before the first byte.
  if (fd_ >= 0 && DeadLocked()) DropLocked(false);
  if (!ConnectLocked(true)) {
    if (counting_) ++lost_;
    return EditorSendResult::NotRunning;
  }
  if (queuedBytes_ + frame.size() > kEditorQueueLimit) {
    // The tool has stopped reading; holding on would hold the game.
    lost_ += queue_.size() + 1;
    DropLocked(true);
    return EditorSendResult::Failed;
  }
  queuedBytes_ += frame.size();
  queue_.push_back(std::move(frame));
  wake_.notify_one();
  return EditorSendResult::Sent;
}

void EditorLink::Receive(std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> hold(lock_);
  if (fd_ < 0) ConnectLocked(false);
  if (fd_ >= 0 && !ReadLocked()) DropLocked(false);
  for (std::string& line : ready_) lines.push_back(std::move(line));
  ready_.clear();
}

std::vector<uint32_t> EditorLink::TakeSkippedFrames() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<uint32_t> sizes;
  sizes.swap(skipped_);
  return sizes;
}

void EditorLink::SetPath(const std::string& socketPath) {
  std::lock_guard<std::mutex> hold(lock_);
  if (socketPath == path_) return;
  DropLocked(false);
  path_ = socketPath;
  looked_ = false;
  backoff_ = false;
  counting_ = false;
  lost_ = 0;
}

size_t EditorLink::TakeDroppedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  const size_t n = lostReport_;
  lostReport_ = 0;
  return n;
}

EditorLink& TheEditorLink() {
  static EditorLink link(EditorSocketPath());
  // The setting is read at every use, as the tool is looked up at every use.
  link.SetPath(EditorSocketPath());
  return link;
}

// ---- the tool's side

EditorListener::~EditorListener() { Close(); }

void EditorListener::Close() {
  if (client_ >= 0) close(client_);
  client_ = -1;
  if (listen_ >= 0) {
    close(listen_);
    unlink(path_.c_str());
  }
  listen_ = -1;
  inbox_.clear();
}

bool EditorListener::Listen(const std::string& socketPath) {
  Close();
  sockaddr_un addr;
  if (!FillAddress(socketPath, addr)) return false;
  struct stat st;
  if (lstat(socketPath.c_str(), &st) == 0) {
    // Replace only a socket nobody answers on; never remove anything else found there.
    if (!S_ISSOCK(st.st_mode)) return false;
    bool busy = false;
    int live = ConnectTo(socketPath, &busy);
    if (live >= 0 || busy) {
      if (live >= 0) close(live);
      return false;
    }
    unlink(socketPath.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Created private (0600) from the start: no moment in which another user could connect.
  mode_t old = umask(0177);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (bound != 0 || chmod(socketPath.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    if (bound == 0) unlink(socketPath.c_str());
    close(fd);
    return false;
  }
  listen_ = fd;
  path_ = socketPath;
  return true;
}

bool EditorListener::Poll(int timeoutMs, std::vector<EditorFrame>& frames) {
  if (listen_ < 0) return false;
  pollfd p[2] = {{listen_, POLLIN, 0}, {client_, POLLIN, 0}};
  int n = poll(p, client_ >= 0 ? 2 : 1, timeoutMs);
  if (n < 0) return errno == EINTR;
  if (p[0].revents & POLLIN) {
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      if (!PeerIsSameUser(fd)) {
        close(fd);
        ++refused_;
      } else {
        // The newest game wins: an older connection is a game that went away or was replaced.
        if (client_ >= 0) close(client_);
        client_ = fd;
        inbox_.clear();
      }
    }
  }
  if (client_ >= 0) {
    bool alive = ReadAvailable(client_, inbox_);
    size_t pos = 0;
    while (inbox_.size() - pos >= 4) {
      uint32_t len = GetLength(inbox_.data() + pos);
      if (len < kEditorNameField || len > kEditorBufferSize) {
        inbox_.clear();
        pos = 0;
        alive = false;
        break;
      }
      if (inbox_.size() - pos - 4 < len) break;
      const char* field = inbox_.data() + pos + 4;
      EditorFrame frame;
      frame.name.assign(field, strnlen(field, kEditorNameField));
      frame.payload.assign(field + kEditorNameField, len - kEditorNameField);
      frames.push_back(std::move(frame));
      pos += 4 + len;
    }
    inbox_.erase(0, pos);
    if (!alive) {
      close(client_);
      client_ = -1;
      inbox_.clear();
    }
  }
  return true;
}

bool EditorListener::SendRaw(const std::string& bytes) {
  if (client_ < 0) return false;
  if (bytes.empty()) return true;
  iovec piece = {const_cast<char*>(bytes.data()), bytes.size()};
  return SendAll(client_, &piece, 1);
}

void EditorListener::DropGame() {
  if (client_ >= 0) close(client_);
  client_ = -1;
  inbox_.clear();
}

bool EditorListener::SendLine(const std::string& line) {
  if (client_ < 0 || line.size() > kEditorBufferSize) return false;
  unsigned char head[4];
  PutLength(head, uint32_t(line.size()));
  iovec pieces[2] = {{head, sizeof head}, {const_cast<char*>(line.data()), line.size()}};
  // The listener's own socket is non-blocking only for accepting; the client socket blocks.
  return SendAll(client_, pieces, line.empty() ? 1 : 2);
}

}  // namespace platform
