// The link to the external editor tool: a local stream socket that the tool listens on and the
// game connects to. The game sends named messages: a 32-bit little-endian length that counts what
// follows, a 64-byte name field (the name, a NUL, then zeros) and the payload. The tool sends
// command lines: a 32-bit little-endian length, then the line. Only a peer running as the same user is accepted.
//
// The game side is EditorLink; TheEditorLink() is the one the engine uses, at the path of
// EditorSocketPath(). The tool side (the test peer) is EditorListener.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/threads.h"

namespace platform {

constexpr size_t kEditorBufferSize = 131072;
constexpr size_t kEditorNameField = 64;
constexpr size_t kEditorMaxName = kEditorNameField - 1;
constexpr size_t kEditorMaxPayload = kEditorBufferSize - kEditorNameField;

// $QUILLAVEN_EDITOR_SOCKET, or "quillaven-editor.sock" in the per-user runtime folder.
std::string EditorSocketPath();

enum class EditorSendResult : uint8_t {
  Sent,
  NotRunning,   // no tool listens: nothing sent, nothing to report
  NameTooLong,  // refused: more than kEditorMaxName characters
  TooLarge,     // refused: payload over kEditorMaxPayload bytes
  Failed,       // the connection broke; it is dropped and looked up again next time
};

class EditorLink {
 public:
  explicit EditorLink(std::string socketPath);
  ~EditorLink();
  EditorLink(const EditorLink&) = delete;
  EditorLink& operator=(const EditorLink&) = delete;

  // The tool's socket exists and accepts a connection from this user (connects when needed).
  bool IsRunning();
  // Any thread; one message at a time. Blocks until the tool has taken the frame (bounded: a tool
  // that stops reading for seconds is dropped).
  EditorSendResult Send(const char* name, const void* payload, size_t length);
  // Main thread (the event pump): moves every complete command line received so far into lines,
  // oldest first. Connects when the tool has appeared since the last look (checked at most twice a
  // second). Never called inside Send, so a line never runs in the middle of a message.
  void Receive(std::vector<std::string>& lines);
  void Disconnect();
  // Looks for the tool somewhere else from now on (dropping the connection when it changes).
  void SetPath(const std::string& socketPath);

 private:
  bool ConnectLocked();
  bool DeadLocked();
  bool ParseLocked();
  void DropLocked();
  std::string path_;
  RecursiveMutex lock_;
  int fd_ = -1;
  std::string inbox_;               // bytes received and not yet a whole frame
  std::vector<std::string> ready_;  // whole lines not yet handed out
  uint32_t lastLook_ = 0;
  bool looked_ = false;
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
