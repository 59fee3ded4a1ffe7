// bench-links: qv_core
// A generated world-like script of 100,000 lines (entering and leaving entity modules with ">" and
// "<", "sp" lines of one to three numbers and of texts, registered commands that take default
// arguments) run by the interpreter from a file, against the same work written for Tcl 8.6 (a
// proc per command storing into arrays) run by tclsh in the same run. Figures are lines per
// second, the best of a few runs each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/cCommand.h"
#include "core/cFileSystem.h"
#include "core/cInterpreter.h"
#include "core/cModule.h"

namespace {

// Times two interpreters on the same generated script and compares lines per second. Generate
// writes each line to both texts, which works because the Tcl prelude defines procs named after
// the engine's commands. The engine side runs in this process against a tree of cBenchEntity
// modules that store what the script sets; the Tcl side runs in a child process and reports its
// own best time. Both work in a temporary folder that must be the current directory until tclsh
// has finished.
constexpr int kLines = 100000;
constexpr int kEntities = 2000;
constexpr int kRuns = 3;

// UpdateProperty tests these ids as one range, so they have to stay consecutive, with kPosition
// first and kModel last.
enum { kPosition = 1, kDirection, kScale, kLabel, kModel };
enum { kSetAnimation = 0, kConnectTo = 1 };

class cBenchEntity : public cModule {
 public:
  // Needs the interpreter to exist already. The property names and command names here must match
  // those Generate writes.
  cBenchEntity() {
    SetType("BODY");
    RegisterProperty("Position", kPosition, 0.0f, 22);
    RegisterProperty("Direction", kDirection, 0.0f, 21);
    RegisterProperty("Scale", kScale, 1.0f, 20);
    RegisterStringProperty("Label", kLabel, "", 19);
    RegisterStringProperty("Model", kModel, "", 18);
    // Adds the commands only while the type is unknown to the interpreter, rather than once for
    // each of the 2,000 entities.
    if (!GetInterpreter()->IsTypeRegistered("BODY")) {
      GetInterpreter()->AddCommand(this, kSetAnimation, "SetAnimation 0 1 1");
      GetInterpreter()->AddCommand(this, kConnectTo, "ConnectTo null 0");
    }
  }
  void ExecuteCommand(cCommand* command) override {
    if (command->GetId() == kSetAnimation) {
      for (int i = 0; i < 3; ++i) animation[i] = command->GetArgument(i)->GetFloat();
    } else if (command->GetId() == kConnectTo) {
      connection = command->GetArgument(0)->Text();
      connectionMode = command->GetArgument(1)->GetInt();
    }
  }
  // Copies a property's value into the matching field, so that the script's effect is real stored
  // state, as the Tcl arrays are. Unknown ids go to the base class.
  void CommitProperty(cProperty* property) override {
    switch (property->GetId()) {
      case kPosition:
        position = property->GetVector3();
        break;
      case kDirection:
        direction = property->GetVector3();
        break;
      case kScale:
        scale = property->GetValue(0);
        break;
      case kLabel:
        label = property->GetText();
        break;
      case kModel:
        model = property->GetText();
        break;
      default:
        cModule::CommitProperty(property);
    }
  }
  // The entity's own five ids stop here; only the others reach the base class.
  void UpdateProperty(cProperty* property) override {
    if (property->GetId() >= kPosition && property->GetId() <= kModel) return;
    cModule::UpdateProperty(property);
  }

  cVector3 position, direction;
  float scale = 1.0f;
  cString label, model;
  float animation[3] = {0, 0, 0};
  cString connection;
  int32_t connectionMode = 0;
};

// The script in the engine's form (CR LF, tab indents) and in Tcl's (LF); the same lines.
void Generate(std::string& engine, std::string& tcl) {
  std::mt19937 random(12345);
  auto number = [&]() {
    char b[32];
    // Gives values from -1000 to 999.99: a draw of 123456 becomes 1234.56 - 1000 and is written as
    // 234.5600.
    std::snprintf(b, sizeof b, "%0.4f", static_cast<double>(random() % 200000) / 100.0 - 1000.0);
    return std::string(b);
  };
  std::ostringstream e, t;
  int lines = 0;
  auto line = [&](const std::string& text) {
    e << text << "\r\n";
    t << text << "\n";
    ++lines;
  };
  line("> \"World\"");
  // A block is ten lines: a blank one, the entry, five properties, two commands and the exit. With
  // about 10,000 blocks over 2,000 entities, most are visited several times and later values
  // overwrite earlier ones.
  for (int block = 0; lines < kLines - 1; ++block) {
    const int entity = static_cast<int>(random() % kEntities);
    line("");
    line("\t> \"Ent" + std::to_string(entity) + "\"");
    line("\t\tsp \"Position\" " + number() + " " + number() + " " + number());
    line("\t\tsp \"Direction\" " + number() + " " + number() + " " + number());
    line("\t\tsp \"Scale\" " + number());
    line("\t\tsp \"Label\" \"Entity number " + std::to_string(block) + "\"");
    line("\t\tsp \"Model\" \"models/prop_" + std::to_string(block % 50) + "\"");
    // Even blocks leave out two arguments, so both the default values and the explicit ones get
    // exercised.
    if (block % 2 == 0) {
      line("\t\tSetAnimation " + std::to_string(block % 7));
    } else {
      line("\t\tSetAnimation " + std::to_string(block % 7) + " 2 0.5");
    }
    line("\t\tConnectTo \"Ent" + std::to_string((entity + 1) % kEntities) + "\"");
    line("\t\t<");
  }
  while (lines < kLines - 1) line("");
  line("<");
  engine = e.str();
  tcl = t.str();
}

// This text is a printf format: its two %d take the entity count and the run count, and any other
// percent sign would have to be doubled. The modules are created before the clock starts, as they
// are on the engine's side. The last line reads a property of Ent1, so a script that never set it
// makes tclsh fail instead of reporting a time.
const char* kTclPrelude = R"TCL(
set cur ""
set stack {}
array set mods {}
array set props {}
array set anim {}
array set conn {}
proc > {name} {
  global cur stack mods
  set child "$cur/$name"
  if {![info exists mods($child)]} { puts "Submodule '$name' not found."; return }
  lappend stack $cur
  set cur $child
}
proc < {} {
  global cur stack
  set cur [lindex $stack end]
  set stack [lrange $stack 0 end-1]
}
proc sp {name args} { global cur props; set props($cur,$name) $args }
proc SetAnimation {{a 0} {b 1} {c 1}} { global cur anim; set anim($cur) [list $a $b $c] }
proc ConnectTo {{target null} {mode 0}} { global cur conn; set conn($cur) [list $target $mode] }
set mods(/World) 1
for {set i 0} {$i < %d} {incr i} { set mods(/World/Ent$i) 1 }
set best 0
for {set run 0} {$run < %d} {incr run} {
  set t0 [clock microseconds]
  source work.tcl
  set t1 [clock microseconds]
  set us [expr {$t1 - $t0}]
  if {$best == 0 || $us < $best} { set best $us }
}
puts "$best $props(/World/Ent1,Scale)"
)TCL";

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::random_device device;
  const fs::path previous = fs::current_path();
  // The random suffix keeps two runs at the same time out of each other's folder.
  const fs::path work = fs::temp_directory_path() / ("qv-bench-interp-" + std::to_string(device()));
  fs::create_directories(work / "Data");
  fs::current_path(work);

  std::string engineScript, tclScript;
  Generate(engineScript, tclScript);
  std::ofstream(work / "Data" / "world.zsc", std::ios::binary) << engineScript;
  std::ofstream(work / "work.tcl", std::ios::binary) << tclScript;
  char prelude[4096];
  std::snprintf(prelude, sizeof prelude, kTclPrelude, kEntities, kRuns);
  std::ofstream(work / "bench.tcl", std::ios::binary) << prelude;

  // Ours: the root holds World, which holds the entities.
  cInterpreter* interpreter = new cInterpreter();
  cFileSystem* fileSystem = new cFileSystem();
  cModule root;
  root.SetName("App");
  cModule world;
  world.AttachTo(&root, "World");
  cInterpreter::SetRoot(&root);
  std::vector<cBenchEntity*> entities;
  for (int i = 0; i < kEntities; ++i) {
    cBenchEntity* entity = new cBenchEntity();
    entity->AttachTo(&world, cString(("Ent" + std::to_string(i)).c_str()));
    entities.push_back(entity);
  }
  // Starts far above any real time, so the first run always replaces it.
  double oursBest = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    // The script enters World by name from the root, so each run has to start there.
    interpreter->SetCurrentModule(&root);
    auto t0 = std::chrono::steady_clock::now();
    interpreter->RunScript("world", nullptr);
    auto t1 = std::chrono::steady_clock::now();
    oursBest = std::min(oursBest, std::chrono::duration<double>(t1 - t0).count());
  }
  // Ending at the root shows that every entry was matched by an exit, and a scale other than the
  // default 1 shows that property lines reached Ent1.
  const bool oursSane = interpreter->GetCurrentModule() == &root && entities[1]->scale != 1.0f;

  // Tcl, in a process of its own; it times itself.
  double tclSeconds = 0.0;
  std::string tclCheck;
  // Runs in the work folder, where bench.tcl and the work.tcl it sources were written. A missing
  // tclsh gives a nonzero status and leaves tclSeconds at 0.
  const int status = std::system("tclsh8.6 bench.tcl > tcl.out 2>&1");
  if (status == 0) {
    std::ifstream in(work / "tcl.out");
    long long micro = 0;
    in >> micro >> tclCheck;
    tclSeconds = static_cast<double>(micro) / 1e6;
  }

  // Each entity is detached from World before it is deleted, so World never holds a dangling
  // child. World is a local variable and is only detached from the root.
  for (cBenchEntity* entity : entities) {
    world.RemoveChild(entity);
    delete entity;
  }
  root.RemoveChild(&world);
  delete fileSystem;
  delete interpreter;
  // Leaves the work folder before deleting it, as some systems refuse to remove the current
  // directory.
  fs::current_path(previous);
  std::error_code ignored;
  fs::remove_all(work, ignored);

  const double ours = kLines / oursBest;
  std::printf("interpreter: %d lines, %d entities; ours %.3f ms (%s), tclsh8.6 %.3f ms (%s)\n", kLines,
              kEntities, oursBest * 1e3, oursSane ? "state checked" : "STATE WRONG", tclSeconds * 1e3,
              tclCheck.empty() ? "tclsh failed" : "state checked");
  // Without a Tcl time there is nothing to divide by; the engine's figure is still printed and the
  // program ends normally.
  if (tclSeconds <= 0.0) {
    std::printf("interpreter: ours %.0f, reference 0, ratio 0\n", ours);
    return 0;
  }
  const double reference = kLines / tclSeconds;
  std::printf("interpreter: ours %.0f, reference %.0f, ratio %.2f\n", ours, reference, ours / reference);
  return 0;
}
