#pragma once
// A 4-byte value of the model kept exactly as the file holds it; the card that
// prints it reads it as int32 or as float32.

#include <bit>
#include <cstdint>

struct Cell {
  uint32_t bits;
  int32_t i32() const { return std::bit_cast<int32_t>(bits); }
  float f32() const { return std::bit_cast<float>(bits); }
  static Cell of(int32_t v) { return Cell{std::bit_cast<uint32_t>(v)}; }
  static Cell of(float v) { return Cell{std::bit_cast<uint32_t>(v)}; }
};
static_assert(sizeof(Cell) == 4);
