/*
 * Runs lines of text as commands on a tree of modules. Execute follows the module path at the head
 * of a line, parses the rest as a command, finds it by module type and word, fills in defaults and
 * constants, and then handles it here or passes it to the module. Scripts feed their lines to
 * Execute, and a line can run a further script up to a depth limit. The main thread has its own
 * current module, stack and depth, and other threads share a second set; the command, constant and
 * group tables are common and guarded by TableLock. The interpreter also loads the language's
 * texts and characters and answers lookups in them.
 */
#include "core/cInterpreter.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Maths.h"
#include "core/cConsole.h"
#include "core/cFileSystem.h"

namespace {

cInterpreter* gInterpreter = nullptr;
// While this is null, GetRoot climbs from the interpreter to its topmost parent instead.
cModule* gRoot = nullptr;

// System command numbers; an alias shares its word's number.
enum : int32_t {
  // These numbers overlap with the ids modules choose (kCharCommand is 0 as well), so an id means
  // nothing until IsSystem has been asked.
  kEnter = 0,
  kExit = 1,
  kTerminate = 2,
  kEcho = 3,
  kRun = 4,
  kListCommands = 5,
  kListModules = 6,
  kRoot = 7,
  kRunIfExists = 8,
  kListProperties = 9,
  kSetProperty = 10,
  kPrintProperty = 11,
};

// The interpreter's own class command.
constexpr int32_t kCharCommand = 0;

const char* const kScriptSuffix = ".zsc";

// "TYPE/word" into a reusable buffer, the key of the command and constant tables.
const char* MakeKey(std::string& buffer, const cString& type, const cString& word) {
  // The result points into buffer and is valid only until buffer changes. Type "SYSTEM" and word
  // "echo" give "SYSTEM/echo".
  buffer.assign(type.CStr());
  buffer += '/';
  buffer += word.CStr();
  return buffer.c_str();
}

// The index alone is not taken as a match: its range is checked and the name compared byte for
// byte, so keys are case-sensitive.
cSearchable* FindExact(const cSearchableArray& table, const char* key) {
  int32_t index = table.FindIndex(key);
  if (index < 0 || index >= table.GetCount()) return nullptr;
  cSearchable* found = table.Get(index);
  return std::strcmp(found->name.CStr(), key) == 0 ? found : nullptr;
}

// The empty name and type keep listings from being attributed to a module.
void Listing(const cString& text) { Log(text, 0, cString(), cString()); }

}  // namespace

cInterpreter* GetInterpreter() { return gInterpreter; }

platform::RecursiveMutex& cInterpreter::TableLock() {
  // Built at the first call, so it can be used whatever the order in which globals are
  // constructed; all interpreters share it.
  static platform::RecursiveMutex lock;
  return lock;
}

cInterpreter::cInterpreter() {
  // Must come before AddCommand below, which takes the type for its key, "INTERPRETER/char".
  SetType("INTERPRETER");
  name = "Interpreter";
  gInterpreter = this;

  // The text after the word declares the arguments with their defaults. RunSystemCommand reads
  // argument 0 without testing for null, so a command that uses an argument has to be registered
  // with one.
  AddSystemCommand(kEnter, "enter null");
  AddSystemCommand(kEnter, "> null");
  AddSystemCommand(kExit, "exit");
  AddSystemCommand(kExit, "<");
  AddSystemCommand(kTerminate, "terminate");
  AddSystemCommand(kEcho, "echo null");
  AddSystemCommand(kRun, "run null");
  AddSystemCommand(kListCommands, "listcommands 0");
  AddSystemCommand(kListCommands, "lc 0");
  AddSystemCommand(kListModules, "listmodules 0");
  AddSystemCommand(kListModules, "lm 0");
  AddSystemCommand(kRoot, "root");
  AddSystemCommand(kRunIfExists, "runifexists null");
  AddSystemCommand(kListProperties, "listproperties");
  AddSystemCommand(kListProperties, "lp");
  AddSystemCommand(kSetProperty, "setproperty null 0");
  AddSystemCommand(kSetProperty, "sp null 0");
  AddSystemCommand(kPrintProperty, "printproperty null");
  AddSystemCommand(kPrintProperty, "pp null");
  AddCommand(this, kCharCommand, "char 0020 32");
  Log("Initialized.", 0);
}

cInterpreter::~cInterpreter() {
  platform::ScopedLock lock(TableLock());
  // An interpreter constructed later may have registered itself, so only this one's own
  // registration is cleared.
  if (gInterpreter == this) gInterpreter = nullptr;
  constants_.DeleteAll();
  commands_.DeleteAll();
  // Modules may outlive the interpreter; they must not keep the groups that go now.
  for (int32_t g = 0; g < groupTable_.GetCount(); ++g) {
    cGroup* group = static_cast<cGroup*>(groupTable_.Get(g));
    for (int32_t m = 0; m < group->GetMemberCount(); ++m) group->GetMember(m)->ForgetGroup(group);
  }
  groupTable_.DeleteAll();
  texts_.DeleteAll();
  characters_.DeleteAll();
}

// --- thread state ---

cInterpreter::ThreadState& cInterpreter::State() {
  // All threads but the main one share workerState_, so only one of them may run lines at a time.
  return platform::IsMainThread() ? mainState_ : workerState_;
}

void cInterpreter::SetRoot(cModule* root) { gRoot = root; }

cModule* cInterpreter::GetRoot() const {
  if (gRoot) return gRoot;
  const cModule* top = this;
  while (top->GetParent()) top = top->GetParent();
  return const_cast<cModule*>(top);
}

cModule* cInterpreter::CurrentOrRoot() {
  ThreadState& state = State();
  // The root is stored, not just returned, so later lines of this thread start from it as well.
  if (!state.current) state.current = GetRoot();
  return state.current;
}

void cInterpreter::SetCurrentModule(cModule* module) { State().current = module; }
cModule* cInterpreter::GetCurrentModule() { return State().current; }

cString cInterpreter::GetCurrentModuleName() {
  cModule* current = State().current;
  return current ? current->GetName() : cString();
}

cString cInterpreter::GetCurrentModuleType() {
  cModule* current = State().current;
  return current ? current->GetType() : cString();
}

int32_t cInterpreter::GetDepth() { return State().depth; }

// Clears the pointers to a module that both threads' states hold; needed before the module is
// destroyed, because the states hold plain pointers.
void cInterpreter::ForgetModule(cModule* module) {
  platform::ScopedLock lock(TableLock());
  if (gRoot == module) gRoot = nullptr;
  for (ThreadState* state : {&mainState_, &workerState_}) {
    if (state->current == module) state->current = nullptr;
    for (int32_t i = 0; i < state->remembered.count; ++i) {
      // Nulled rather than removed: each PopCurrent takes one entry, so a shorter stack would
      // restore the wrong module. A null that is popped makes Execute fall back to the root.
      if (state->remembered.items[i] == module) state->remembered.items[i] = nullptr;
    }
  }
}

void cInterpreter::PushCurrent(ThreadState& state, cModule* context) {
  // Without a current module the root is current, also after a line with a context.
  platform::ScopedLock lock(TableLock());
  if (!state.current) state.current = GetRoot();
  // Each push needs exactly one PopCurrent on the same thread, on every way out of the caller.
  state.remembered.Add(state.current);
  state.current = context;
}

void cInterpreter::PopCurrent(ThreadState& state) {
  platform::ScopedLock lock(TableLock());
  if (state.remembered.count == 0) return;
  state.current = state.remembered.items[--state.remembered.count];
}

// --- execution ---

bool cInterpreter::Execute(cModule* context, const cString& line) {
  // The result tells whether the script should end, not whether the line worked; a failure shows
  // in state.refused. In "World/Player/sp Name x" the walk steps to World, then to its child
  // Player, and leaves "sp Name x" as the command. A last name without a separator is the command
  // word, not a step.
  ThreadState& state = State();
  const char* s = line.CStr();

  // The module path: steps end with '/' or '\', the walk ends at the first blank or tab after
  // the leading ones, so separators inside arguments are never path steps.
  std::string token;
  bool atStart = true;
  bool stop = false;
  const char* p = s;
  for (; *p && !stop; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t') {
      if (atStart) continue;
      // The loop still advances p past this blank before it ends, so the blank is added here and
      // the rest of the line after the loop.
      stop = true;
      token += c;
      continue;
    }
    atStart = false;
    if (c != '/' && c != '\\') {
      token += c;
      continue;
    }
    // Leading and doubled separators are skipped: "/a//b/lp" walks like "a/b/lp".
    if (token.empty()) continue;
    if (token == "*") {
      context = GetRoot();
    } else {
      // Only a real step sets a starting module. On a line without a path a null context stays
      // null, and nothing is pushed below.
      if (!context) context = state.current ? state.current : GetRoot();
      if (token == "..") {
        if (!context->GetParent()) {
          Log("Parent module not found.", 2);
          state.refused = true;
          return false;
        }
        context = context->GetParent();
      } else {
        cModule* child = context->FindChild(cString(token.c_str()));
        // The walk fails before anything is pushed, so returning here owes no pop.
        if (!child) {
          Log(cString("Submodule '") + token.c_str() + "' not found.", 2);
          state.refused = true;
          return false;
        }
        context = child;
      }
    }
    token.clear();
  }
  token += p;

  // With a context the module changes for this line only, and even an "enter" on it is undone by
  // the pop at the end. Without one, "enter" keeps its effect for the lines that follow.
  if (context) PushCurrent(state, context);
  if (!state.current) state.current = GetRoot();
  cModule* current = state.current;

  bool terminate = false;
  cCommand command;
  command.Set(false, current->GetType(), 0, cString(token.c_str()));
  if (!command.IsEmpty()) {
    // The module's own type is searched first, so a module command hides a system command with the
    // same word.
    cCommand* registered = FindCommand(&command);
    if (!registered) {
      std::string key;
      platform::ScopedLock lock(TableLock());
      registered = static_cast<cCommand*>(
          FindExact(commands_, MakeKey(key, cString("SYSTEM"), command.GetWord())));
    }
    if (!registered) {
      Log(cString("Command '") + command.GetWord() + "' is not available in module '" +
              current->GetName() + "' [" + current->GetType() + "].",
          2);
      state.refused = true;
    } else {
      // Comes before the constants, so that arguments filled in from defaults are looked up there
      // as well.
      command.ApplyDefaults(registered);
      if (constants_.GetCount() > 0) {
        for (int32_t i = 0; i < command.GetArgumentCount(); ++i) {
          cArgument* argument = command.GetArgumentForUpdate(i);
          int32_t value = FindConstant(current, argument);
          if (value != -1) argument->SetConstant(value);
        }
      }
      // The registered entry decides, because the parsed command was set up as a module command
      // with id 0.
      if (registered->IsSystem()) {
        RunSystemCommand(&command, terminate);
      } else {
        current->ExecuteCommand(&command);
      }
    }
  }
  if (context) PopCurrent(state);
  return terminate;
}

// Lines run without a context of their own, so an "enter" in one holds for the next. With a
// context the caller's module is restored at the end; without one the last module entered stays
// current.
void cInterpreter::RunScript(const cString& scriptName, cModule* context) {
  ThreadState& state = State();
  cFileSystem* fileSystem = cFileSystem::GetInstance();
  cFS_File* file = fileSystem ? fileSystem->Open(scriptName + kScriptSuffix) : nullptr;
  if (context) PushCurrent(state, context);
  if (file && file->Exists()) {
    while (!file->IsEndOfFile()) {
      // "terminate" ends this file only: nothing is handed to the caller, so a script that ran
      // this one goes on.
      if (Execute(nullptr, file->ReadLine())) break;
    }
  } else {
    Log(cString("File '") + scriptName + kScriptSuffix + "' not found.", 2);
  }
  if (context) PopCurrent(state);
  if (file) fileSystem->Close(file);
}

// An absent script leaves found and damaged unset, an unreadable one sets damaged alone. Otherwise
// found is set, and damaged comes with the earliest faulty line, or 0 for an empty file. A script
// with faults still runs its usable lines.
cInterpreter::ScriptCheck cInterpreter::RunCheckedScript(const cString& scriptName, cModule* context) {
  ScriptCheck check;
  ThreadState& state = State();
  cFileSystem* fileSystem = cFileSystem::GetInstance();
  const cString fileName = scriptName + kScriptSuffix;
  cFS_File* file = fileSystem ? fileSystem->Open(fileName) : nullptr;
  if (!file || !file->Exists()) {
    if (file && file->IsUnreadable()) {
      check.damaged = true;
      Log(cString("Cannot read script '") + fileName + "'. It is there but cannot be read.", 2);
    }
    if (file) fileSystem->Close(file);
    return check;
  }
  check.found = true;
  // A copy of the image: lines may write the same file through another file object.
  const std::string bytes = file->GetData() ? std::string(reinterpret_cast<const char*>(file->GetData()),
                                                          static_cast<size_t>(file->GetSize()))
                                            : std::string();
  // Must come before the first fault, because MarkDamaged does nothing for a file that is not
  // watched.
  fileSystem->WatchFile(file);
  const char* reason = nullptr;
  // The warning names the earliest fault.
  auto fault = [&](int32_t line, const char* why) {
    if (check.damaged && line >= check.line) return;
    if (!check.damaged) fileSystem->MarkDamaged(file);
    check.damaged = true;
    check.line = line;
    reason = why;
  };
  // What can be seen without running a line is known before any line runs, so that a line that
  // rewrites the file (the configuration's "LastProfile") finds its bytes kept already.
  const bool cut = !bytes.empty() && !(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
  if (bytes.empty()) fault(0, "The file is empty.");
  struct Line {
    size_t start, length;
  };
  std::vector<Line> lines;
  for (size_t start = 0; start < bytes.size();) {
    // Splits as cFS_File::ReadLine does: "a\r\nb\r\n" gives the lines {0, 1} and {3, 1}, and the
    // final CR LF adds no empty line.
    const size_t end = bytes.find("\r\n", start);
    const size_t stop = end == std::string::npos ? bytes.size() : end;
    lines.push_back({start, stop - start});
    start = end == std::string::npos ? bytes.size() : end + 2;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t number = static_cast<int32_t>(i + 1);
    if (std::memchr(bytes.data() + lines[i].start, 0, lines[i].length)) fault(number, "holds a NUL byte.");
  }
  if (cut) fault(static_cast<int32_t>(lines.size()), "is cut: it has no CR LF.");

  if (context) PushCurrent(state, context);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t number = static_cast<int32_t>(i + 1);
    // The last line of a cut file may be half a command, such as a number that lost its digits, so
    // it is reported but not run.
    if (cut && i + 1 == lines.size()) break;
    // Building the cString from c_str() would drop everything after the NUL and run a different
    // command, so the line is skipped.
    if (std::memchr(bytes.data() + lines[i].start, 0, lines[i].length)) continue;
    // Cleared before the line so that only its own refusal counts, and again afterwards so that
    // none leaks to the caller.
    state.refused = false;
    const bool terminate = Execute(nullptr, cString(bytes.substr(lines[i].start, lines[i].length).c_str()));
    if (state.refused) fault(number, "was refused.");
    state.refused = false;
    // Lines after a "terminate" are not run, but they have already been checked for NUL bytes.
    if (terminate) break;
  }
  if (context) PopCurrent(state);

  if (check.damaged) {
    if (check.line == 0) {
      Log(cString("Cannot read script '") + fileName + "' whole. " + reason, 2);
    } else {
      Log(cString("Cannot read script '") + fileName + "' whole. Line " + cString::FromInt(check.line) + " " + reason, 2);
    }
  }
  // EndWatch reads the path from the file, so it has to come before Close deletes the file.
  fileSystem->EndWatch(file);
  fileSystem->Close(file);
  return check;
}

void cInterpreter::RunNested(const cString& scriptName, bool onlyIfExists) {
  if (onlyIfExists) {
    cFileSystem* fileSystem = cFileSystem::GetInstance();
    if (!fileSystem) return;
    // Opened only to test that it exists. RunScript would warn about a missing file, which
    // "runifexists" must not do.
    cFS_File* file = fileSystem->Open(scriptName + kScriptSuffix);
    const bool exists = file && file->Exists();
    fileSystem->Close(file);
    if (!exists) return;
  }
  ThreadState& state = State();
  // The depth is counted per thread state and also stops a script that runs itself. At the limit
  // the file is skipped and the calling script continues.
  if (state.depth >= kMaxFileDepth) {
    Log(cString("Cannot run '") + scriptName + "'. Maximum file depth exceeded.", 3);
    return;
  }
  // The nested file's refusals are its own, not the refusal of the line that ran it.
  const bool refused = state.refused;
  ++state.depth;
  RunScript(scriptName, nullptr);
  --state.depth;
  state.refused = refused;
}

// Execute has made sure that state.current is set. Changing it here lasts until the enclosing
// context is popped.
void cInterpreter::RunSystemCommand(cCommand* command, bool& terminate) {
  ThreadState& state = State();
  cModule* current = state.current;
  const cArgument* first = command->GetArgument(0);
  switch (command->GetId()) {
    case kEnter: {
      cModule* child = current->FindChild(first->Text());
      if (child) {
        state.current = child;
      } else {
        Log(cString("Submodule '") + first->Text() + "' not found.", 2);
        state.refused = true;
      }
      break;
    }
    case kExit:
      if (current->GetParent()) {
        state.current = current->GetParent();
      } else {
        // Only a warning: refused stays unset, so a surplus "exit" does not mark a checked script
        // as damaged.
        Log("Cannot exit from root.", 2);
      }
      break;
    case kTerminate:
      // Travels through Execute's result to the loop that reads the script.
      terminate = true;
      break;
    case kEcho:
      Listing(first->Text());
      break;
    case kRun:
      RunNested(first->Text(), false);
      break;
    case kListCommands:
      ListCommands(first);
      break;
    case kListModules:
      Listing("Submodules of current module:");
      for (int32_t i = 0; i < current->GetChildCount(); ++i) {
        cModule* child = current->GetChildAt(i);
        Listing(cString(" ") + child->GetName() + "[" + child->GetType() + "]");
      }
      break;
    case kRoot:
      state.current = GetRoot();
      break;
    case kRunIfExists:
      RunNested(first->Text(), true);
      break;
    case kListProperties:
      ListProperties();
      break;
    case kSetProperty:
      SetPropertyFromLine(command);
      break;
    case kPrintProperty:
      PrintProperty(command);
      break;
    default:
      break;
  }
}

void cInterpreter::ListCommands(const cArgument* which) {
  platform::ScopedLock lock(TableLock());
  // "all" lists every type, "0" (the registered default, so a bare "lc") the current module's
  // type, and anything else is taken as a type name.
  const cString& selector = which->Text();
  if (cString::EqualsText(selector, "all")) {
    Listing("All commands:");
    for (int32_t i = 0; i < commands_.GetCount(); ++i) {
      cCommand* c = static_cast<cCommand*>(commands_.Get(i));
      Listing(cString(" ") + c->GetType() + "/" + c->GetWord());
    }
    return;
  }
  cString type;
  if (cString::EqualsText(selector, "0")) {
    Listing("Commands of current module:");
    type = CurrentOrRoot()->GetType();
  } else {
    Listing(cString("Commands of '") + selector + "':");
    type = selector;
  }
  for (int32_t i = 0; i < commands_.GetCount(); ++i) {
    cCommand* c = static_cast<cCommand*>(commands_.Get(i));
    if (cString::Equals(c->GetType(), type)) Listing(cString(" ") + c->GetWord());
  }
}

// Each value brings its own leading blank, so the result can be appended straight to a name.
void cInterpreter::AppendValues(cString& out, const cProperty* property) {
  if (property->IsString()) {
    out += " ";
    out += property->GetText();
    return;
  }
  for (int32_t v = 0; v < property->GetCount(); ++v) {
    out += " ";
    out += cString::FromFloat(property->GetValue(v), 0, 10);
  }
}

void cInterpreter::ListProperties() {
  cModule* current = CurrentOrRoot();
  Listing("Properties of current module:");
  cSearchableArray& properties = current->GetProperties();
  for (int32_t i = 0; i < properties.GetCount(); ++i) {
    cProperty* property = static_cast<cProperty*>(properties.Get(i));
    // Properties with an id of 0 or more are brought up to date by the module before they are
    // read; negative ids are shown as stored.
    if (property->GetId() >= 0) current->UpdateProperty(property);
    cString line = property->GetDisplayName();
    AppendValues(line, property);
    Listing(line);
  }
}

void cInterpreter::SetPropertyFromLine(cCommand* command) {
  cModule* current = CurrentOrRoot();
  const cString propertyName = command->GetArgument(0)->Text();
  // Makes a checked script report the line; the setting below is still attempted.
  if (!current->FindProperty(propertyName)) State().refused = true;
  if (current->HasStringProperty(propertyName)) {
    // Saved texts are written between double quotes without escaping. Read the rest of the line
    // as it stands when it is one quoted text, so that texts holding quotes come back whole; a
    // line without a value sets the empty text (an empty quoted text gives no argument).
    cString text;
    // Counts what the line itself gave. The registered default "0" is meant for numbers and would
    // otherwise be stored as the text.
    if (command->GetGivenArgumentCount() >= 2) {
      cString rest = command->GetTextAfterFirstArgument();
      const int32_t n = rest.GetLength();
      // The outer quotes must be the same character. For the rest "say "hi"" n is 10, and Mid(1,
      // 8) returns say "hi" with its inner quotes.
      if (n >= 2 && (rest[0] == '"' || rest[0] == '\'') && rest[n - 1] == rest[0]) {
        text = rest.Mid(1, n - 2);
      } else {
        text = command->GetArgument(1)->Text();
      }
    }
    // A module's name is never empty: no path could reach it, and its log lines would lose it.
    if (text.IsEmpty() && cString::EqualsText(propertyName, "Name")) text = "0";
    current->SetStringProperty(propertyName, text);
    return;
  }
  // Argument 0 is the name, so argument j sets value j - 1: "sp Pos 1 2 3" fills the values 0, 1
  // and 2.
  for (int32_t j = 1; j < command->GetArgumentCount(); ++j) {
    current->SetProperty(propertyName, command->GetArgument(j)->GetFloat(), j - 1);
  }
}

void cInterpreter::PrintProperty(cCommand* command) {
  cModule* current = CurrentOrRoot();
  const cString& written = command->GetArgument(0)->Text();
  cProperty* property = current->FindProperty(written);
  // An unknown name prints nothing and is not counted as a refusal, unlike in SetPropertyFromLine.
  if (!property) return;
  if (property->GetId() >= 0) current->UpdateProperty(property);
  cString line = written;
  AppendValues(line, property);
  Log(line, 0);
}

// --- registry ---

void cInterpreter::AddUnique(cSearchableArray& table, cCommand* entry, const char* what,
                             const cString& text, int32_t level) {
  // Takes over entry: it goes into the table or, when the key exists, is deleted, so callers must
  // not touch it afterwards. The first registration wins. One lock covers the test and the
  // insertion, so two threads cannot both add the same key.
  std::string key;
  platform::ScopedLock lock(TableLock());
  if (FindExact(table, MakeKey(key, entry->GetType(), entry->GetWord()))) {
    delete entry;
    Log(cString("Cannot add ") + what + " '" + text + "'. Name already exists.", level);
    return;
  }
  // Set before Add, because lookups compare this name and not the type and word.
  entry->name = key.c_str();
  table.Add(entry);
}

void cInterpreter::AddCommand(cModule* module, int32_t id, const cString& text) {
  cCommand* command = new cCommand();
  if (!command) return;
  command->Set(false, module ? module->GetType() : cString("UNKNOWN"), id, text);
  AddUnique(commands_, command, "Command", text, 3);
}

void cInterpreter::AddSystemCommand(int32_t id, const cString& text) {
  cCommand* command = new cCommand();
  if (!command) return;
  command->Set(true, "SYSTEM", id, text);
  AddUnique(commands_, command, "System Command", text, 3);
}

// Commands belong to a type, not to one module. A second module of the same type can ask here
// first and avoid a warning for each duplicate.
bool cInterpreter::IsTypeRegistered(const cString& type) {
  platform::ScopedLock lock(TableLock());
  for (int32_t i = 0; i < commands_.GetCount(); ++i) {
    if (cString::Equals(static_cast<cCommand*>(commands_.Get(i))->GetType(), type)) return true;
  }
  return false;
}

// Looks under the command's own type only; the fallback to "SYSTEM" is made in Execute. The result
// still belongs to the table.
cCommand* cInterpreter::FindCommand(const cCommand* command) {
  std::string key;
  MakeKey(key, command->GetType(), command->GetWord());
  platform::ScopedLock lock(TableLock());
  return static_cast<cCommand*>(FindExact(commands_, key.c_str()));
}

void cInterpreter::AddConstant(cModule* module, int32_t value, const cString& text) {
  cCommand* constant = new cCommand();
  if (!constant) return;
  // A constant is stored as a command whose id is its value, which lets both tables share
  // AddUnique and FindExact.
  constant->Set(false, module ? module->GetType() : cString("UNKNOWN"), value, text);
  AddUnique(constants_, constant, "Constant", text, 2);
}

int32_t cInterpreter::FindConstant(const cString& type, const cString& constantName) {
  std::string key;
  MakeKey(key, type, constantName);
  platform::ScopedLock lock(TableLock());
  cCommand* constant = static_cast<cCommand*>(FindExact(constants_, key.c_str()));
  // -1 stands for "not found", so constants need other values.
  return constant ? constant->GetId() : -1;
}

int32_t cInterpreter::FindConstant(const cModule* module, const cArgument* argument) {
  if (!module || !argument) return -1;
  return FindConstant(module->GetType(), argument->Text());
}

cGroup* cInterpreter::GetGroup(const cString& groupName) {
  platform::ScopedLock lock(TableLock());
  // Finding and creating happen under one lock, so two threads asking for a new name get the same
  // group. The table owns it.
  if (cGroup* group = static_cast<cGroup*>(groupTable_.Find(groupName))) return group;
  cGroup* group = new cGroup();
  if (!group) return nullptr;
  group->name = groupName;
  groupTable_.Add(group);
  return group;
}

// --- texts and characters ---

void cInterpreter::ExecuteCommand(cCommand* command) {
  if (command->GetId() != kCharCommand) return;
  cChar* entry = new cChar();
  if (!entry) return;
  // "char 0041 12" stores glyph 12 under the name "0041". The name has to be written as GetChar
  // formats the code.
  entry->glyph = TruncToInt(command->GetArgument(1)->GetFloat());
  entry->name = command->GetArgument(0)->Text();
  characters_.Add(entry);
}

// The table alternates ids and texts, each ended by a NUL: "A\0hello\0B\0bye\0" gives A the text
// hello and B the text bye. The last piece needs no NUL, and an id without a text is dropped.
void cInterpreter::ReadLanguageTable(const char* data, int32_t size) {
  cString id;
  int32_t p = 0;
  while (p < size) {
    // Runs of NULs count as one separator, so the table cannot hold an empty text.
    if (data[p] == 0) {
      ++p;
      continue;
    }
    const void* nul = std::memchr(data + p, 0, static_cast<size_t>(size - p));
    const int32_t length =
        nul ? static_cast<int32_t>(static_cast<const char*>(nul) - (data + p)) : size - p;
    cString piece;
    if (piece.SetLength(length)) std::memcpy(piece.GetBuffer(), data + p, static_cast<size_t>(length));
    p += length;
    if (id.IsEmpty()) {
      id = piece;
      continue;
    }
    cTextData* entry = new cTextData();
    if (entry) {
      entry->name = id;
      entry->text = piece;
      texts_.Add(entry);
    }
    id = cString();
  }
}

void cInterpreter::LoadLanguage() {
  const cString base = cString("Scripts/lang") + cString::FromInt(kLanguageNumber);
  const cString tableName = base + ".zln";
  cFileSystem* fileSystem = cFileSystem::GetInstance();
  cFS_File* file = fileSystem ? fileSystem->Open(tableName) : nullptr;
  // Emptied even when the new table turns out to be missing, so entries of an earlier load never
  // mix with new ones.
  texts_.DeleteAll();
  characters_.DeleteAll();
  // The interpreter is the context so that the script's "char" lines find the command registered
  // under its type.
  RunScript(base + "_chars", this);
  if (file && file->Exists()) {
    // A copy: the image belongs to the file, which a script line could close or change.
    std::string copy(reinterpret_cast<const char*>(file->GetData()),
                     static_cast<size_t>(file->GetSize()));
    ReadLanguageTable(copy.data(), static_cast<int32_t>(copy.size()));
  } else {
    Log(cString("File '") + tableName + "' not found.", 2);
  }
  if (file) fileSystem->Close(file);
}

cString cInterpreter::GetText(const cString& id) {
  cInterpreter* interpreter = gInterpreter;
  // An empty id gives an empty text silently; an unknown id gives one too, but is logged.
  if (!interpreter || id.IsEmpty()) return cString();
  if (cTextData* entry = static_cast<cTextData*>(interpreter->texts_.Find(id))) return entry->text;
  interpreter->Log(cString("TextID '") + id + "' not found", 0);
  return cString();
}

int32_t cInterpreter::GetChar(int32_t code) {
  cInterpreter* interpreter = gInterpreter;
  if (!interpreter) return 0;
  char key[kFormatBufferSize];
  // Pads to at least four hexadecimal digits: 65 gives "0041", while 0x1F600 keeps its five. A
  // code without an entry yields glyph 0.
  FormatText(key, "%04X", static_cast<unsigned>(code));
  cChar* entry = static_cast<cChar*>(interpreter->characters_.Find(key));
  return entry ? entry->glyph : 0;
}
