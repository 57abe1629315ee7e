// Build tool: decodes the application's PNG icon into raw RGBA pixels inside a C++ source, so the
// program needs no image decoder to set its window icon.
// Usage: vantello_embed_icon <icon.png> <output .cpp>   (a missing icon gives a program without
// one)

#include <png.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/generated_source.hpp"

using namespace vantello::build_tools;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <icon.png> <output.cpp>\n", argv[0]);
    return 2;
  }
  std::ostringstream out;
  out << "// Generated from the application icon by vantello_embed_icon at build time. Do not "
         "edit.\n"
         "#include \"assets/default_window_icon.hpp\"\n\nnamespace vantello {\n";

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> pixels;
  bool decoded = false;
  if (std::filesystem::exists(argv[1]) && png_image_begin_read_from_file(&image, argv[1])) {
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    decoded = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    if (!decoded) std::fprintf(stderr, "cannot decode %s: %s\n", argv[1], image.message);
  }
  png_image_free(&image);

  if (decoded) {
    out << "namespace {\nconst char pixels[] =";
    write_byte_literal(out, pixels);
    out << ";\n}  // namespace\n\n"
           "std::optional<RgbaImage> default_window_icon() {\n"
           "  const auto* first = reinterpret_cast<const std::uint8_t*>(pixels);\n"
           "  return RgbaImage{"
        << image.width << ", " << image.height
        << ", std::vector<std::uint8_t>(first, first + sizeof pixels - 1)};\n}\n";
  } else {
    out << "std::optional<RgbaImage> default_window_icon() { return std::nullopt; }\n";
  }
  out << "\n}  // namespace vantello\n";

  if (!write_if_changed(argv[2], out.str())) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  if (decoded)
    std::printf("window icon: %ux%u pixels\n", image.width, image.height);
  else
    std::printf("window icon: none (no %s)\n", argv[1]);
  return 0;
}
