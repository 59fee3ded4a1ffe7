// fuzz-links: qv_core
// Arbitrary bytes as a script file, split into lines on CR LF as the file system does, run against
// a small module tree with class commands, constants, text and numeric properties and groups.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/cCommand.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"

namespace {

// Feeds the input's lines to one interpreter that outlives every run, against five of these
// modules built anew on the stack each time. A line can reach a module through its class commands,
// whose ids ExecuteCommand switches on, or through Position, whose first component is kept in x.
// The save command closes a loop by executing the module's own saved text. Root and current module
// are set before the first line and cleared before the modules are destroyed.
class cFuzzModule : public cModule {
 public:
  cFuzzModule(const char* type, const char* moduleName) {
    SetType(type);
    name = moduleName;
    RegisterProperty("Position", 1, 0.0f, 2);
    RegisterStringProperty("Label", -1, "", 1);
    // Commands belong to the type and the interpreter persists, so the second TOKEN and all later
    // inputs skip this.
    if (!GetInterpreter()->IsTypeRegistered(type)) {
      GetInterpreter()->AddCommand(this, 0, "join Helpers");
      GetInterpreter()->AddCommand(this, 1, "leave Helpers");
      GetInterpreter()->AddCommand(this, 2, "save 1");
      GetInterpreter()->AddCommand(this, 3, "echo 0 FF 1.5");
      GetInterpreter()->AddConstant(this, 5, "FIVE");
    }
  }
  void ExecuteCommand(cCommand* command) override {
    switch (command->GetId()) {
      case 0:
        JoinGroup(command->GetArgument(0)->Text());
        break;
      case 1:
        LeaveGroup(command->GetArgument(0)->Text());
        break;
      case 2: {
        // Saved text must read back without harm.
        cString saved = SaveScript("", command->GetArgument(0)->GetBool());
        const char* p = saved.CStr();
        while (*p) {
          const char* end = std::strstr(p, "\r\n");
          std::string line = end ? std::string(p, end) : std::string(p);
          GetInterpreter()->Execute(this, line.c_str());
          // Without a closing CR LF, p lands on the terminator and the loop ends.
          p = end ? end + 2 : p + line.size();
        }
        break;
      }
      default:
        sink += command->GetArgument(2)->GetFloat() + static_cast<float>(command->GetArgument(1)->GetInt());
        break;
    }
  }
  void UpdateProperty(cProperty* property) override {
    if (property->GetId() == 1) {
      // Only the first component is stored; y and z always read back as 0.
      property->SetVector3(x, 0.0f, 0.0f);
      return;
    }
    cModule::UpdateProperty(property);
  }
  void CommitProperty(cProperty* property) override {
    if (property->GetId() == 1) {
      x = property->GetValue(0);
      return;
    }
    cModule::CommitProperty(property);
  }
  float x = 0.0f;
  float sink = 0.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cInterpreter* interpreter = new cInterpreter();
  cFuzzModule root("GAME", "App");
  cFuzzModule world("WORLD", "World");
  cFuzzModule camera("CAMERA", "Camera");
  cFuzzModule token("TOKEN", "Token");
  cFuzzModule token2("TOKEN", "Token");
  world.AttachTo(&root, "World");
  camera.AttachTo(&world, "Camera");
  token.AttachTo(&world, "Token");
  token2.AttachTo(&world, "Token");
  token.JoinGroup("Tokens");
  cInterpreter::SetRoot(&root);
  interpreter->SetCurrentModule(nullptr);

  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  while (start < size) {
    // A lone CR or LF stays inside the line. For "a\r\nb", end stops at 1 and start becomes 3; the
    // last line then sets start to 6, past the size of 4, which ends the loop.
    size_t end = start;
    while (end < size && !(end + 1 < size && text[end] == '\r' && text[end + 1] == '\n')) ++end;
    std::string line(text + start, end - start);
    if (interpreter->Execute(nullptr, line.c_str())) break;
    start = end + 2;
  }
  interpreter->SetCurrentModule(nullptr);
  cInterpreter::SetRoot(nullptr);
  return 0;
}
