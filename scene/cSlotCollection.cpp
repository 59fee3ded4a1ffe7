/*
 * Gathers the geometry of several models into one vertex and one index buffer, with a fixed range
 * of both for each slot. Build sizes the buffers from the slot count and the per-slot sizes, then
 * copies each slot model's vertices, moves them by its local matrix and shifts its indices into
 * the slot's range. SetSlot only stores a pointer, so a new model shows once Build has run again.
 */
#include "scene/cSlotCollection.h"

#include <algorithm>
#include <cstring>

cSlotCollection::cSlotCollection() { slots.grow = 16; }

void cSlotCollection::SetSlot(int32_t index, cModel* model) {
  if (index < 0) return;
  const int32_t old = slots.GetCount();
  // Entries between the old end and index must read as empty, because Build and GetSlot's callers
  // tell an empty slot by null. Setting slot 5 of an empty list clears 0 to 5 first.
  if (index >= old) {
    if (!slots.SetSize(index + 1)) return;
    for (int32_t i = old; i < slots.GetCount(); ++i) slots[i] = nullptr;
  }
  slots[index] = model;
}

namespace {

// Format 1 holds 32-bit indices; other formats are read as 16-bit. Source and destination may
// differ in width, as the value passes through 32 bits.
uint32_t ReadIndex(const uint8_t* data, int32_t format, int32_t i) {
  if (format == 1) {
    uint32_t value;
    std::memcpy(&value, data + 4 * static_cast<std::size_t>(i), 4);
    return value;
  }
  uint16_t value;
  std::memcpy(&value, data + 2 * static_cast<std::size_t>(i), 2);
  return value;
}

void WriteIndex(uint8_t* data, int32_t format, int64_t i, uint32_t value) {
  if (format == 1) {
    std::memcpy(data + 4 * i, &value, 4);
  } else {
    const uint16_t narrow = static_cast<uint16_t>(value);
    std::memcpy(data + 2 * i, &narrow, 2);
  }
}

}  // namespace

void cSlotCollection::Build() {
  dirty = 0;
  const int32_t count = slots.GetCount();
  const int32_t vps = verticesPerSlot > 0 ? verticesPerSlot : 0;
  const int32_t ips = indicesPerSlot > 0 ? indicesPerSlot : 0;
  const int32_t size = GetVertexSize();
  // Multiplied in 64 bits because the product can pass INT32_MAX. Such a product asks for a count
  // of 0, fails the comparison below and leaves the model empty.
  const int64_t vertices = static_cast<int64_t>(count) * vps;
  const int64_t indices = static_cast<int64_t>(count) * ips;
  SetVertexCount(vertices <= INT32_MAX ? static_cast<int32_t>(vertices) : 0, true);
  SetIndexCount(0, indices <= INT32_MAX ? static_cast<int32_t>(indices) : 0, true);
  if (size == 0 || GetVertexCount() != vertices || GetIndexCount(0) != indices) {
    SetVertexCount(0, false);
    SetIndexCount(0, 0, false);
    return;
  }
  uint8_t* indexOut = GetIndexData(0);
  for (int32_t s = 0; s < count; ++s) {
    cModel* slot = slots[s];
    // Vertices are copied as raw bytes of this model's vertex size, so another layout cannot be
    // taken over.
    if (slot && slot->GetVertexFormat() != vertexFormat) slot = nullptr;
    uint8_t* vertexOut = vertexData + static_cast<int64_t>(s) * vps * size;
    const uint32_t firstVertex = static_cast<uint32_t>(s) * static_cast<uint32_t>(vps);
    int32_t copied = 0, copiedIndices = 0;
    if (slot) {
      // Device models hand out their data only while locked.
      const bool vertexLocked = slot->GetVertexData() != nullptr;
      const bool indexLocked = slot->GetIndexData(0) != nullptr;
      slot->LockVertices();
      slot->LockIndices(0);
      const uint8_t* from = slot->GetVertexData();
      copied = from ? std::min(slot->GetVertexCount(), vps) : 0;
      if (copied > 0) std::memcpy(vertexOut, from, static_cast<std::size_t>(copied) * size);
      // Positions lead every vertex format.
      for (int32_t v = 0; v < copied; ++v) {
        float p[3];
        uint8_t* at = vertexOut + static_cast<int64_t>(v) * size;
        std::memcpy(p, at, sizeof p);
        const cVector3 moved = slot->GetLocalMatrix().TransformPoint(cVector3(p[0], p[1], p[2]));
        p[0] = moved.x;
        p[1] = moved.y;
        p[2] = moved.z;
        std::memcpy(at, p, sizeof p);
      }
      const uint8_t* source = slot->GetIndexData(0);
      copiedIndices = source ? std::min(slot->GetIndexCount(0), ips) : 0;
      for (int32_t i = 0; i < copiedIndices; ++i) {
        const uint32_t value = ReadIndex(source, slot->GetIndexFormat(), i);
        // With 4 vertices per slot, slot 2 starts at vertex 8: its index 3 becomes 11, and an
        // index of 4 or more becomes 8.
        const uint32_t placed = value < static_cast<uint32_t>(vps) ? firstVertex + value : firstVertex;
        WriteIndex(indexOut, indexFormat, static_cast<int64_t>(s) * ips + i, placed);
      }
      // Data that was readable before this pass stays locked; only locks first taken here are
      // released.
      if (!indexLocked) slot->UnlockIndices(0);
      if (!vertexLocked) slot->UnlockVertices();
    }
    if (copied < vps)
      std::memset(vertexOut + static_cast<int64_t>(copied) * size, 0,
                  static_cast<std::size_t>(vps - copied) * size);
    // A triangle whose three indices are 0 has no area.
    for (int32_t i = copiedIndices; i < ips; ++i)
      WriteIndex(indexOut, indexFormat, static_cast<int64_t>(s) * ips + i, 0);
  }
}
