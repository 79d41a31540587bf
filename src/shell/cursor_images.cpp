/*
 * Turns cursor numbers into pictures for the pointer. The player's own shapes are drawn from 16×16
 * character patterns, scaled to 32×32 and optionally turned or colour-swapped. The project's own
 * shapes are decoded from its embedded cursor files. The CursorImages constructor goes through the
 * project's cursor table once and fills one slot per number, so image() is just a lookup. A slot
 * stays empty when the entry's file is missing or cannot be decoded. Slot 18, the grab hand,
 * always gets the player's pattern.
 */
#include "shell/cursor_images.h"

#include <string>
#include <vector>

#include "document/cursor_table.h"
#include "image/cursor_file.h"
#include "image/image_io.h"

namespace kvr::shell {

namespace {

// 16×16 patterns drawn twice as large: 'X' black, '.' white, ' ' transparent.
using Pattern = std::array<const char*, 16>;

constexpr Pattern kHand = {
    "     XX         ", "    X..X        ", "    X..X        ", "    X..X        ",
    "    X..XXX      ", "    X..X..XXX   ", " XX X..X..X..XX ", "X..XX........X.X",
    "X...X..........X", " X.............X", "  X............X", "  X...........X ",
    "   X..........X ", "   X.........X  ", "    X........X  ", "    XXXXXXXXXX  ",
};
constexpr Pattern kArrow = {
    "X               ", "XX              ", "X.X             ", "X..X            ",
    "X...X           ", "X....X          ", "X.....X         ", "X......X        ",
    "X.......X       ", "X........X      ", "X.....XXXXX     ", "X..X..X         ",
    "X.X X..X        ", "XX  X..X        ", "X    X..X       ", "     XXXX       ",
};
constexpr Pattern kMagnifier = {
    "   XXXX         ", "  X....X        ", " X......X       ", "X........X      ",
    "X........X      ", "X........X      ", "X........X      ", " X......X       ",
    "  X....XXX      ", "   XXXX XXX     ", "         XXX    ", "          XXX   ",
    "           XXX  ", "            XX  ", "                ", "                ",
};
constexpr Pattern kCross = {
    "       X        ", "       X        ", "       X        ", "       X        ",
    "       X        ", "       X        ", "                ", "XXXXXX   XXXXXX ",
    "                ", "       X        ", "       X        ", "       X        ",
    "       X        ", "       X        ", "       X        ", "                ",
};
constexpr Pattern kHourglass = {
    "XXXXXXXXXXX     ", "X.........X     ", " X.......X      ", " X.XXXXX.X      ",
    "  X.XXX.X       ", "   X.X.X        ", "    X.X         ", "    X.X         ",
    "   X...X        ", "  X..X..X       ", " X...X...X      ", " X..XXX..X      ",
    "X..XXXXX..X     ", "XXXXXXXXXXX     ", "                ", "                ",
};
constexpr Pattern kMove = {
    "       X        ", "      X.X       ", "     X...X      ", "    XXX.XXX     ",
    "   X  X.X  X    ", "  XX  X.X  XX   ", " X.XXXX.XXXX.X  ", "X.............X ",
    " X.XXXX.XXXX.X  ", "  XX  X.X  XX   ", "   X  X.X  X    ", "    XXX.XXX     ",
    "     X...X      ", "      X.X       ", "       X        ", "                ",
};
constexpr Pattern kIBeam = {
    "  XXX XXX       ", "     X          ", "     X          ", "     X          ",
    "     X          ", "     X          ", "     X          ", "     X          ",
    "     X          ", "     X          ", "     X          ", "     X          ",
    "     X          ", "     X          ", "  XXX XXX       ", "                ",
};
constexpr Pattern kGrab = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X..X..X..X.X ", "  XX........X.X ", " X.X..........X ",
    " X............X ", "  X...........X ", "  X...........X ", "   X.........X  ",
    "   X.........X  ", "    X.......X   ", "    XXXXXXXXX   ", "                ",
};

// How the pattern is turned from its drawn direction. Left and Right are quarter-turns, and Down
// is a vertical flip.
enum class Turn { None, Left, Right, Down };

// The pattern at twice its size, turned, with black and white swapped when asked.
platform::CursorImage drawPattern(const Pattern& p, int hotX, int hotY, Turn turn = Turn::None,
                                  bool swapInk = false) {
    platform::CursorImage image;
    image.width = image.height = 32;
    // A zero pixel is fully transparent, which is what every ' ' cell stays.
    image.pixels.assign(32 * 32, 0);
    // Maps an output cell (x, y) to the source cell of the turned pattern. For example, with Left,
    // output (0, 10) reads p[0][5], the top row and sixth column.
    auto at = [&](int x, int y) {
        switch (turn) {
        case Turn::None: return p[static_cast<size_t>(y)][x];
        case Turn::Left: return p[static_cast<size_t>(x)][15 - y];   // pointing left
        case Turn::Right: return p[static_cast<size_t>(15 - x)][y];  // pointing right
        case Turn::Down: return p[static_cast<size_t>(15 - y)][x];
        }
        return ' ';
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char c = at(x, y);
            uint32_t px = 0;
            // Pixels are ARGB with full alpha: 0xFF000000 is opaque black and 0xFFFFFFFF opaque
            // white. Any other character stays transparent.
            if (c == 'X') px = swapInk ? 0xFFFFFFFFu : 0xFF000000u;
            if (c == '.') px = swapInk ? 0xFF000000u : 0xFFFFFFFFu;
            // Each source cell fills a 2×2 block. For example, cell (3, 1) covers the pixels
            // (6..7, 2..3).
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    image.pixels[static_cast<size_t>((2 * y + dy) * 32 + 2 * x + dx)] = px;
        }
    int hx = hotX, hy = hotY;
    // The hot spot follows the same turn as the pixels. The hand's (5, 0) becomes (0, 10) for
    // Left, (15, 5) for Right and (5, 15) for Down, and is then doubled to 32-pixel coordinates,
    // for example (0, 20).
    if (turn == Turn::Left) hx = hotY, hy = 15 - hotX;
    if (turn == Turn::Right) hx = 15 - hotY, hy = hotX;
    if (turn == Turn::Down) hy = 15 - hotY;
    image.hotX = 2 * hx;
    image.hotY = 2 * hy;
    return image;
}

// The decoded picture's size, hot spot and ARGB pixels are copied over unchanged, with no scaling.
platform::CursorImage fromFile(const image::CursorPicture& picture) {
    platform::CursorImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.hotX = picture.hotX;
    image.hotY = picture.hotY;
    image.pixels = picture.argb;
    return image;
}

}  // namespace

// Numbers 12 to 16 and any number outside the cases have no player pattern and give nullopt.
std::optional<platform::CursorImage> playerCursor(int number) {
    switch (number) {
    case 1: return drawPattern(kHand, 5, 0);
    // Cursor 2 is the upright hand with black and white swapped; cursor 6 does the same for the
    // arrow.
    case 2: return drawPattern(kHand, 5, 0, Turn::None, true);
    case 3: return drawPattern(kHand, 5, 0, Turn::Left);
    case 4: return drawPattern(kHand, 5, 0, Turn::Right);
    case 5: return drawPattern(kHand, 5, 0, Turn::Down);
    case 6: return drawPattern(kArrow, 0, 0, Turn::None, true);
    case 7: return drawPattern(kArrow, 0, 0);
    case 8: return drawPattern(kMagnifier, 4, 4);
    case 9: return drawPattern(kCross, 7, 7);
    case 10: return drawPattern(kHourglass, 5, 6);
    case 11: return drawPattern(kMove, 7, 7);
    case 17: return drawPattern(kIBeam, 5, 7);
    case 18: return drawPattern(kGrab, 8, 8);
    default: return std::nullopt;
    }
}

CursorImages::CursorImages(const document::Project& project) {
    const auto table = document::cursorTable(project);
    for (int number = 1; number <= document::kCursorEntries; ++number) {
        const document::CursorEntry& entry = table[static_cast<size_t>(number - 1)];
        // Slots are indexed by the cursor number itself, so slot 0 is never filled.
        auto& slot = images_[static_cast<size_t>(number)];
        if (entry.source == document::CursorEntry::Source::Player) {
            slot = playerCursor(number);
        } else if (entry.source == document::CursorEntry::Source::Project) {
            const document::EmbeddedFile* file =
                document::FindEmbedded(project, entry.embeddedName);
            // A table entry that names an embedded file the project lacks leaves its slot empty,
            // so image() returns null for it.
            if (file == nullptr) continue;
            std::vector<uint8_t> bytes = file->data;
            // An embedded file may carry no bytes but a path; the bytes are then read from that
            // path, and a failed read leaves them empty.
            if (bytes.empty() && !file->path.empty())
                bytes = image::readFileBytes(file->path, 1 << 20).value_or(std::vector<uint8_t>{});
            // Bytes that cannot be decoded as a cursor also leave the slot empty.
            if (auto picture = image::decodeCursor(bytes.data(), bytes.size()))
                slot = fromFile(*picture);
        }
    }
    // Set after the loop, so the grab hand is the player's picture whatever the table holds.
    images_[18] = playerCursor(18);
}

const platform::CursorImage* CursorImages::image(int number) const {
    // Slot 0 and every number above 18 are refused here, so the array is never indexed out of
    // range.
    if (number < 1 || number > 18) return nullptr;
    const auto& slot = images_[static_cast<size_t>(number)];
    return slot ? &*slot : nullptr;
}

}  // namespace kvr::shell
