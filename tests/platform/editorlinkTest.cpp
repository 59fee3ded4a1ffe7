/*
 * Exercises both ends of a local socket link: EditorLink is the game's side and EditorListener the
 * tool's. Named frames with a payload go from game to tool, and command lines come back. The link
 * finds the tool by its socket path when it is asked or sends, so it may be made before the tool
 * listens. Tests that send lines back to a link first wait for a frame from it, so that the tool
 * has its game before it answers. Plain sockets and forked processes play the peers that hang,
 * belong to another user or break off.
 */
#include "platform/editorlink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "tests/platform/platformTestSupport.h"

using namespace platform;

namespace {

// Polls until at least count frames arrived; gives up after about ten seconds of silence.
std::vector<EditorFrame> WaitFrames(EditorListener& tool, size_t count) {
  std::vector<EditorFrame> frames;
  // A poll can bring several frames at once, so the answer may be longer than count, and after
  // giving up it is shorter. Callers check the size before they index.
  for (int idle = 0; frames.size() < count && idle < 100; ++idle) {
    size_t before = frames.size();
    EXPECT_TRUE(tool.Poll(100, frames));
    if (frames.size() != before) idle = 0;
  }
  return frames;
}

std::vector<std::string> WaitLines(EditorLink& link, size_t count) {
  std::vector<std::string> lines;
  // Unlike WaitFrames this limit is on the whole wait, about ten seconds, and new lines do not
  // extend it.
  for (int i = 0; lines.size() < count && i < 1000; ++i) {
    link.Receive(lines);
    if (lines.size() < count) SleepMs(10);
  }
  return lines;
}

class EditorLinkTest : public ::testing::Test {
 protected:
  // Must stay above path_, whose initialiser uses it: members are initialised in the order they
  // are declared.
  TempFolder temp_;
  std::string path_ = temp_ / "editor.sock";
};

// A tool that listens and then never accepts or reads.
int ListenWithoutReading(const std::string& path, int backlog) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // Once listen succeeds the kernel completes connections by itself up to the backlog, so a link
  // can connect and write although accept is never called. The caller closes the descriptor.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(EditorLinkTest, FramesReachTheToolAndCommandLinesComeBack) {
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // Only the owner may connect; the mask leaves out the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EditorLink link(path_);
  ASSERT_TRUE(link.IsRunning());
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);
  const std::string line = "System: Activate...";
  EXPECT_EQ(link.Send("consoleoutput", line.data(), line.size()), EditorSendResult::Sent);
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  const std::string binary("\0\1\2", 3);
  EXPECT_EQ(link.Send("image 2 2", binary.data(), binary.size()), EditorSendResult::Sent);

  std::vector<EditorFrame> frames = WaitFrames(tool, 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].name, "start");
  EXPECT_EQ(frames[0].payload, "");
  EXPECT_EQ(frames[1].name, "consoleoutput");
  EXPECT_EQ(frames[1].payload, line);
  EXPECT_EQ(frames[2].name, "image 2 2");
  EXPECT_EQ(frames[2].payload, binary);

  // Lines arrive whole and unsplit, CR LF and all, in the order sent.
  ASSERT_TRUE(tool.SendLine("echo hello"));
  ASSERT_TRUE(tool.SendLine("sp Speed 2\r\nsp Size 3"));
  // An empty line is a frame too and must arrive as an empty string, not vanish.
  ASSERT_TRUE(tool.SendLine(""));
  EXPECT_EQ(WaitLines(link, 3), (std::vector<std::string>{"echo hello", "sp Speed 2\r\nsp Size 3", ""}));
}

TEST_F(EditorLinkTest, NamesAndPayloadsBeyondTheBufferAreRefused) {
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  EditorLink link(path_);
  const std::string longest(kEditorMaxName, 'n');
  const std::string largest(kEditorMaxPayload, 'p');

  EXPECT_EQ(link.Send((longest + "x").c_str(), "a", 1), EditorSendResult::NameTooLong);
  // The extra byte is the string's own closing zero, so the length still covers readable memory.
  EXPECT_EQ(link.Send("treedata", largest.data(), largest.size() + 1), EditorSendResult::TooLarge);

  // The limits themselves go through whole. The tool reads while the big frame is being sent.
  EditorSendResult result = EditorSendResult::Failed;
  std::thread sender([&] {
    result = link.Send(longest.c_str(), largest.data(), largest.size());
    link.Send("after", nullptr, 0);
  });
  std::vector<EditorFrame> frames = WaitFrames(tool, 2);
  // Joining first makes the result written by the other thread visible here without a race.
  sender.join();
  EXPECT_EQ(result, EditorSendResult::Sent);
  ASSERT_EQ(frames.size(), 2u) << "a refused message must send nothing at all";
  EXPECT_EQ(frames[0].name, longest);
  EXPECT_EQ(frames[0].payload, largest);
  EXPECT_EQ(frames[1].name, "after");
}

TEST_F(EditorLinkTest, SendsFromTwoThreadsNeverInterleave) {
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  EditorLink link(path_);
  constexpr int kEach = 300;
  auto send = [&](const char* name) {
    for (int i = 0; i < kEach; ++i) {
      // Sizes vary so that frames straddle the socket's buffer in every way.
      std::string payload = std::to_string(i) + ":" + std::string(size_t(i * 97 % 9000), name[0]);
      // A failed assertion leaves only this lambda, so that thread stops sending and WaitFrames
      // ends after its spell of silence.
      ASSERT_EQ(link.Send(name, payload.data(), payload.size()), EditorSendResult::Sent);
    }
  };
  std::thread main(send, "main");
  std::thread job(send, "job");
  std::vector<EditorFrame> frames = WaitFrames(tool, 2 * kEach);
  main.join();
  job.join();
  ASSERT_EQ(frames.size(), size_t(2 * kEach));
  int next[2] = {0, 0};
  for (const EditorFrame& f : frames) {
    ASSERT_TRUE(f.name == "main" || f.name == "job") << f.name;
    // The comparison picks the counter: 0 for main, 1 for job. Order is checked for each sender
    // alone, since the two may mix frame by frame in any way.
    int& expected = next[f.name == "job"];
    // The payload is rebuilt from its number: frame 2 of job is "2:" and 194 letters j, and frame
    // 93 wraps round to 21 letters. A piece of another frame inside it would break the match.
    std::string want = std::to_string(expected) + ":" + std::string(size_t(expected * 97 % 9000), f.name[0]);
    ASSERT_EQ(f.payload, want) << f.name << " frame " << expected;
    ++expected;
  }
}

TEST_F(EditorLinkTest, NoToolMeansNothingIsSentAndStaleSocketsAreReplaced) {
  EditorLink link(path_);
  EXPECT_FALSE(link.IsRunning());
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::NotRunning);

  {
    // A tool that died leaves its socket file behind: nobody answers on it.
    EditorListener dead;
    ASSERT_TRUE(dead.Listen(path_));
  }
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path_.c_str());
  // bind refuses a path that exists, so its success shows that the listener above removed its
  // file. Closing this socket does not remove the file, which leaves a path with nobody behind it.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(stale);
  EXPECT_FALSE(link.IsRunning());
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::NotRunning);

  EditorListener tool;
  // The left-over file has to be replaced here, whereas the live socket and the plain file below
  // must be left alone.
  ASSERT_TRUE(tool.Listen(path_));
  EditorListener second;
  EXPECT_FALSE(second.Listen(path_)) << "a live tool's socket is not taken over";
  temp_.Put("plain", "keep me");
  EXPECT_FALSE(second.Listen(temp_ / "plain"));
  std::string kept;
  EXPECT_TRUE(ReadWholeFile(temp_ / "plain", kept));
  EXPECT_EQ(kept, "keep me");

  EXPECT_TRUE(link.IsRunning());
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);
  ASSERT_EQ(WaitFrames(tool, 1).size(), 1u);

  // The tool goes away and comes back: the next message finds the new one.
  tool.Close();
  EXPECT_FALSE(link.IsRunning());
  ASSERT_TRUE(tool.Listen(path_));
  // No pause is needed after the tool closed in the ordinary way, unlike after the link dropped a
  // tool for a full queue.
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);
  EXPECT_EQ(WaitFrames(tool, 1).size(), 1u);
}

TEST_F(EditorLinkTest, PeersOfAnotherUserAreRefusedBothWays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  constexpr uid_t kNobody = 65534;
  // The other user has to be able to create the socket in this folder.
  chmod(temp_.path().c_str(), 0777);

  // A tool run by another user: the game does not talk to it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    EditorListener other;
    // The child reports only after it has tried to listen, so the parent's later refusal cannot
    // come from asking too early.
    char ok = setuid(kNobody) == 0 && other.Listen(path_) ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    std::vector<EditorFrame> frames;
    while (other.Poll(-1, frames)) {
      if (!frames.empty()) _exit(3);  // something got through
    }
    // The forked copy leaves through _exit so that it does not run on into the rest of the test
    // program.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies without reporting makes the read return
  // 0 instead of waiting for ever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 1);
  EditorLink link(path_);
  EXPECT_FALSE(link.IsRunning());
  EXPECT_EQ(link.Send("consoleoutput", "secret", 6), EditorSendResult::NotRunning);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by the signal means the child was still polling; had a frame arrived, it would have
  // exited with 3.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's tool received a frame";
  // A killed process leaves its socket file behind.
  unlink(path_.c_str());

  // A game run by another user reaching a socket left open by mistake: the tool refuses it.
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  // With the file open to everybody the connection itself succeeds, so the refusal has to come
  // from the tool's check of who is calling.
  chmod(path_.c_str(), 0666);
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setuid(kNobody) != 0) _exit(2);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path_.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
    // The first byte makes a little-endian length of 64: the name field alone, without a payload.
    unsigned char frame[4 + kEditorNameField] = {64};
    std::memcpy(frame + 4, "start", 5);
    (void)!write(s, frame, sizeof frame);
    _exit(0);
  }
  // The child is finished before the tool polls; its connection and bytes wait in the kernel until
  // then.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<EditorFrame> frames;
  for (int i = 0; i < 100 && tool.RefusedPeers() == 0; ++i) tool.Poll(100, frames);
  EXPECT_EQ(tool.RefusedPeers(), 1);
  EXPECT_TRUE(frames.empty());
  EXPECT_FALSE(tool.HasGame());
}

TEST_F(EditorLinkTest, ThePumpHandsOutLinesOnTheMainThread) {
  // Points the process's shared link at this test's socket before it is used below.
  ScopedEnv where("QUILLAVEN_EDITOR_SOCKET", path_.c_str());
  ClearMessages();
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  ASSERT_EQ(TheEditorLink().Send("start", nullptr, 0), EditorSendResult::Sent);
  ASSERT_EQ(WaitFrames(tool, 1).size(), 1u);
  ASSERT_TRUE(tool.SendLine("echo hello"));

  std::vector<std::string> lines;
  for (int i = 0; lines.empty() && i < 1000; ++i) {
    // The pump turns received lines into EditorLine messages on the calling thread; messages of
    // other types are thrown away here.
    PumpEvents();
    Message m;
    while (NextMessage(m)) {
      if (m.type == MessageType::EditorLine) lines.push_back(m.text);
    }
    if (lines.empty()) SleepMs(10);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"echo hello"}));
  // The shared link outlives this test, while the listener and the folder do not.
  TheEditorLink().Disconnect();
}

TEST_F(EditorLinkTest, AToolThatStopsReadingIsDroppedWithoutHoldingTheSenderAndItsLossesCounted) {
  const int tool = ListenWithoutReading(path_, 8);
  ASSERT_GE(tool, 0);
  EditorLink link(path_);
  const std::string payload(60000, 'x');
  int sent = 0;
  EditorSendResult result = EditorSendResult::Sent;
  const auto start = std::chrono::steady_clock::now();
  // Only accepted sends are counted; the one that ends the loop is not, which matters for the sum
  // of losses below.
  while (sent < 1000 && (result = link.Send("consoleoutput", payload.data(), payload.size())) == EditorSendResult::Sent)
    ++sent;
  EXPECT_LT(SecondsSince(start), 2.0) << "a send waited for the tool";
  EXPECT_EQ(result, EditorSendResult::Failed) << "the full queue drops the tool";
  // Each frame takes 68 bytes besides its payload, 4 for the length and 64 for the name, so the
  // queue alone must have held this many.
  EXPECT_GE(sent, int(kEditorQueueLimit / (payload.size() + 68)));

  // Looked for again at most twice a second; meanwhile messages are lost, and counted.
  EXPECT_EQ(link.Send("consoleoutput", "a", 1), EditorSendResult::NotRunning);
  EXPECT_FALSE(link.IsRunning());
  EXPECT_EQ(link.Send("consoleoutput", "b", 1), EditorSendResult::NotRunning);
  EXPECT_EQ(link.TakeDroppedCount(), 0u) << "reported once there is a tool again";
  // Longer than the half second between two searches, so the next send may connect again.
  SleepMs(600);
  EXPECT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);

  // What the tool can still read of the first connection: the frames that left the queue.
  const int first = accept(tool, nullptr, nullptr);
  ASSERT_GE(first, 0);
  std::string bytes;
  char chunk[65536];
  // The link has closed its end, so the read returns 0 after the last byte that got through.
  for (ssize_t n; (n = read(first, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
  int complete = 0;
  for (size_t pos = 0; bytes.size() - pos >= 4;) {
    uint32_t length;
    std::memcpy(&length, bytes.data() + pos, 4);
    // The connection may have been cut inside a frame; such a tail counts as lost.
    if (bytes.size() - pos - 4 < length) break;
    pos += 4 + length;
    ++complete;
  }
  close(first);
  // Lost are the accepted frames that never arrived, the failed send and the two sent while no
  // tool was looked for. With 20 accepted and 3 arrived that would be 17 + 1 + 2 = 20. Asking
  // IsRunning adds nothing.
  EXPECT_EQ(link.TakeDroppedCount(), size_t(sent - complete + 1 + 2)) << complete << " of " << sent << " arrived";
  EXPECT_EQ(link.TakeDroppedCount(), 0u);
  link.Disconnect();
  close(tool);
}

TEST_F(EditorLinkTest, AToolTooBusyToAcceptCountsAsNotRunningAtOnce) {
  const int tool = ListenWithoutReading(path_, 0);
  ASSERT_GE(tool, 0);
  // Fill the backlog the way a hung tool's callers would.
  std::vector<int> waiting;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path_.c_str());
  for (int i = 0; i < 16; ++i) {
    // Without blocking, a connect to a full backlog fails at once, which is how the loop sees that
    // it is full; a blocking one would wait.
    int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(c);
      break;
    }
    waiting.push_back(c);
  }
  ASSERT_LT(waiting.size(), 16u) << "the backlog never filled";
  EditorLink link(path_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(link.IsRunning());
  EXPECT_EQ(link.Send("consoleoutput", "a", 1), EditorSendResult::NotRunning);
  EXPECT_LT(SecondsSince(start), 1.0);
  EditorListener other;
  EXPECT_FALSE(other.Listen(path_)) << "a busy tool's socket is not taken over";
  for (int c : waiting) close(c);
  close(tool);
}

// Raw frames: a 32-bit little-endian length, then the bytes.
std::string Framed(const std::string& body, uint32_t claimed) {
  // The length is passed apart from the body so that a header can promise more than follows; 12
  // becomes the bytes 0C 00 00 00.
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char((claimed >> (8 * i)) & 0xFF);
  return out + body;
}

TEST_F(EditorLinkTest, AFrameOverTheBufferIsPassedOverUnheldAndTheLinkStays) {
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  EditorLink link(path_);
  ASSERT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);
  ASSERT_EQ(WaitFrames(tool, 1).size(), 1u);
  // One byte over, in pieces, with a line before and after it.
  const uint32_t over = uint32_t(kEditorBufferSize) + 1;
  ASSERT_TRUE(tool.SendLine("echo before"));
  ASSERT_TRUE(tool.SendRaw(Framed(std::string(70000, 'a'), over)));
  // Receiving between the two pieces makes the link meet the oversized frame while it is still
  // incomplete.
  std::vector<std::string> lines = WaitLines(link, 1);
  ASSERT_TRUE(tool.SendRaw(std::string(over - 70000, 'b')));
  ASSERT_TRUE(tool.SendLine("echo after"));
  // WaitLines starts from an empty list, so this loop adds to the line already received.
  for (int i = 0; lines.size() < 2 && i < 1000; ++i) {
    link.Receive(lines);
    if (lines.size() < 2) SleepMs(10);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"echo before", "echo after"}));
  // The claimed length is reported, and only once.
  EXPECT_EQ(link.TakeSkippedFrames(), std::vector<uint32_t>{over});
  EXPECT_TRUE(link.TakeSkippedFrames().empty());
  // A frame of exactly the buffer's size is a line.
  ASSERT_TRUE(tool.SendLine(std::string(kEditorBufferSize, 'c')));
  lines = WaitLines(link, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), kEditorBufferSize);
}

TEST_F(EditorLinkTest, AFrameCutByTheToolClosingRunsNothing) {
  EditorListener tool;
  ASSERT_TRUE(tool.Listen(path_));
  EditorLink link(path_);
  ASSERT_EQ(link.Send("start", nullptr, 0), EditorSendResult::Sent);
  ASSERT_EQ(WaitFrames(tool, 1).size(), 1u);
  ASSERT_TRUE(tool.SendLine("echo whole"));
  // Twelve bytes are promised and seven follow.
  ASSERT_TRUE(tool.SendRaw(Framed("echo cu", 12)));
  tool.DropGame();
  std::vector<std::string> lines;
  // Runs the full half second instead of stopping at the first line, so that a fragment delivered
  // late would still be caught. The whole line sent before the cut has to survive the closing.
  for (int i = 0; i < 50; ++i) {
    link.Receive(lines);
    SleepMs(10);
  }
  EXPECT_EQ(lines, std::vector<std::string>{"echo whole"});
}
