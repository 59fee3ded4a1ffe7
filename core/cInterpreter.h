// The script interpreter. A script (".zsc" file) is a sequence of lines; a line may start with a
// module path ("World/Camera/", "*" the root, ".." the parent) and then holds a command word and
// its arguments. The interpreter keeps a current module: a line's word is looked up among the
// commands registered for the current module's class, then among the interpreter's own system
// commands (navigation, "run", listings, "sp", "pp"). It also keeps the registry of commands,
// named constants and module groups, and the language's texts and character table.
//
//   GetInterpreter()->AddCommand(this, kQuitId, "quit");        // in a module's constructor
//   GetInterpreter()->Execute(nullptr, "World/Camera/sp FOV 60");
//   GetInterpreter()->RunScript("Scripts/init", nullptr);      // runs Data/Scripts/init.zsc
//
// Threads: the main thread and the job thread (world loads) both run scripts. Each keeps its own
// current module and nesting depth, so navigation on one never moves the module that lines on the
// other run against; the registry and the group tables are guarded by one lock.
#pragma once
#include <cstdint>

#include "base/cSearchableArray.h"
#include "base/cSortable.h"
#include "base/cString.h"
#include "core/cCommand.h"
#include "core/cModule.h"
#include "platform/threads.h"

// One entry of the language table: the text id is the name.
class cTextData : public cSearchable {
 public:
  QV_POOLED("cInterpreter")
  cString text;
};

class cInterpreter : public cModule {
 public:
  QV_POOLED("cInterpreter")

  // Nesting limit of files entered through "run" and "runifexists".
  static constexpr int32_t kMaxFileDepth = 8;
  // The language is fixed.
  static constexpr int32_t kLanguageNumber = 7;

  // One entry of the character table: the code as written ("0020") is the name.
  class cChar : public cSearchable {
   public:
    QV_POOLED("cInterpreter")
    int32_t glyph = 0;
  };

  // Registers the system commands and "char", sets the singleton, logs "Initialized.".
  cInterpreter();
  ~cInterpreter() override;

  // The class command "char".
  void ExecuteCommand(cCommand* command) override;

  // Runs one line; the context (or the module a path reaches) is current for this line only.
  // True only after "terminate".
  bool Execute(cModule* context, const cString& line);
  // Runs name + ".zsc" line by line through the file system.
  void RunScript(const cString& scriptName, cModule* context);

  // What RunCheckedScript found.
  struct ScriptCheck {
    bool found = false;    // the file was there and could be read
    bool damaged = false;  // empty, cut, with a NUL, with a refused line, or unreadable
    int32_t line = 0;      // 1-based line of the first fault; 0 for the whole file
  };
  // Runs name + ".zsc" as RunScript does, checking the file on the way for player data that a
  // crash, a full disk or a bad hand edit may have damaged: a file that is empty, whose last line
  // lacks its CR LF (cut), that holds a NUL, or that has a line the interpreter refuses (an
  // unknown command, module or property) is damaged; a file of valid lines is whole, whatever it
  // leaves out. Whole lines run; a cut line and a line with a NUL do not. One warning names the
  // file, the first faulty line and the reason, and the file system keeps the bytes, so that they
  // are copied aside before the file is next written (cFileSystem::WatchFile). A file that is
  // there but cannot be read is damaged and not found; a missing file is neither, and logs nothing.
  ScriptCheck RunCheckedScript(const cString& scriptName, cModule* context);

  // Registry.
  void AddCommand(cModule* module, int32_t id, const cString& text);
  void AddSystemCommand(int32_t id, const cString& text);
  bool IsTypeRegistered(const cString& type);
  cCommand* FindCommand(const cCommand* command);
  void AddConstant(cModule* module, int32_t value, const cString& text);
  // -1 when the module's class has no constant of that name.
  int32_t FindConstant(const cModule* module, const cArgument* argument);
  int32_t FindConstant(const cString& type, const cString& constantName);
  // Created on first use; groups stay until the interpreter goes.
  cGroup* GetGroup(const cString& groupName);
  cSearchableArray& GetCommands() { return commands_; }

  // Texts and characters.
  void LoadLanguage();
  // Empty (and one log line) when the id is missing; empty without a message when there is no
  // interpreter or the id is empty.
  static cString GetText(const cString& id);
  // The glyph of a UTF-16 character code, 0 when the table lacks it.
  static int32_t GetChar(int32_t code);
  // Reads a language table image (NUL-separated ids and texts) into the texts table.
  void ReadLanguageTable(const char* data, int32_t size);
  int32_t GetTextCount() const { return texts_.GetCount(); }
  int32_t GetCharCount() const { return characters_.GetCount(); }

  // The current module of the calling thread.
  void SetCurrentModule(cModule* module);
  cModule* GetCurrentModule();
  cString GetCurrentModuleName();
  cString GetCurrentModuleType();
  int32_t GetDepth();

  // The root of the module tree ("*", "root"): the application registers itself. Without one the
  // topmost ancestor of the interpreter stands in.
  static void SetRoot(cModule* root);
  cModule* GetRoot() const;

  // Guards the registry, the group tables and the changes of the module tree's tables. Usable
  // before the interpreter exists and after it is gone.
  static platform::RecursiveMutex& TableLock();

  // A module being deleted: no thread keeps it as its current module.
  void ForgetModule(cModule* module);

 private:
  struct ThreadState {
    cModule* current = nullptr;
    int32_t depth = 0;
    // The last line run on this thread was refused (unknown command, module or property).
    bool refused = false;
    // Current modules to restore after a line or file that ran with a context; a deleted one
    // reads as null.
    cArray<cModule*> remembered;
  };
  ThreadState& State();
  void PushCurrent(ThreadState& state, cModule* context);
  void PopCurrent(ThreadState& state);
  cModule* CurrentOrRoot();
  void RunSystemCommand(cCommand* command, bool& terminate);
  void RunNested(const cString& scriptName, bool onlyIfExists);
  void ListCommands(const cArgument* which);
  void ListProperties();
  void SetPropertyFromLine(cCommand* command);
  void PrintProperty(cCommand* command);
  static void AppendValues(cString& out, const cProperty* property);
  // Files the parsed entry under "TYPE/word"; a key already present deletes it and logs
  // "Cannot add <what> '<text>'. Name already exists." at level.
  void AddUnique(cSearchableArray& table, cCommand* entry, const char* what,
                 const cString& text, int32_t level);

  cSearchableArray commands_;
  cSearchableArray constants_;
  cSearchableArray groupTable_;
  ThreadState mainState_;
  ThreadState workerState_;
  cSearchableArray texts_;
  cSearchableArray characters_;
};

// The interpreter singleton (null before it is created and after it is deleted).
cInterpreter* GetInterpreter();
