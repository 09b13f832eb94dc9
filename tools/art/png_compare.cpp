#include "tools/art/png_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/render/png.h"
#include "erasing/progress_grid.h"

namespace arttool {

namespace grid = game::progress_grid;

double PixelError::Mean(int channel) const {
    const uint64_t over = channel == 3 ? pixels : visible;
    return over ? static_cast<double>(sum.at(static_cast<size_t>(channel))) /
                      static_cast<double>(over)
                : 0.0;
}

void PixelError::Add(const PixelError& other) {
    for (size_t c = 0; c < 4; ++c) {
        max.at(c) = std::max(max.at(c), other.max.at(c));
        sum.at(c) += other.sum.at(c);
    }
    pixels += other.pixels;
    visible += other.visible;
    gridFlips += other.gridFlips;
    gridCells += other.gridCells;
}

namespace {

int Premultiplied(uint8_t colour, uint8_t alpha) {
    return (int{colour} * int{alpha} + 127) / 255;
}

}  // namespace

PixelError ComparePixels(const std::vector<uint8_t>& original, const std::vector<uint8_t>& packed,
                         int width, int height) {
    PixelError e;
    const size_t n = std::min({original.size(), packed.size(),
                               static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4}) /
                     4;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* a = original.data() + i * 4;
        const uint8_t* b = packed.data() + i * 4;
        const bool visible = a[3] != 0 || b[3] != 0;
        for (size_t c = visible ? 0 : 3; c < 4; ++c) {
            const int d = c == 3 ? std::abs(int{a[3]} - int{b[3]})
                                 : std::abs(Premultiplied(a[c], a[3]) - Premultiplied(b[c], b[3]));
            e.max.at(c) = std::max(e.max.at(c), d);
            e.sum.at(c) += static_cast<uint64_t>(d);
        }
        ++e.pixels;
        if (visible) ++e.visible;
        if (grid::Solid(a[3]) != grid::Solid(b[3])) ++e.gridFlips;
    }
    // The grid's samples; the image's rows run from the top, the grid's from the bottom.
    for (int y = 0; y < grid::kWidth; ++y) {
        for (int x = 0; x < grid::kWidth; ++x) {
            const grid::Sample s =
                grid::SampleOf(static_cast<float>(width), static_cast<float>(height), x, y);
            const size_t at =
                (static_cast<size_t>(height - 1 - s.row) * width + static_cast<size_t>(s.column)) *
                    4 +
                3;
            if (at >= n * 4) continue;
            if (grid::Solid(original[at]) != grid::Solid(packed[at])) ++e.gridCells;
        }
    }
    return e;
}

FileComparison CompareFiles(const std::filesystem::path& original,
                            const std::filesystem::path& packed) {
    FileComparison out;
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    std::vector<uint8_t> a, b;
    std::string why;
    if (!engine::ReadPng(original, w0, h0, a, &why) || !engine::ReadPng(packed, w1, h1, b, &why)) {
        out.error = why;
        return out;
    }
    out.width = w0;
    out.height = h0;
    if (w0 != w1 || h0 != h1) {
        out.error = packed.string() + ": " + std::to_string(w1) + "x" + std::to_string(h1) +
                    ", the original " + original.string() + " is " + std::to_string(w0) + "x" +
                    std::to_string(h0);
        return out;
    }
    out.pixels = ComparePixels(a, b, w0, h0);
    return out;
}

namespace {

nlohmann::json ErrorJson(const PixelError& e) {
    nlohmann::json j;
    j["max"] = e.max;
    nlohmann::json mean = nlohmann::json::array();
    for (int c = 0; c < 4; ++c) mean.push_back(e.Mean(c));
    j["mean"] = mean;
    j["pixels"] = e.pixels;
    j["visible"] = e.visible;
    j["grid_flips"] = e.gridFlips;
    j["grid_cells"] = e.gridCells;
    return j;
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "rubout-png-compare: %s\n"
                 "usage: rubout-png-compare ORIGINAL PACKED [ORIGINAL PACKED ...]\n"
                 "       rubout-png-compare --list FILE   (one ORIGINAL<tab>PACKED pair a line)\n",
                 why);
    return 2;
}

}  // namespace

int RunPngCompare(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (argc == 3 && std::string(argv[1]) == "--list") {
        std::ifstream list(argv[2]);
        if (!list) return Usage((std::string("cannot read the list ") + argv[2]).c_str());
        std::string line;
        int number = 0;
        while (std::getline(list, line)) {
            ++number;
            if (line.empty()) continue;
            const size_t tab = line.find('\t');
            if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
                return Usage((std::string(argv[2]) + ":" + std::to_string(number) +
                              ": expected ORIGINAL<tab>PACKED")
                                 .c_str());
            pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
    } else {
        if (argc < 3 || argc % 2 == 0) return Usage("expected pairs of files");
        for (int i = 1; i + 1 < argc; i += 2) pairs.emplace_back(argv[i], argv[i + 1]);
    }
    PixelError total;
    int failed = 0;
    for (const auto& [original, packed] : pairs) {
        const FileComparison c = CompareFiles(original, packed);
        nlohmann::json j;
        j["original"] = original;
        j["packed"] = packed;
        if (!c.error.empty()) {
            j["error"] = c.error;
            ++failed;
        } else {
            j["width"] = c.width;
            j["height"] = c.height;
            j.update(ErrorJson(c.pixels));
            total.Add(c.pixels);
        }
        std::printf("%s\n", j.dump().c_str());
    }
    nlohmann::json t = ErrorJson(total);
    t["total"] = pairs.size();
    t["failed"] = failed;
    std::printf("%s\n", t.dump().c_str());
    return failed ? 1 : 0;
}

}  // namespace arttool
