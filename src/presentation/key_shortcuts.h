// Key names of Script-object shortcuts: a key as the platform reports it ("Escape", "a", "F2")
// turned into the name a project stores ("ESC", "A", "Q").
#pragma once

#include <string>

namespace kvr::presentation {

// The shortcut name of a key; empty for keys that have none (modifiers, unknown keys).
std::string shortcutKeyName(const std::string& platformKey);

}  // namespace kvr::presentation
