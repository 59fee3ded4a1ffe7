// Plays the editor tool for tests: listens on the link's socket, prints every message the game
// sends as "<name>: <payload>" (one per line, control bytes escaped so that a payload never
// breaks a line), and sends the game the command lines given with --send and those read from
// standard input, in that order, once a game is connected.
//
//   editor-peer [--socket PATH] [--send "echo hello"]...
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/editorlink.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

int Usage() {
  std::fprintf(stderr, "usage: editor-peer [--socket PATH] [--send LINE]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = platform::EditorSocketPath();
  std::deque<std::string> outgoing;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      path = argv[++i];
    } else if (std::strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
      outgoing.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  platform::EditorListener listener;
  if (!listener.Listen(path)) {
    std::fprintf(stderr, "editor-peer: cannot listen on %s\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "editor-peer: listening on %s\n", path.c_str());

  bool stdinOpen = true;
  std::string stdinText;
  std::vector<platform::EditorFrame> frames;
  while (!gStop) {
    if (!listener.Poll(50, frames)) break;
    for (const platform::EditorFrame& f : frames) {
      std::printf("%s: %s\n", f.name.c_str(), Printable(f.payload).c_str());
    }
    if (!frames.empty()) std::fflush(stdout);
    frames.clear();

    while (stdinOpen) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
      char chunk[4096];
      ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) {
        stdinOpen = false;
        break;
      }
      stdinText.append(chunk, size_t(n));
      size_t eol;
      while ((eol = stdinText.find('\n')) != std::string::npos) {
        std::string line = stdinText.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        outgoing.push_back(line);
        stdinText.erase(0, eol + 1);
      }
    }

    while (listener.HasGame() && !outgoing.empty()) {
      if (!listener.SendLine(outgoing.front())) break;
      outgoing.pop_front();
    }
  }
  listener.Close();
  return 0;
}
