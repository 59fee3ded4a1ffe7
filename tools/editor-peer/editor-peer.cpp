// Plays the editor tool for tests: listens on the link's socket, prints every message the game
// sends as "<name>: <payload>" (one per line, control bytes escaped so that a payload never
// breaks a line; a payload over 1 KiB as "<N bytes, fnv1a64 <16 hex digits>>", and with --dump
// also written whole to DIR/<number>-<name>.bin), and sends the game the command lines given with
// --send and those read from standard input, in that order, once a game is connected.
//
// A line that starts with the byte 0x01 is a directive, never a command line (the game refuses
// lines with control characters), and sends the game damaged frames:
//   \x01oversize N   a frame claiming N bytes, followed by N bytes of 'x' in pieces
//   \x01cut TEXT     a frame claiming 8 bytes more than TEXT, then TEXT, then the connection closed
//   \x01hex HEX      the bytes the hexadecimal digits spell, as they are
//
//   editor-peer [--socket PATH] [--dump DIR] [--send "echo hello"]...
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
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

constexpr size_t kShownPayload = 1024;

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// A message name as a file name: letters, digits, '-' and '_' kept, anything else '_'.
std::string FileSafe(const std::string& name) {
  std::string out;
  for (unsigned char c : name) out += (std::isalnum(c) || c == '-' || c == '_') ? char(c) : '_';
  return out;
}

std::string Shown(const platform::EditorFrame& f, const std::string& dumpFolder, int& dumped) {
  if (f.payload.size() <= kShownPayload) return Printable(f.payload);
  char text[96];
  std::snprintf(text, sizeof text, "<%zu bytes, fnv1a64 %016llx>", f.payload.size(),
                static_cast<unsigned long long>(Fnv1a64(f.payload)));
  if (!dumpFolder.empty()) {
    char file[32];
    std::snprintf(file, sizeof file, "%04d-", ++dumped);
    const std::string path = dumpFolder + "/" + file + FileSafe(f.name) + ".bin";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(f.payload.data(), 1, f.payload.size(), out);
      std::fclose(out);
    } else {
      std::fprintf(stderr, "editor-peer: cannot write %s\n", path.c_str());
    }
  }
  return text;
}

std::string Header(uint32_t n) {
  std::string h(4, '\0');
  for (int i = 0; i < 4; ++i) h[size_t(i)] = char((n >> (8 * i)) & 0xFF);
  return h;
}

// Sends a directive's frames; false when the game is gone.
bool SendDirective(platform::EditorListener& listener, const std::string& line) {
  const std::string body = line.substr(1);
  if (body.rfind("oversize ", 0) == 0) {
    const unsigned long n = std::strtoul(body.c_str() + 9, nullptr, 10);
    if (!listener.SendRaw(Header(uint32_t(n)))) return false;
    const std::string piece(65536, 'x');
    for (unsigned long sent = 0; sent < n;) {
      const size_t take = std::min<unsigned long>(piece.size(), n - sent);
      if (!listener.SendRaw(piece.substr(0, take))) return false;
      sent += take;
    }
    return true;
  }
  if (body.rfind("cut ", 0) == 0) {
    const std::string text = body.substr(4);
    const bool sent = listener.SendRaw(Header(uint32_t(text.size() + 8)) + text);
    listener.DropGame();
    return sent;
  }
  if (body.rfind("hex ", 0) == 0) {
    std::string bytes;
    const std::string digits = body.substr(4);
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
      bytes += char(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16));
    }
    return listener.SendRaw(bytes);
  }
  std::fprintf(stderr, "editor-peer: unknown directive %s\n", Printable(body).c_str());
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: editor-peer [--socket PATH] [--dump DIR] [--send LINE]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = platform::EditorSocketPath();
  std::deque<std::string> outgoing;
  std::string dumpFolder;
  int dumped = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      path = argv[++i];
    } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      dumpFolder = argv[++i];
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
      std::printf("%s: %s\n", f.name.c_str(), Shown(f, dumpFolder, dumped).c_str());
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
      const std::string& line = outgoing.front();
      const bool sent = !line.empty() && line[0] == '\x01' ? SendDirective(listener, line) : listener.SendLine(line);
      if (!sent) break;
      outgoing.pop_front();
    }
  }
  listener.Close();
  return 0;
}
