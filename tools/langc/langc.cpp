// langc: compiles the readable text list of a language into the game's language table and writes
// the character script that maps typed characters to glyph numbers.
//
//   langc <texts.txt> <table.zln> <chars.zsc>
//
// The text list is UTF-8, one entry per line: a text id (A-Z, 0-9, '_'), blanks, then the text.
// Lines that are empty or start with '#' are skipped ('#' inside a text is the widget's colour
// markup). The text runs to the end of the line without trailing blanks; wrapped in double quotes
// it keeps the blanks at its ends. Escapes: \n line feed, \" quote, \\ backslash.
//
// Glyph numbers are Latin-1: the character U+00nn is glyph nn. In the table a glyph byte is
// written as it stands, except that 0xFF opens the text widget's three-byte code, so U+00FF is
// written as that code. Characters beyond U+00FF have no glyph and are refused, as are empty texts
// (an empty text would shift every later id onto the wrong text) and ids given twice.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tools/common/ToolSupport.h"

namespace {

int errors = 0;

void Error(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
  ++errors;
}

// UTF-8 to code points; false on a malformed sequence.
bool DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

bool ValidId(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// One text of the list in glyph bytes, or false with a message.
bool EncodeText(const std::string& where, const std::string& raw, std::string& out) {
  std::string text = raw;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::vector<uint32_t> cps;
  if (!DecodeUtf8(text, cps)) {
    Error(where, "text is not UTF-8");
    return false;
  }
  out.clear();
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (c == '\\') {
      uint32_t n = i + 1 < cps.size() ? cps[++i] : 0;
      if (n == 'n') {
        c = '\n';
      } else if (n == '"' || n == '\\') {
        c = n;
      } else {
        Error(where, "unknown escape");
        return false;
      }
    }
    if (c == 0 || c == '\r' || (c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0)) {
      Error(where, "control character in text");
      return false;
    }
    if (c > 0xFF) {
      Error(where, "character U+" + std::to_string(c) + " has no glyph");
      return false;
    }
    if (c == 0xFF) {
      // Glyph 255 through the three-byte code: 0xFF, b1, b2 with b1 * 128 + b2 - 16512 = 255.
      out += '\xFF';
      out += static_cast<char>(0x82);
      out += static_cast<char>(0x7F);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.empty()) {
    Error(where, "empty text");
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  if (toolsupport::WriteWhole(path, bytes.data(), bytes.size())) return true;
  Error(path, "cannot write");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: langc <texts.txt> <table.zln> <chars.zsc>\n");
    return 2;
  }
  std::vector<std::string> lines;
  if (!toolsupport::ReadLines(argv[1], lines)) {
    Error(argv[1], "cannot read");
    return 1;
  }
  std::string table;
  std::set<std::string> seen;
  int lineNo = 0;
  for (const std::string& line : lines) {
    ++lineNo;
    std::string where = std::string(argv[1]) + ":" + std::to_string(lineNo);
    if (line.empty() || line[0] == '#') continue;
    size_t idEnd = line.find_first_of(" \t");
    std::string id = line.substr(0, idEnd);
    size_t textStart = idEnd == std::string::npos ? line.size() : line.find_first_not_of(" \t", idEnd);
    if (textStart == std::string::npos) textStart = line.size();
    std::string raw = line.substr(textStart);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
    if (!ValidId(id)) {
      Error(where, "bad text id '" + id + "'");
      continue;
    }
    if (!seen.insert(id).second) {
      Error(where, "text id " + id + " given twice");
      continue;
    }
    std::string text;
    if (!EncodeText(where + " (" + id + ")", raw, text)) continue;
    table += id;
    table += '\0';
    table += text;
    table += '\0';
  }
  if (errors) return 1;

  // Every character that has a glyph, in code order; lines end with CR LF as all scripts do.
  std::string chars;
  char buf[32];
  for (int code = 0x20; code <= 0xFF; ++code) {
    if (code >= 0x7F && code < 0xA0) continue;
    std::snprintf(buf, sizeof buf, "char %04X %d\r\n", code, code);
    chars += buf;
  }
  bool ok = WriteFile(argv[2], table) && WriteFile(argv[3], chars);
  return ok ? 0 : 1;
}
