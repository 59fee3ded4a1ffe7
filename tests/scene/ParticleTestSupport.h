// Test helpers for particle systems and effectors: the configured window width that halves
// particle budgets, and an independent copy of the generator the particle code draws from.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "render/cRenderer.h"

namespace particletest {

// Sets the configured window width for one test and restores the default afterwards.
class WidthTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWidth(0); }
  void TearDown() override { SetDisplaySettings(cDisplaySettings{}); }
  static void SetWidth(int32_t width) {
    cDisplaySettings settings;
    settings.configuredWidth = width;
    SetDisplaySettings(settings);
  }
};

// x = x * 69069 + 1, drawn as x / 2^32.
struct Lcg {
  uint32_t x;
  uint32_t Raw() { return x = x * 69069u + 1u; }
  float Fraction() { return static_cast<float>(Raw() / 4294967296.0); }
};

}  // namespace particletest
