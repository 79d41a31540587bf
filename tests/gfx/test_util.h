// Helpers for the canvas tests: pictures as text art and golden PNG comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/picture.h"
#include "image/image_io.h"
#include "platform/atomic_file.h"

namespace kvr::gfx::test {

// The surface as rows of characters: '.' for `background`, '#' for any other colour, or the
// character mapped from a colour in `legend`.
inline std::string art(const Surface& s, Pixel background = 0xFFFFFF,
                       const std::vector<std::pair<Pixel, char>>& legend = {}) {
    std::string out;
    for (std::int32_t y = 0; y < s.height(); ++y) {
        for (std::int32_t x = 0; x < s.width(); ++x) {
            const Pixel p = s.at(x, y);
            char c = p == background ? '.' : '#';
            for (const auto& [color, ch] : legend)
                if (color == p) c = ch;
            out.push_back(c);
        }
        out.push_back('\n');
    }
    return out;
}

// Joins rows given one per argument into the form art() produces.
inline std::string rows(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) {
        out += l;
        out.push_back('\n');
    }
    return out;
}

// Compares a picture with tests/gfx/golden/<name>.png. With KVR_UPDATE_GOLDEN=1 in the
// environment the golden file is (re)written instead and the check passes.
inline void expectGolden(const std::string& name, const image::Picture& actual) {
    const std::filesystem::path dir = std::filesystem::path(KVR_TEST_DATA_DIR) / "gfx" / "golden";
    const std::filesystem::path file = dir / (name + ".png");
    const char* update = std::getenv("KVR_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(dir);
        ASSERT_EQ(platform::writeFileAtomically(file.string(), image::encodePng(actual)), "");
        return;
    }
    image::DecodeResult expected = image::loadPngFile(file.string());
    ASSERT_TRUE(expected) << "missing golden picture " << file
                          << " (run the test with KVR_UPDATE_GOLDEN=1 to create it)";
    if (!(*expected.picture == actual)) {
        const std::string out =
            (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
        platform::writeFileAtomically(out, image::encodePng(actual));
        ADD_FAILURE() << "picture differs from " << file << "; actual written to " << out;
    }
}

}  // namespace kvr::gfx::test
