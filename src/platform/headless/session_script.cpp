/*
 * Turns session script text into SessionStep values, one line at a time. Each line loses a
 * trailing CR and its leading blanks. Blank lines and lines whose first non-blank is '#' are
 * skipped. The first word picks the verb, and the rest is split into words with double-quote
 * grouping. Relative file paths are resolved against the base folder. The first bad line stops
 * parsing and records its number and a message in SessionError. A started flag, seeded by
 * startedAlready and set by any start line, rejects steps that need the player when they come
 * before a start. loadSessionScript reads a file whole and passes its absolute folder as the base.
 */
#include "platform/headless/session_script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ascii.h"

namespace kvr::platform::headless {

namespace fs = std::filesystem;

namespace {

// Splits on blanks; double quotes group words and "" inside quotes is one quote.
bool splitWords(const std::string& text, std::vector<std::string>& words) {
    // Example: `a "b ""c"" d" e` gives the words a, b "c" d, and e.
    words.clear();
    std::string cur;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            // A quote marks a word even with no characters, so `""` yields one empty word.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    // An unclosed quote rejects the whole line.
    if (quoted) return false;
    if (inWord) words.push_back(cur);
    return true;
}

// Accepts only a whole base-10 number within lo..hi. Trailing characters, overflow and
// out-of-range values return false and leave out unchanged.
bool parseInt(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

struct KeyRow {
    const char* name;
};

// Key names the headless keyboard knows besides single characters.
const KeyRow kKeys[] = {
    {"Return"},  {"Escape"}, {"Tab"},    {"Space"},    {"BackSpace"}, {"Delete"}, {"Insert"},
    {"Home"},    {"End"},    {"PageUp"}, {"PageDown"}, {"Left"},      {"Right"},  {"Up"},
    {"Down"},    {"F1"},     {"F2"},     {"F3"},       {"F4"},        {"F5"},     {"F6"},
    {"F7"},      {"F8"},     {"F9"},     {"F10"},      {"F11"},       {"F12"},    {"Shift"},
    {"Control"}, {"Alt"},    {"Pause"},  {"CapsLock"},
};

// An empty path or base, or an absolute path, comes back unchanged. Base /s/scripts with path
// ../data/a.kvr gives /s/data/a.kvr.
std::string resolve(const std::string& path, const std::string& base) {
    if (path.empty() || base.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(base) / path).lexically_normal().string();
}

}  // namespace

// Modifier words are matched case-insensitively and peeled off from the left. Example:
// "Ctrl+Shift+a" gives Ctrl|Shift and key "a"; the letter keeps its case.
bool parseKeyName(const std::string& text, std::string& key, unsigned& modifiers) {
    modifiers = kModNone;
    std::string rest = text;
    // A trailing '+' is the plus key itself ("ctrl++").
    for (;;) {
        size_t plus = rest.find('+');
        // The loop stops when no '+' is left, when '+' is last, or when '+' is first. So "ctrl++"
        // peels "ctrl", then stops at rest "+", which becomes the key.
        if (plus == std::string::npos || plus + 1 == rest.size() || plus == 0) break;
        std::string mod = rest.substr(0, plus);
        if (ascii::equalsNoCase(mod, "ctrl") || ascii::equalsNoCase(mod, "control"))
            modifiers |= kModCtrl;
        else if (ascii::equalsNoCase(mod, "shift"))
            modifiers |= kModShift;
        else if (ascii::equalsNoCase(mod, "alt"))
            modifiers |= kModAlt;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    // A single printable character is the key itself, kept as written.
    if (rest.size() == 1 && std::isprint(static_cast<unsigned char>(rest[0]))) {
        key = rest;
        return true;
    }
    for (const KeyRow& row : kKeys) {
        // Named keys match in any case but are stored in the table's spelling, so "pageup" gives
        // "PageUp".
        if (ascii::equalsNoCase(rest, row.name)) {
            key = row.name;
            return true;
        }
    }
    if (ascii::equalsNoCase(rest, "Enter")) {
        key = "Return";
        return true;
    }
    if (ascii::equalsNoCase(rest, "Esc")) {
        key = "Escape";
        return true;
    }
    return false;
}

std::optional<SessionScript> parseSessionScript(const std::string& text,
                                                const std::string& baseFolder, SessionError& error,
                                                bool startedAlready) {
    SessionScript script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool started = startedAlready;
    // Returning fail(...) records the current line and message and yields an empty optional.
    auto fail = [&](std::string message) {
        error.line = lineNo;
        error.message = std::move(message);
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // Stripping the CR lets files with CRLF line ends parse like LF ones.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::string line = raw.substr(first);
        size_t space = line.find_first_of(" \t");
        std::string verb = line.substr(0, space);
        // rest is everything after the first blank following the verb; type uses it as it stands.
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::vector<std::string> words;
        // Every line goes through word splitting, so even a type line fails on an unbalanced
        // quote.
        if (!splitWords(rest, words)) return fail("a double quote is not closed");

        SessionStep step;
        step.line = lineNo;
        auto needStarted = [&]() { return started; };
        if (verb == "start") {
            step.kind = StepKind::Start;
            bool projectSeen = false;
            for (size_t i = 0; i < words.size(); ++i) {
                std::string w = words[i];
                // A --cd or --soundfont value is resolved. A flag with no value after it is passed
                // on unchanged.
                if ((w == "--cd" || w == "--soundfont") && i + 1 < words.size()) {
                    step.args.push_back(w);
                    step.args.push_back(resolve(words[++i], baseFolder));
                    continue;
                }
                if (w == "--drive" && i + 1 < words.size()) {
                    std::string v = words[++i];
                    // Only the part after '=' is a path: with base /s, "C=games" becomes
                    // "C=/s/games". A value without '=' passes unchanged.
                    size_t eq = v.find('=');
                    if (eq != std::string::npos)
                        v = v.substr(0, eq + 1) + resolve(v.substr(eq + 1), baseFolder);
                    step.args.push_back(w);
                    step.args.push_back(v);
                    continue;
                }
                // Only the first word not starting with '-' counts as the project and is resolved;
                // later ones pass through as written.
                if (!projectSeen && !w.empty() && w[0] != '-') {
                    projectSeen = true;
                    w = resolve(w, baseFolder);
                }
                step.args.push_back(w);
            }
            started = true;
        } else if (verb == "wait") {
            long ms = 0;
            // The limit is 86400000 ms, one day.
            if (words.size() != 1 || !parseInt(words[0], 0, 86400000L, ms))
                return fail("'wait' takes one number of milliseconds (0 to 86400000)");
            step.kind = StepKind::Wait;
            step.ms = static_cast<uint32_t>(ms);
        } else if (verb == "move" || verb == "press" || verb == "release" || verb == "click" ||
                   verb == "dblclick") {
            step.kind = verb == "move"      ? StepKind::Move
                        : verb == "press"   ? StepKind::Press
                        : verb == "release" ? StepKind::Release
                        : verb == "click"   ? StepKind::Click
                                            : StepKind::DoubleClick;
            // move and dblclick take exactly X and Y; the others may add a third word.
            bool buttonAllowed = step.kind != StepKind::Move && step.kind != StepKind::DoubleClick;
            long x = 0, y = 0;
            bool ok = words.size() >= 2 && parseInt(words[0], -100000, 100000, x) &&
                      parseInt(words[1], -100000, 100000, y);
            // A third word is accepted only when it is "right". Any other third word, or a wrong
            // word count, makes ok false.
            if (ok && words.size() == 3 && buttonAllowed && words[2] == "right")
                step.button = PointerButton::Right;
            else if (words.size() != 2)
                ok = false;
            if (!ok)
                return fail("'" + verb + "' takes X and Y in page pixels" +
                            (buttonAllowed ? std::string(", optionally followed by 'right'") : ""));
            step.x = static_cast<int>(x);
            step.y = static_cast<int>(y);
        } else if (verb == "wheel") {
            step.kind = StepKind::Wheel;
            long x = 0, y = 0, notches = 0;
            if (words.size() != 3 || !parseInt(words[0], -100000, 100000, x) ||
                !parseInt(words[1], -100000, 100000, y) ||
                !parseInt(words[2], -1000, 1000, notches))
                return fail(
                    "'wheel' takes X and Y in page pixels and the notches turned "
                    "(positive: away from you, scrolling up)");
            step.x = static_cast<int>(x);
            step.y = static_cast<int>(y);
            step.wheel = static_cast<int>(notches);
        } else if (verb == "drop") {
            step.kind = StepKind::Drop;
            long x = 0, y = 0;
            if (words.size() < 3 || !parseInt(words[0], -100000, 100000, x) ||
                !parseInt(words[1], -100000, 100000, y))
                return fail("'drop' takes X and Y in page pixels and one or more files");
            step.x = static_cast<int>(x);
            step.y = static_cast<int>(y);
            for (size_t i = 2; i < words.size(); ++i)
                step.args.push_back(resolve(words[i], baseFolder));
        } else if (verb == "key") {
            step.kind = StepKind::Key;
            if (words.size() != 1 || !parseKeyName(words[0], step.key, step.modifiers))
                return fail(
                    "'key' takes one key name such as Return, Escape, Left, F1, a or ctrl+c");
        } else if (verb == "type") {
            step.kind = StepKind::Type;
            // With two blanks after the verb, as in `type  hi`, the text keeps one leading blank:
            // " hi".
            if (rest.empty()) return fail("'type' needs the text to type");
            step.text = rest;
        } else if (verb == "answer") {
            step.kind = StepKind::Answer;
            // A list answer may hold entries with spaces: several words make one value.
            const bool listAnswer = !words.empty() && words[0] == "list";
            if (listAnswer && words.size() > 2) {
                step.answerKind = AnswerKind::List;
                // A quote anywhere in the line switches to quoted mode, and each split word after
                // "list" becomes one entry.
                if (rest.find('"') != std::string::npos) {
                    // Quoted entries: each word is one entry.
                    step.entries.assign(words.begin() + 1, words.end());
                } else {
                    // The rest of the line, entries separated by "|", each trimmed of blanks.
                    const std::string text =
                        ascii::trimCopy(ascii::trimLeft(rest).substr(std::string("list").size()));
                    // The <= bound lets the loop read the segment after the last bar. Empty
                    // entries are dropped, so "a||b" gives a and b.
                    for (size_t start = 0; start <= text.size();) {
                        size_t bar = text.find('|', start);
                        if (bar == std::string::npos) bar = text.size();
                        std::string entry = ascii::trimCopy(text.substr(start, bar - start));
                        if (!entry.empty()) step.entries.push_back(std::move(entry));
                        start = bar + 1;
                    }
                }
                script.steps.push_back(std::move(step));
                continue;
            }
            // Every other answer needs exactly a kind and one value.
            if (words.size() != 2)
                return fail(
                    "'answer' takes a kind (message, open, save, folder, colour, list) and a "
                    "value");
            const std::string& kind = words[0];
            const std::string& value = words[1];
            // Any case counts as cancel, for open, save, folder, colour and list; message answers
            // go through parseAnswer instead.
            bool cancel = ascii::equalsNoCase(value, "cancel");
            if (kind == "message") {
                step.answerKind = AnswerKind::Message;
                if (!parseAnswer(value, step.answer))
                    return fail(
                        "'answer message' takes OK, Yes, No, Cancel, Retry, Abort or Ignore");
            } else if (kind == "open" || kind == "save" || kind == "folder") {
                step.answerKind = kind == "open"   ? AnswerKind::Open
                                  : kind == "save" ? AnswerKind::Save
                                                   : AnswerKind::Folder;
                step.cancel = cancel;
                // Dialog paths are resolved against the script's folder; a cancelled answer keeps
                // no path.
                if (!cancel) step.text = resolve(value, baseFolder);
            } else if (kind == "colour" || kind == "color") {
                step.answerKind = AnswerKind::Colour;
                step.cancel = cancel;
                if (!cancel) {
                    char* end = nullptr;
                    errno = 0;
                    // Base 0 accepts a 0x prefix, so "0x0000FF" is 255. The value may be at most
                    // 0xFFFFFF.
                    unsigned long v = std::strtoul(value.c_str(), &end, 0);
                    if (errno || *end || value.empty() || v > 0xFFFFFFul)
                        return fail("'answer colour' takes 0xBBGGRR or cancel");
                    step.colour = static_cast<uint32_t>(v);
                }
            } else if (kind == "list") {
                // The edited list: its entries separated by "|" ("|" alone: an empty list).
                step.answerKind = AnswerKind::List;
                step.cancel = cancel;
                // "a|b" gives a and b. "|" gives no entries, an empty list. Empty segments are
                // skipped, and entries are not trimmed.
                for (size_t start = 0; !cancel && start <= value.size();) {
                    size_t bar = value.find('|', start);
                    if (bar == std::string::npos) bar = value.size();
                    if (bar > start) step.entries.push_back(value.substr(start, bar - start));
                    start = bar + 1;
                }
            } else {
                return fail("unknown answer kind '" + kind +
                            "' (expected message, open, save, folder, colour or list)");
            }
        } else if (verb == "snapshot") {
            step.kind = StepKind::Snapshot;
            if (words.size() != 1) return fail("'snapshot' takes one file name");
            // The snapshot path is kept as written, not resolved against the script's folder.
            step.text = words[0];
        } else if (verb == "vars") {
            step.kind = StepKind::Vars;
            if (!words.empty()) return fail("'vars' takes no arguments");
        } else {
            return fail(
                "unknown step '" + verb +
                "' (expected start, wait, move, press, release, click, dblclick, wheel, drop, "
                "key, type, answer, snapshot or vars)");
        }
        // Only start, wait and answer may come before a start line, or before the start given by
        // startedAlready.
        bool needsPlayer = step.kind != StepKind::Start && step.kind != StepKind::Wait &&
                           step.kind != StepKind::Answer;
        if (needsPlayer && !needStarted())
            return fail("'" + verb + "' comes before any 'start' line");
        script.steps.push_back(std::move(step));
    }
    return script;
}

std::optional<SessionScript> loadSessionScript(const std::string& path, SessionError& error,
                                               bool startedAlready) {
    // Binary mode keeps CRs, and the parser strips them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error.line = 0;
        error.message = "cannot read the session script";
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The absolute folder keeps relative paths in the script independent of how the script's own
    // path was given.
    std::string base = fs::absolute(fs::path(path)).parent_path().string();
    return parseSessionScript(buffer.str(), base, error, startedAlready);
}

}  // namespace kvr::platform::headless
