// The seed of the game's generators: QUILLAVEN_SEED when it reads whole, else the tick count.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"

namespace {

TEST(RandomSeed, TheEnvironmentsNumberWinsOnlyWhenItReadsWhole) {
  platform::FixTickCount(777);
  const struct {
    const char* value;  // null: unset
    uint32_t seed;
  } cases[] = {{nullptr, 777}, {"", 777}, {"123", 123}, {"0x10", 16}, {"4294967295", 4294967295u},
               {"4294967296", 777}, {"12ab", 777}, {"seed", 777}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("QUILLAVEN_SEED", c.value, 1);
    } else {
      unsetenv("QUILLAVEN_SEED");
    }
    EXPECT_EQ(platform::RandomSeed(), c.seed);
  }
  unsetenv("QUILLAVEN_SEED");
  platform::UnfixTickCount();
}

}  // namespace
