#include "capture/png_image.h"

#include <png.h>

#include <cstring>

namespace vexmorine {

bool encode_png(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& png, std::string& error) {
  // The simplified API reports errors in the image structure, with no longjmp.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Faster filtering and compression: a frame of the show in
  // milliseconds instead of tens (a third of the time), for larger files (a
  // frame of the show: 16 KB instead of 9 KB).
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr) == 0) {
    error = std::string("PNG encoding failed: ") + image.message;
    return false;
  }
  png.resize(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb, 0, nullptr) == 0) {
    error = std::string("PNG encoding failed: ") + image.message;
    return false;
  }
  png.resize(size);
  return true;
}

}  // namespace vexmorine
