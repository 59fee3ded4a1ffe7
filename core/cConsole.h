// The console and the log. Every diagnostic of the engine and the game goes through Log(), which
// hands the line to the log console: a ring of the last 1024 lines (drawn by the console view),
// echoed to standard error one line at a time and forwarded to the editor tool as
// "consoleoutput" once the application has installed its forwarding hook. Lines logged before a
// log console is set are dropped.
//
//   Log("Initialized.", 0, "FileSystem", "FILESYSTEM");   // FileSystem[FILESYSTEM]: Initialized.
//
// Levels: 0 and 1 information, 2 and 3 warnings ("Warning: "), 4 errors ("Error: ").
#pragma once
#include <cstdint>

#include "base/cArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "platform/threads.h"

// One entry of the ring: the message as logged, without any prefix.
struct cConsoleLine {
  cString message;
  cString moduleName;
  cString moduleType;
  int32_t level = 0;

  QV_POOLED("cConsole")
};

class cConsole {
 public:
  static constexpr int32_t kRingSize = 1024;

  cConsole();  // registers the console singleton
  ~cConsole();
  cConsole(const cConsole&) = delete;
  cConsole& operator=(const cConsole&) = delete;

  QV_POOLED("cConsole")

  // Once only: ring of kRingSize empty lines.
  void Init();
  // Frees every entry; the application calls it before deleting the console.
  void Shutdown();

  // Stores one line, echoes it to standard error and forwards it to the editor tool.
  void Print(int32_t level, const cString& message, const cString& moduleName,
             const cString& moduleType);
  // The line `age` places before the write position: 1 is the newest, the ring size the oldest.
  // Null when the ring is empty or the age lies outside 1 .. ring size.
  const cConsoleLine* GetLine(int32_t age) const;
  void Clear();
  // Resizes the ring keeping the newest lines; afterwards the newest kept line is at index n - 1.
  void SetSize(int32_t n);
  int32_t GetSize() const { return lines_.count; }
  // The display texts of the `count` newest lines, oldest first, copied under the console's lock
  // (the job thread logs while the main thread draws): out[i] is the line of age count - i, empty
  // where the ring has no line or an empty entry.
  void CopyNewestLines(int32_t count, cString* out);

  // The input line. Only active while open; the root interface feeds every typed character.
  // Enter runs the line at once when no job is queued; otherwise the line waits for
  // RunPendingLines, since a queued load needs frames to finish.
  void OnChar(int32_t character);
  // Runs the lines Enter left waiting, once the job queue is empty; the console view calls it
  // every frame.
  void RunPendingLines();
  int32_t GetPendingLineCount() const { return pendingLines_.count; }
  void CloseInput();
  void SetOpen(bool open) { open_ = open; }
  bool IsOpen() const { return open_; }
  const cString& GetInputLine() const { return inputLine_; }

  bool IsInitialised() const { return initialised_; }
  static cConsole* GetInstance();

  // The text a line shows: "Name[TYPE]: Warning: message".
  static cString FormatLine(int32_t level, const cString& message, const cString& moduleName,
                            const cString& moduleType);

 private:
  bool initialised_ = false;
  bool shutDown_ = false;
  bool open_ = false;
  int32_t writePos_ = 0;
  cArray<cConsoleLine*> lines_;    // the ring; its count is the ring size
  cArray<cConsoleLine*> scratch_;  // only while the ring is resized
  cString inputLine_;
  cArray<cString*> pendingLines_;  // typed lines waiting for an empty job queue, oldest first
  platform::RecursiveMutex lock_;
};

// Sends a finished display line to the editor tool. The application installs it once it exists;
// it is called outside the console lock.
using ConsoleForwardHook = void (*)(const char* line, int32_t length);
void SetConsoleForwardHook(ConsoleForwardHook hook);

// When a log console is set: cConsole::Print with the same values; otherwise nothing.
void Log(cString message, int32_t level, cString moduleName = cString(),
         cString moduleType = cString());
// Also routes the base library's log lines (BaseLog) to this console; null routes them back to
// standard error.
void SetLogConsole(cConsole* console);
cConsole* GetLogConsole();
