// Slot collections: slot models copied into fixed ranges, worked out by hand.
#include <gtest/gtest.h>

#include "scene/cSlotCollection.h"
#include "tests/scene/ModelTestSupport.h"

using modeltest::Indices;
using modeltest::Vertices;

namespace {

// A format-0 model of these vertices (x only) and sub-mesh 0 indices.
class Piece : public cModel {
 public:
  Piece(std::initializer_list<float> xs, std::initializer_list<uint32_t> indices, int32_t format = 0,
        int32_t indexFormatValue = 0) {
    vertexFormat = format;
    indexFormat = indexFormatValue;
    SetVertexCount(static_cast<int32_t>(xs.size()), true);
    int32_t i = 0;
    for (float x : xs) {
      uint8_t* at = vertexData + i * GetVertexSize();
      const cColorVertex v{x, 1.0f, 0.0f, 0xFF000000u + static_cast<uint32_t>(i)};
      std::memcpy(at, &v, sizeof v);
      ++i;
    }
    SetIndexCount(0, static_cast<int32_t>(indices.size()), true);
    i = 0;
    for (uint32_t index : indices) {
      if (indexFormat == 1) {
        std::memcpy(GetIndexData(0) + 4 * i, &index, 4);
      } else {
        const uint16_t narrow = static_cast<uint16_t>(index);
        std::memcpy(GetIndexData(0) + 2 * i, &narrow, 2);
      }
      ++i;
    }
  }
};

TEST(cSlotCollectionTest, SlotsCopyTheirModelsIntoTheirOwnRanges) {
  Piece moved({1, 2}, {0, 1, 5, 1, 0}, 0, 1);  // 32-bit; index 5 leaves the slot; one index too many
  moved.SetPosition(10, 0, 0);
  Piece textured({7}, {0}, 1);  // another vertex format: an empty slot
  Piece large({3, 4, 5, 6}, {2, 3});

  cSlotCollection c;
  c.SetSlotSizes(3, 4);
  c.SetSlot(0, &moved);
  c.SetSlot(2, &textured);  // slot 1 stays empty
  c.SetSlot(3, &large);
  c.Build();

  const auto v = Vertices<cColorVertex>(c);
  ASSERT_EQ(v.size(), 12u);
  const float xs[12] = {11, 12, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
  EXPECT_EQ(v[1].color, 0xFF000001u);
  EXPECT_EQ(v[2].color, 0u);
  EXPECT_FLOAT_EQ(v[1].y, 1);
  EXPECT_EQ(Indices(c), (std::vector<int>{0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 11, 9, 0, 0}));
}

}  // namespace
