// The pictures of the pointer's shapes: the player's own (pointing hands, arrows, magnifier,
// crosshair, hourglass, move, I-beam, the grab hand) and the project's cursor files.
#pragma once

#include <array>
#include <optional>

#include "document/project.h"
#include "platform/host_window.h"

namespace kvr::shell {

class CursorImages {
public:
    // Reads the project's cursor files (embedded "CURSOR_1.CUR" to "CURSOR_5.CUR").
    explicit CursorImages(const document::Project& project);

    // The picture of cursor number 1 to 17, or of the grab hand (18); null for an empty entry
    // (a project cursor the project does not have) and any other number.
    const platform::CursorImage* image(int number) const;

private:
    std::array<std::optional<platform::CursorImage>, 19> images_;
};

// One of the player's own cursors drawn from its pattern (numbers 1-11, 17 and 18).
std::optional<platform::CursorImage> playerCursor(int number);

}  // namespace kvr::shell
