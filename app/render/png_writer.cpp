/*
 * Copies the frame into a second buffer with its rows reversed, then has stb encode and write
 * that.
 */
#include "render/png_writer.h"

// Header-only use of stb's writer, private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cstring>

namespace fe {

bool WritePngBottomUp(const std::string& path, const std::vector<uint8_t>& rgb, glm::ivec2 size,
                      std::string* error) {
  const size_t row = size_t(size.x) * 3;
  // A negative width makes `row` wrap to a huge value, so the sign tests must come before it is
  // used.
  if (size.x <= 0 || size.y <= 0 || rgb.size() < row * size_t(size.y)) {
    if (error) *error = "no frame to write";
    return false;
  }
  std::vector<uint8_t> flipped(rgb.size());
  for (int y = 0; y < size.y; ++y) {
    // With three rows, output rows 0, 1, 2 take input rows 2, 1, 0.
    std::memcpy(&flipped[size_t(y) * row], &rgb[size_t(size.y - 1 - y) * row], row);
  }
  if (!stbi_write_png(path.c_str(), size.x, size.y, 3, flipped.data(), int(row))) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace fe
