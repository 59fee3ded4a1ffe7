// fuzz-links: qv_game_shell
// Any bytes as a profile file: loaded (checked as it runs), its trophies counted and raised, a new
// offer of tokens drawn, saved; the saved file loaded into a second profile and saved again must
// give the same bytes, and the offer must name kinds of the board.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/shell/cProfile.h"
#include "tests/fuzz/FuzzShellSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  fuzzshell::Scope scope;
  fuzzshell::Put("profile1.zsc", std::string(reinterpret_cast<const char*>(data), size));
  platform::FixTickCount(static_cast<uint32_t>(size));
  {
    cProfile profile;
    profile.Load("profile1");
    for (int32_t t = -1; t <= cProfile::kTrophyCount; ++t) {
      const int32_t level = profile.GetTrophyLevel(t);
      if (level < 0 || level > 3) std::abort();
    }
    profile.AddTrophyValue(5, 1.0f);
    profile.RaiseTrophyValue(7, 12.0f);
    profile.ChooseImproveTokens();
    const float first = profile.GetProperty("ImproveToken0", 0);
    const float second = profile.GetProperty("ImproveToken1", 0);
    if (first < 0.0f || first > 6.0f || second < -1.0f || second > 6.0f || first == second) std::abort();
    if (!profile.Save()) std::abort();
  }
  const std::string saved = fuzzshell::Read("profile1.zsc");
  {
    cProfile again;
    again.Load("profile1");
    if (!again.Save()) std::abort();
  }
  if (fuzzshell::Read("profile1.zsc") != saved) std::abort();
  platform::UnfixTickCount();
  return 0;
}
