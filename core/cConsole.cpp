#include "core/cConsole.h"

#include <cstdio>
#include <string>
#include <utility>

#include "base/BaseLog.h"
#include "core/cInterpreter.h"
#include "core/cJobHandler.h"

namespace {

cConsole* g_console = nullptr;
cConsole* g_logConsole = nullptr;
ConsoleForwardHook g_forwardHook = nullptr;

// A forwarding hook that logs (a refused send, say) must not forward its own line again.
thread_local bool t_forwarding = false;

void BaseLogToConsole(const char* message, int level) { Log(message, level); }

// The console's own command line: echoed with the current module as a prompt, then run.
void RunTypedLine(const cString& line) {
  cInterpreter* interpreter = GetInterpreter();
  const cString current = interpreter ? interpreter->GetCurrentModuleName() : cString();
  Log(cString("*") + current + ">" + line, 0);
  if (interpreter) interpreter->Execute(nullptr, line);
  Log(" ", 0);
}

// Control characters are written as escapes (\n, \r, \t, \xHH), so that a logged text can
// neither start a line of its own, which would pass for a log line, nor drive the terminal.
void EchoToStandardError(const cString& line) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(static_cast<std::size_t>(line.GetLength()) + 1);
  for (const char* p = line.CStr(); *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  out += '\n';
  // One write per line, so lines from the two threads never interleave within a line.
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

cConsole::cConsole() { g_console = this; }

cConsole::~cConsole() {
  for (int32_t i = 0; i < lines_.count; ++i) delete lines_[i];
  for (int32_t i = 0; i < pendingLines_.count; ++i) cString::Delete(pendingLines_[i]);
  pendingLines_.Free();
  lines_.Free();
  scratch_.Free();
  if (g_console == this) g_console = nullptr;
  // Nothing may log into a deleted console; lines after this point are dropped.
  if (g_logConsole == this) SetLogConsole(nullptr);
}

cConsole* cConsole::GetInstance() { return g_console; }

void cConsole::Init() {
  if (initialised_) return;
  SetSize(kRingSize);
  Clear();
  initialised_ = true;
}

void cConsole::Shutdown() {
  SetSize(0);
  initialised_ = false;
  shutDown_ = true;
}

cString cConsole::FormatLine(int32_t level, const cString& message, const cString& moduleName,
                             const cString& moduleType) {
  cString line;
  if (!moduleName.IsEmpty()) line += moduleName;
  if (!moduleType.IsEmpty()) {
    line += "[";
    line += moduleType;
    line += "]";
  }
  if (!moduleName.IsEmpty() || !moduleType.IsEmpty()) line += ": ";
  if (level == 2 || level == 3) {
    line += "Warning: ";
  } else if (level == 4) {
    line += "Error: ";
  }
  line += message;
  return line;
}

void cConsole::Print(int32_t level, const cString& message, const cString& moduleName,
                     const cString& moduleType) {
  cString line;
  {
    platform::ScopedLock hold(lock_);
    if (lines_.count > 0) {
      // The oldest entry is overwritten in place; nothing is allocated per line but the texts.
      cConsoleLine* entry = lines_[writePos_];
      entry->message = message;
      entry->moduleName = moduleName;
      entry->moduleType = moduleType;
      entry->level = level;
      writePos_ = (writePos_ + 1) % lines_.count;
    }
    line = FormatLine(level, message, moduleName, moduleType);
  }
  EchoToStandardError(line);
  if (g_forwardHook && !t_forwarding) {
    t_forwarding = true;
    g_forwardHook(line.CStr(), line.GetLength());
    t_forwarding = false;
  }
}

const cConsoleLine* cConsole::GetLine(int32_t age) const {
  const int32_t size = lines_.count;
  // Ages beyond the ring would wrap onto newer lines again.
  if (size <= 0 || age < 1 || age > size) return nullptr;
  int32_t index = writePos_ - age;
  if (index < 0) index += size;
  if (index < 0 || index >= size) return nullptr;
  return lines_[index];
}

void cConsole::Clear() {
  platform::ScopedLock hold(lock_);
  writePos_ = 0;
  for (int32_t i = 0; i < lines_.count; ++i) {
    cConsoleLine* entry = lines_[i];
    entry->message = "";
    entry->moduleName = "";
    entry->moduleType = "";
    entry->level = 0;
  }
}

void cConsole::SetSize(int32_t n) {
  if (n < 0) n = 0;
  platform::ScopedLock hold(lock_);
  const int32_t oldSize = lines_.count;
  if (!scratch_.SetSize(n)) return;
  // Entry i of the new ring holds the line of age n - i. Only ages the old ring holds are taken
  // over, so an entry is never taken twice when the ring grows after it has wrapped.
  cArray<bool> taken;
  if (!taken.SetSize(oldSize)) return;
  for (int32_t i = 0; i < oldSize; ++i) taken[i] = false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t age = n - i;
    cConsoleLine* entry = nullptr;
    if (age <= oldSize) {
      int32_t index = writePos_ - age;
      if (index < 0) index += oldSize;
      entry = lines_[index];
      taken[index] = true;
    } else {
      entry = new cConsoleLine;
      if (!entry) {
        // The memory manager refused: keep the old ring. Fresh entries come first (oldest ages).
        for (int32_t k = 0; k < i; ++k) delete scratch_[k];
        scratch_.SetSize(0);
        return;
      }
    }
    scratch_[i] = entry;
  }
  for (int32_t i = 0; i < oldSize; ++i) {
    if (!taken[i]) delete lines_[i];
  }
  // The ring takes the scratch storage; the old ring's storage becomes the next scratch.
  cArray<cConsoleLine*> old = std::move(lines_);
  lines_ = std::move(scratch_);
  scratch_ = std::move(old);
  scratch_.SetSize(0);
  writePos_ = 0;
}

void cConsole::CloseInput() {
  inputLine_ = "";
  open_ = false;
}

void cConsole::OnChar(int32_t character) {
  if (!open_) return;
  switch (character) {
    case 8: {
      const int32_t length = inputLine_.GetLength();
      if (length > 0) inputLine_ = inputLine_.Left(length - 1);
      break;
    }
    case 27:
      inputLine_ = "";
      break;
    case 13: {
      // A typed command must not run beside a job (a world load owns the tree meanwhile), and
      // waiting here would stop the frames the load waits for.
      cJobHandler* jobs = cJobHandler::GetInstance();
      if (jobs && jobs->GetJobCount() > 0) {
        if (cString* waiting = new cString(inputLine_)) pendingLines_.Add(waiting);
      } else {
        const cString line = inputLine_;
        RunTypedLine(line);
      }
      inputLine_ = "";
      break;
    }
    default:
      // Characters arrive as UTF-16 units; the engine's texts are 8-bit.
      if (character > 0 && character < 256) inputLine_.AppendChar(static_cast<char>(character));
      break;
  }
}

void cConsole::RunPendingLines() {
  cJobHandler* jobs = cJobHandler::GetInstance();
  while (pendingLines_.count > 0 && !(jobs && jobs->GetJobCount() > 0)) {
    cString* line = pendingLines_[0];
    pendingLines_.RemoveAt(0);
    RunTypedLine(*line);
    cString::Delete(line);
  }
}

void cConsole::CopyNewestLines(int32_t count, cString* out) {
  platform::ScopedLock hold(lock_);
  for (int32_t i = 0; i < count; ++i) {
    const cConsoleLine* line = GetLine(count - i);
    if (!line || (line->message.IsEmpty() && line->moduleName.IsEmpty() && line->moduleType.IsEmpty())) {
      out[i] = "";
    } else {
      out[i] = FormatLine(line->level, line->message, line->moduleName, line->moduleType);
    }
  }
}

void SetConsoleForwardHook(ConsoleForwardHook hook) { g_forwardHook = hook; }

void Log(cString message, int32_t level, cString moduleName, cString moduleType) {
  cConsole* console = g_logConsole;
  if (console) console->Print(level, message, moduleName, moduleType);
}

void SetLogConsole(cConsole* console) {
  g_logConsole = console;
  SetBaseLogHook(console ? BaseLogToConsole : nullptr);
}

cConsole* GetLogConsole() { return g_logConsole; }
