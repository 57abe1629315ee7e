/*
 * Loads the program's icon resource at the system large-icon size and turns it into an RGBA image.
 * IconResources releases the icon and its bitmaps on every return path. The color bitmap is read
 * as 32-bit pixels; when none of them carries alpha, alpha comes from the AND mask; then each
 * pixel's bytes are reordered to RGBA.
 */
#include "platform/windows/window_icon.hpp"

#include <algorithm>
#include <utility>

namespace vantello::win32 {

namespace {

constexpr int sm_cxicon = 11;
constexpr int sm_cyicon = 12;

// Releases the icon and whatever bitmaps it handed out, on every path.
class IconResources {
 public:
  // Built only after LoadImageW succeeds, so the destructor always has a live icon. get_icon_info
  // writes straight into `bitmaps`, so whatever it handed out is deleted even when a later step
  // fails.
  IconResources(Calls& calls, Handle icon) : calls_(calls), icon_(icon) {}
  IconResources(const IconResources&) = delete;
  IconResources& operator=(const IconResources&) = delete;
  ~IconResources() {
    if (bitmaps.color != 0) calls_.delete_object(bitmaps.color);
    if (bitmaps.mask != 0) calls_.delete_object(bitmaps.mask);
    calls_.destroy_icon(icon_);
  }
  IconBitmaps bitmaps;

 private:
  Calls& calls_;
  Handle icon_;
};

int icon_side(Calls& calls, int index) {
  const int side = calls.get_system_metrics(index);
  // A metric below 1 (0, for instance) falls back to 32 pixels.
  return side < 1 ? 32 : side;
}

Result<std::vector<std::uint8_t>> read_pixels(Calls& calls, Handle bitmap, int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * 4);
  // Fewer lines than `height` would leave part of the buffer unfilled, so the image is refused.
  if (calls.get_dib_bits(bitmap, width, height, pixels.data()) < height)
    return fail("GetDIBits: short read");
  return pixels;
}

}  // namespace

Result<RgbaImage> default_window_icon(Calls& calls) {
  const int width = icon_side(calls, sm_cxicon);
  const int height = icon_side(calls, sm_cyicon);

  const Handle module = calls.get_module_handle();
  if (module == 0) return fail("GetModuleHandleW: " + calls.last_error_text());
  const Handle icon = calls.load_icon(module, application_icon_id, width, height);
  if (icon == 0) return fail("LoadImageW: " + calls.last_error_text());

  IconResources resources(calls, icon);
  if (!calls.get_icon_info(icon, &resources.bitmaps))
    return fail("GetIconInfo: " + calls.last_error_text());
  if (resources.bitmaps.color == 0) return fail("monochrome icons are not supported");

  auto color = read_pixels(calls, resources.bitmaps.color, width, height);
  if (!color) return fail(color.error());
  auto& pixels = *color;

  const bool no_alpha = [&] {
    // Byte 3 of each 4-byte pixel is alpha; if all of them are zero, the bitmap is treated as
    // having no alpha channel.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
      if (pixels[i] != 0) return false;
    }
    return true;
  }();
  if (no_alpha) {
    // Icons without an alpha channel carry their transparency in the AND mask: clear means opaque.
    auto mask = read_pixels(calls, resources.bitmaps.mask, width, height);
    if (!mask) return fail(mask.error());
    const std::size_t count = std::min(pixels.size(), mask->size()) / 4;
    for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = (*mask)[i * 4] == 0 ? 255 : 0;
  }

  // Swaps bytes 0 and 2 of each pixel, BGRA to RGBA: (10, 20, 30, 0) with a clear mask ends as
  // (30, 20, 10, 255).
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);

  RgbaImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels = std::move(pixels);
  return image;
}

}  // namespace vantello::win32
