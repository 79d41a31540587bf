// Keyboard shortcuts that start the scripts of Script objects. A key is named by the character
// whose code equals the key's Windows virtual-key code (so F2, code 0x71, is "Q"), with named
// exceptions for arrows, editing keys, Enter, Space, F1, Tab, Escape and Backspace.
#include "presentation/key_shortcuts.h"

#include <string_view>

#include "base/ascii.h"
#include "document/object_views.h"
#include "platform/event_loop.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

struct NamedKey {
    std::string_view platform;
    const char* name;
};

// Keys with a name of their own.
constexpr NamedKey kNamedKeys[] = {
    {"Down", "DOWN"},      {"Up", "UP"},          {"Left", "LEFT"},     {"Right", "RIGHT"},
    {"Delete", "DELETE"},  {"Home", "HOME"},      {"Insert", "INSERT"}, {"End", "END"},
    {"Return", "ENTER"},   {"KP_Enter", "ENTER"}, {"space", "SPACE"},   {"Space", "SPACE"},
    {"F1", "F1"},          {"Tab", "TAB"},        {"Escape", "ESC"},    {"BackSpace", "BACK"},
    {"Backspace", "BACK"},
};

// Keys named by the character of their virtual-key code.
struct CodedKey {
    std::string_view platform;
    int code;
};
constexpr CodedKey kCodedKeys[] = {
    {"PageUp", 0x21}, {"Prior", 0x21}, {"PageDown", 0x22}, {"Next", 0x22}, {"F2", 0x71},
    {"F3", 0x72},     {"F4", 0x73},    {"F5", 0x74},       {"F6", 0x75},   {"F7", 0x76},
    {"F8", 0x77},     {"F9", 0x78},    {"F10", 0x79},      {"F11", 0x7A},  {"F12", 0x7B},
    {"KP_0", 0x60},   {"KP_1", 0x61},  {"KP_2", 0x62},     {"KP_3", 0x63}, {"KP_4", 0x64},
    {"KP_5", 0x65},   {"KP_6", 0x66},  {"KP_7", 0x67},     {"KP_8", 0x68}, {"KP_9", 0x69},
};

}  // namespace

std::string shortcutKeyName(const std::string& key) {
    for (const NamedKey& k : kNamedKeys)
        if (k.platform == key) return k.name;
    int code = -1;
    for (const CodedKey& k : kCodedKeys)
        if (k.platform == key) code = k.code;
    if (code < 0 && key.size() == 1) code = static_cast<unsigned char>(ascii::toUpper(key[0]));
    if (code < 32 || code > 126) return {};
    return std::string(1, ascii::toUpper(static_cast<char>(code)));
}

bool Presenter::runKeyShortcut(const std::string& key, unsigned modifiers) {
    const std::string name = shortcutKeyName(key);
    if (name.empty() || stage_.currentPage() == nullptr) return false;
    const bool shift = (modifiers & platform::kModShift) != 0;
    const bool ctrl = (modifiers & platform::kModCtrl) != 0;
    const bool alt = (modifiers & platform::kModAlt) != 0;
    auto find = [&](Page& page) -> ObjectRecord* {
        for (ObjectRecord& o : page.objects)
            if (o.kind == KIND_SCRIPT && document::KeyShortcut(o).matches(name, shift, ctrl, alt))
                return &o;
        return nullptr;
    };
    ObjectRecord* target = find(*stage_.currentPage());
    if (target == nullptr) target = find(stage_.masterPage());
    if (target == nullptr) return false;
    runObjectScript(*target);
    return true;
}

}  // namespace kvr::presentation
