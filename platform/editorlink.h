// The link to the external editor tool: a local stream socket that the tool listens on and the
// game connects to. The game sends named messages: a 32-bit little-endian length that counts what
// follows, a 64-byte name field (the name, a NUL, then zeros) and the payload. The tool sends
// command lines: a 32-bit little-endian length, then the line. Only a peer running as the same user is accepted.
//
// The game side is EditorLink; TheEditorLink() is the one the engine uses, at the path of
// EditorSocketPath(). The tool side (the test peer) is EditorListener.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr size_t kEditorBufferSize = 131072;
constexpr size_t kEditorNameField = 64;
constexpr size_t kEditorMaxName = kEditorNameField - 1;
constexpr size_t kEditorMaxPayload = kEditorBufferSize - kEditorNameField;
// Frames waiting for the tool, in bytes; a tool that lets more pile up has stopped reading.
constexpr size_t kEditorQueueLimit = 32 * kEditorBufferSize;

// $QUILLAVEN_EDITOR_SOCKET, or "quillaven-editor.sock" in the per-user runtime folder.
std::string EditorSocketPath();

enum class EditorSendResult : uint8_t {
  Sent,
  NotRunning,   // no tool listens: nothing sent, nothing to report
  NameTooLong,  // refused: more than kEditorMaxName characters
  TooLarge,     // refused: payload over kEditorMaxPayload bytes
  Failed,       // the connection broke or the tool stopped reading; it is dropped
};

class EditorLink {
 public:
  explicit EditorLink(std::string socketPath);
  ~EditorLink();
  EditorLink(const EditorLink&) = delete;
  EditorLink& operator=(const EditorLink&) = delete;

  // The tool's socket exists and accepts a connection from this user (connects when needed).
  bool IsRunning();
  // Any thread; one message at a time, and never waiting for the tool: the frame joins a queue
  // that a thread of the link's own writes out. A tool whose queue passes kEditorQueueLimit has
  // stopped reading and is dropped; the link then looks for it again at most twice a second, and
  // counts the messages lost until it has a tool again (TakeDroppedCount). Connecting cannot
  // block either: a tool too busy to accept counts as not running.
  EditorSendResult Send(const char* name, const void* payload, size_t length);
  // Main thread (the event pump): moves every complete command line received so far into lines,
  // oldest first. Connects when the tool has appeared since the last look (checked at most twice a
  // second). Never called inside Send, so a line never runs in the middle of a message.
  void Receive(std::vector<std::string>& lines);
  // The sizes of the frames received since the last call that were over kEditorBufferSize and
  // so passed over unread (the connection stays), oldest first.
  std::vector<uint32_t> TakeSkippedFrames();
  // Gives the queue a quarter of a second to reach the tool, then drops the connection.
  void Disconnect();
  // Looks for the tool somewhere else from now on (dropping the connection when it changes).
  void SetPath(const std::string& socketPath);
  // The messages lost from the moment a tool was dropped for not reading until the link had a
  // tool again; answered once, after it has one (0 meanwhile and afterwards).
  size_t TakeDroppedCount();

 private:
  // eager: a send or a query may look at once, unless the tool was found hung or busy; the
  // pump's look (not eager) comes at most twice a second.
  bool ConnectLocked(bool eager);
  bool DeadLocked();
  bool ReadLocked();
  void ConsumeLocked(const char* data, size_t n);
  // hung: the tool stopped reading; what it misses from now on is counted.
  void DropLocked(bool hung);
  void WriteQueue();
  std::string path_;
  std::mutex lock_;
  std::condition_variable wake_;     // frames to write, or the end
  std::condition_variable drained_;  // the queue emptied or went with the connection
  std::thread writer_;
  bool stopping_ = false;
  int fd_ = -1;
  std::string inbox_;               // bytes received and not yet a whole frame
  size_t skip_ = 0;                 // bytes of an oversized frame still to pass over
  std::vector<uint32_t> skipped_;   // sizes of the frames passed over, not yet reported
  std::vector<std::string> ready_;  // whole lines not yet handed out
  std::deque<std::string> queue_;   // whole frames for the tool, the first perhaps begun
  size_t queuedBytes_ = 0;
  size_t headWritten_ = 0;  // bytes of the first frame already written
  uint32_t lastLook_ = 0;
  bool looked_ = false;
  bool backoff_ = false;  // the tool was hung or busy: look again only after the interval
  bool counting_ = false;  // dropped for not reading: count what is lost
  size_t lost_ = 0;
  size_t lostReport_ = 0;
};

EditorLink& TheEditorLink();

// A frame the tool received from the game.
struct EditorFrame {
  std::string name;
  std::string payload;
};

// The tool's side: listens at a path (mode 0600, a stale socket replaced), accepts one game at a
// time from the same user, reads its frames and sends it command lines.
class EditorListener {
 public:
  EditorListener() = default;
  ~EditorListener();
  EditorListener(const EditorListener&) = delete;
  EditorListener& operator=(const EditorListener&) = delete;

  // False when the path is taken by a live listener or cannot be created.
  bool Listen(const std::string& socketPath);
  // Waits up to timeoutMs (negative: for ever) for something to happen, accepts a waiting game,
  // and appends the frames that arrived. False when the wait itself failed.
  bool Poll(int timeoutMs, std::vector<EditorFrame>& frames);
  bool HasGame() const { return client_ >= 0; }
  // Sends one command line to the connected game. False when none is connected.
  bool SendLine(const std::string& line);
  // Sends the bytes as they are, framed or not (a test's damaged frames). False without a game.
  bool SendRaw(const std::string& bytes);
  // Closes the connection to the game and goes on listening.
  void DropGame();
  void Close();
  // Games refused because they ran as another user.
  int RefusedPeers() const { return refused_; }

 private:
  int listen_ = -1;
  int client_ = -1;
  std::string path_;
  std::string inbox_;
  int refused_ = 0;
};

}  // namespace platform
