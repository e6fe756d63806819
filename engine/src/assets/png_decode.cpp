// stb's decoder, PNG only (models carry PNG pictures; the others would only add to the web
// build), private to this file.
#include "assets/png_decode.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <climits>
#include <cstring>

namespace eng {

bool DecodePng(std::span<const std::uint8_t> bytes, int maxSide, int& width, int& height, std::vector<std::uint8_t>& rgba,
               std::string* error) {
  // Returns false so that each refusal below is a single return statement; `error` may be null.
  const auto failed = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  // stb takes the length as an int, so a larger buffer could not be passed on whole.
  if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return failed("is empty or too large to be a picture");
  const int size = int(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the size and channel count, which lets the side limit below act before memory is
  // taken for the pixels.
  if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels))
    return failed(std::string("does not decode as a PNG picture (") + stbi_failure_reason() + ")");
  if (w < 1 || h < 1 || w > maxSide || h > maxSide)
    return failed("is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " + std::to_string(maxSide) +
                  "x" + std::to_string(maxSide));
  // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
  // count, so the copy below must use 4.
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
  if (!pixels) return failed(std::string("does not decode as a PNG picture (") + stbi_failure_reason() + ")");
  // The outputs are written only from here on, so a refused picture leaves the caller's values
  // untouched.
  width = w;
  height = h;
  // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, beyond a 32-bit int.
  rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace eng
