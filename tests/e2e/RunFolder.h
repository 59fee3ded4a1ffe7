// A scratch folder for one run of the program: root/work is its working folder (a copy of the
// build's run folder, or empty), root/data its per-user folder and root/runtime (the owner's
// alone) the folder of the editor link's socket. The test removes root when it is done.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

struct RunFolder {
  std::string root, work;

  // prefix as mkdtemp takes it, ending in "XXXXXX". False when the folder cannot be made.
  bool Make(std::string prefix, bool copyRunFolder) {
    namespace fs = std::filesystem;
    if (!mkdtemp(prefix.data())) return false;
    root = prefix;
    work = root + "/work";
    std::error_code ec;
    const std::string runFolder = QV_BINARY_DIR "/run";
    if (copyRunFolder && fs::is_directory(runFolder)) {
      fs::copy(runFolder, work, fs::copy_options::recursive, ec);
    } else {
      fs::create_directories(work, ec);
    }
    fs::create_directories(root + "/data", ec);
    fs::create_directories(root + "/runtime", ec);
    fs::permissions(root + "/runtime", fs::perms::owner_all, ec);
    return !ec;
  }

  // The working folder's start-up scripts load the level in place of the main menu: init, and
  // initeditor for a run with the editor test peer (level_1_01: the demo duel). Without the peer
  // the menu still loads its own level once its logos have run. False when a script cannot be
  // written.
  bool StartOn(const std::string& level) const {
    bool written = true;
    for (const char* script : {"init", "initeditor"}) {
      std::ofstream out(work + "/Data/Scripts/" + script + ".zsc", std::ios::binary | std::ios::trunc);
      out << "LoadLevel " << level << "\r\n";
      written = static_cast<bool>(out.flush()) && written;
    }
    return written;
  }

  std::string Socket() const { return root + "/runtime/editor.sock"; }

  // What every run is given: its per-user and runtime folders, the link's socket, a window that
  // counts as in front, no dialogs and a silent sound device.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"XDG_DATA_HOME", root + "/data"},
            {"XDG_RUNTIME_DIR", root + "/runtime"},
            {"QUILLAVEN_EDITOR_SOCKET", Socket()},
            {"QUILLAVEN_ASSUME_FOREGROUND", "1"},
            {"QUILLAVEN_NO_DIALOGS", "1"},
            {"SDL_AUDIODRIVER", "dummy"}};
  }
};
