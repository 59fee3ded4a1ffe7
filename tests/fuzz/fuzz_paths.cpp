// fuzz-links: qv_platform
// Names from scripts, saves and the editor link must never resolve outside their root.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"

static std::string gTop;

static void RemoveRoot() {
  std::error_code ec;
  std::filesystem::remove_all(gTop, ec);
}

static std::string MakeRoot() {
  char pattern[] = "/tmp/qv-fuzz-paths-XXXXXX";
  std::string root = mkdtemp(pattern);
  gTop = root;
  std::atexit(RemoveRoot);
  // A few folders and files so that the case-blind look-up has something to find.
  platform::MakeFolder(root + "/Data/Scripts/Levels");
  platform::MakeFolder(root + "/Data/fonts");
  platform::MakeFolder(root + "/data");
  platform::ReplaceFile(root + "/Data/Scripts/init.zsc", "x", 1);
  return root + "/Data";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = MakeRoot();
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();  // the engine passes C texts: the name ends at the first NUL
  std::string out;
  if (!platform::ResolvePath(root.c_str(), name.c_str(), out)) {
    if (!out.empty()) std::abort();
    return 0;
  }
  if (out != root && out.compare(0, root.size() + 1, root + "/") != 0) {
    std::fprintf(stderr, "escaped: '%s' -> '%s'\n", name.c_str(), out.c_str());
    std::abort();
  }
  // Below the root: no empty, "." or ".." component and no backslash survives.
  std::string rest = out.substr(root.size());
  if (rest.find('\\') != std::string::npos) std::abort();
  size_t pos = 0;
  while (pos < rest.size()) {
    if (rest[pos] != '/') std::abort();
    size_t next = rest.find('/', pos + 1);
    std::string comp = rest.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    if (comp.empty() || comp == "." || comp == "..") {
      std::fprintf(stderr, "bad component: '%s' -> '%s'\n", name.c_str(), out.c_str());
      std::abort();
    }
    if (next == std::string::npos) break;
    pos = next;
  }
  return 0;
}
