#include "engine/render/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "engine/assets/asset_reader.h"

namespace engine {

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgba, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = file.string() + ": " + why;
        return false;
    };
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return fail("image size does not match its pixels");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("libpng failed while writing");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fclose(f) == 0;
    return ok ? true : fail("could not finish writing the file");
}

}  // namespace engine

namespace engine {
namespace {

struct ReadState {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->at) png_error(png, "the file ends too soon");
    std::memcpy(out, state->bytes.data() + state->at, length);
    state->at += length;
}

// Decodes a whole PNG held in memory into the caller's room (see ReadPngInto).
bool DecodePngInto(std::span<const uint8_t> bytes, const std::string& fileForMessages,
                   const std::function<uint8_t*(int width, int height)>& allocate, bool bottomUp,
                   std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = fileForMessages + ": " + why;
        return false;
    };
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return fail("not a PNG file (bad signature)");
    ReadState state;
    state.bytes = bytes;
    state.at = 8;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("out of memory");
    }
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail(std::string("corrupt PNG: ") + state.message);
    }
    png_set_read_fn(png, &state, OnPngRead);
    png_set_sig_bytes(png, 8);
    // A bad checksum in any chunk, critical or not, refuses the file.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row layout after conversion");
    uint8_t* pixels = allocate(static_cast<int>(w), static_cast<int>(h));
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels + static_cast<size_t>(bottomUp ? h - 1 - y : y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The compressed file, whole (small next to the image it holds); through the asset reader when it
// lies in an asset root.
bool ReadCompressed(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                    std::string* error) {
    std::string why;
    if (ReadFileBytes(file, bytes, why)) return true;
    if (error) *error = why;
    return false;
}

}  // namespace

bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadCompressed(file, bytes, error)) return false;
    return DecodePng(bytes, file.string(), width, height, rgba, error);
}

bool DecodePng(std::span<const uint8_t> bytes, const std::string& fileForMessages, int& width,
               int& height, std::vector<uint8_t>& rgba, std::string* error) {
    std::vector<uint8_t> pixels;
    auto allocate = [&](int w, int h) {
        pixels.resize(static_cast<size_t>(w) * h * 4);
        width = w;
        height = h;
        return pixels.data();
    };
    if (!DecodePngInto(bytes, fileForMessages, allocate, false, error)) return false;
    rgba = std::move(pixels);
    return true;
}

bool ReadPngInto(const std::filesystem::path& file,
                 const std::function<uint8_t*(int width, int height)>& allocate, bool bottomUp,
                 std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadCompressed(file, bytes, error)) return false;
    return DecodePngInto(bytes, file.string(), allocate, bottomUp, error);
}

}  // namespace engine
