// The arithmetic of the main window: display mode decision, size and position, the shape
// region of a shaped window and the backdrop's picture. No window system here: the main window
// applies the results through platform::HostWindow.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host_window.h"

namespace kvr::shell {

using platform::Point;
using platform::ShapeRegion;
using platform::Size;

// --- Display mode: 640x480, 800x600, 960x720 or 1024x768 by index (others: 640x480).
Size displayModeSize(int index);

struct DisplayModeDecision {
    bool switchMode = false;    // switch (here: borderless fullscreen with the page scaled)
    bool clearSetting = false;  // the setting is cleared (nothing to do on this screen)
    Size target;
};
// `change` is displayModeChange (already 0 or 1), `force` its force flag.
DisplayModeDecision decideDisplayMode(int change, bool force, int index, Size screen);

// --- Position. `remembered` holds "X" and "Y" of the settings section when the project
// remembers its position (default -1 each).
struct Placement {
    Point position;
    bool deferred = false;  // (0,0): moved once the window is shown
};
Placement placeWindow(Size screen, Size window, std::optional<Point> remembered);

// --- Shape region.
// Every run of mask bytes below 250 in a row is one rectangle of the region; 250 and above lie
// outside the window. `bytes` holds width*height bytes (rows top to bottom); missing bytes count
// as outside.
ShapeRegion maskRegion(int width, int height, const std::vector<uint8_t>& bytes);
// The polygon filled by the alternate (even-odd) rule, united with the pixels of its outline
// (each edge stepped in unit steps from one corner to the next). Rows are clipped to
// [0, limit.height) and columns to [0, limit.width) so hostile points cannot blow up the size.
ShapeRegion polygonRegion(const std::vector<Point>& points, Size limit);

// --- Backdrop: the screen-sized picture behind the player.
struct BackdropPicture {
    int width = 0, height = 0;
    const uint8_t* rgb = nullptr;  // width*height*3 bytes, red first
};
// Pixels 0x00RRGGBB, screen.width * screen.height. `colour` is 0x00BBGGRR. Mode 1 tiles the
// picture from the top-left corner, mode 2 stretches it over the screen (no fill), any other
// mode draws it once at the top-left corner.
std::vector<uint32_t> paintBackdrop(Size screen, uint32_t colour, int mode,
                                    const BackdropPicture& picture);

// 0x00BBGGRR (document colours) to 0x00RRGGBB (frame pixels).
inline uint32_t colourToPixel(uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace kvr::shell
