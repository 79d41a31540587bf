/*
 * Turns an MCI command string into an MciCommand, or into an error code plus the word it concerns.
 * split cuts the text into words, with double quotes keeping blanks inside one word. parseMci
 * matches the first word against kVerbs without regard to case and takes the next word as the
 * device. A per-verb Parser method then consumes the remaining words into the command's fields.
 * The first error is recorded in the result by fail and ends parsing. mciErrorText turns an error
 * and its word into the sentence a caller reports.
 */
#include "video/mci_parser.h"

#include <charconv>

#include "base/ascii.h"

namespace kvr::video {

namespace {

// A word list with a cursor. peek and lower read the word at the cursor, so they may only be
// called while done() is false.
struct Tokens {
    std::vector<std::string> words;
    size_t at = 0;
    bool done() const { return at >= words.size(); }
    const std::string& peek() const { return words[at]; }
    std::string lower() const { return ascii::lower(words[at]); }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits at blanks; a word in double quotes keeps its blanks.
MciError split(std::string_view text, std::vector<std::string>& out) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size()) break;
        // A quote opens a word only at its start. open "my clip.avi" alias m gives the words open,
        // my clip.avi, alias, m; a quote inside an unquoted word stays part of it.
        if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) return MciError::UnclosedQuote;
            // Empty quotes give an empty word.
            out.emplace_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        out.emplace_back(text.substr(start, i - start));
    }
    return MciError::None;
}

// Accepts one leading '+', which from_chars alone rejects, and requires the whole word to parse:
// "+250" gives 250, while "12ms" and a lone "+" fail.
bool readInt(const std::string& word, int64_t& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && first != last;
}

// Holds the words and the result being built. Each verb method consumes the words after the device
// and returns false at the first error.
struct Parser {
    Tokens t;
    MciParseResult r;

    // Always returns false, so callers can write return fail(...).
    bool fail(MciError error, std::string word) {
        r.error = error;
        r.word = std::move(word);
        return false;
    }
    // The value after keyword `key` as text.
    bool text(const std::string& key, std::optional<std::string>& out) {
        if (t.done()) return fail(MciError::MissingValue, key);
        // The value is taken as written, case kept, even if it looks like a keyword.
        out = t.words[t.at++];
        return true;
    }
    bool number(const std::string& key, int64_t& out) {
        if (t.done()) return fail(MciError::MissingValue, key);
        // A bad number reports the offending word itself, not the keyword.
        if (!readInt(t.peek(), out)) return fail(MciError::BadNumber, t.peek());
        ++t.at;
        return true;
    }
    bool number(const std::string& key, std::optional<int64_t>& out) {
        int64_t v = 0;
        if (!number(key, v)) return false;
        out = v;
        return true;
    }
    bool onOff(const std::string& key, std::optional<bool>& out) {
        // Only "on" or "off", in any case. Another word is reported as an unknown parameter.
        if (t.done()) return fail(MciError::MissingValue, key);
        const std::string v = t.lower();
        if (v != "on" && v != "off") return fail(MciError::UnknownParameter, t.peek());
        out = v == "on";
        ++t.at;
        return true;
    }
    // "wait" and "notify", which every command takes.
    bool common(const std::string& w) {
        // The assignments yield true, so callers skip the word and parse the next.
        if (w == "wait") return r.command.wait = true;
        if (w == "notify") return r.command.notify = true;
        return false;
    }

    bool open() {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            if (w == "alias") {
                // The alias keeps its case here; MciDevices lower-cases it when opening.
                if (!text(w, c.alias)) return false;
            } else if (w == "type") {
                if (!text(w, c.type)) return false;
            } else if (w == "style") {
                if (!text(w, c.style)) return false;
            } else if (w == "parent") {
                if (!number(w, c.parent)) return false;
            } else if (w == "shareable") {
                c.shareable = true;
            } else {
                // Reports the word as written, not lower-cased.
                return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            }
        }
        return true;
    }

    bool play() {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            if (w == "from") {
                if (!number(w, c.from)) return false;
            } else if (w == "to") {
                if (!number(w, c.to)) return false;
            } else if (w == "repeat") {
                c.repeat = true;
            } else if (w == "fullscreen") {
                c.fullscreen = true;
            } else if (w == "window") {
            } else {
                return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            }
        }
        return true;
    }

    bool seek() {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            // Every parameter must be "to", followed by "start", "end" (any case) or an integer.
            if (w != "to") return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            if (t.done()) return fail(MciError::MissingValue, w);
            const std::string v = t.lower();
            if (v == "start") {
                c.toStart = true;
                ++t.at;
            } else if (v == "end") {
                c.toEnd = true;
                ++t.at;
            } else if (!number(w, c.to)) {
                return false;
            }
        }
        // A seek with no "to" at all, e.g. only "wait", is refused naming "to".
        if (!c.to && !c.toStart && !c.toEnd) return fail(MciError::MissingValue, "to");
        return true;
    }

    // The remaining words (without wait and notify) as the item.
    bool item(bool required) {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            if (!c.item.empty()) c.item += ' ';
            c.item += w;
        }
        // info passes false, so "info m" alone gives an empty item, which MciDevices answers with
        // the file path.
        if (required && c.item.empty()) return fail(MciError::MissingValue, "item");
        return true;
    }

    bool set() {
        MciCommand& c = r.command;
        bool any = false;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            any = true;
            if (w == "time") {
                // "time" must be followed by "format" and a value; "set m time ms" fails naming
                // "time".
                if (t.done() || t.lower() != "format") return fail(MciError::MissingValue, w);
                ++t.at;
                std::optional<std::string> format;
                if (!text("format", format)) return false;
                // Lower-cased so "MS" matches "ms" later.
                c.timeFormat = ascii::lower(*format);
            } else if (w == "audio") {
                // "audio all off", "audio left on" ... : the channel word is optional
                if (!t.done() &&
                    (t.lower() == "all" || t.lower() == "left" || t.lower() == "right"))
                    ++t.at;
                if (!onOff(w, c.audio)) return false;
            } else if (w == "video") {
                if (!onOff(w, c.video)) return false;
            } else if (w == "speed") {
                if (!number(w, c.speed)) return false;
            } else {
                return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            }
        }
        // A set with only wait or notify counts as having no value.
        if (!any) return fail(MciError::MissingValue, "set");
        return true;
    }

    // put/where: "window" or "destination" (or "source"), then "at" with four integers.
    bool place(bool takesRect) {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            // The last target word given wins.
            if (w == "window" || w == "destination" || w == "source" || w == "frame" ||
                w == "video") {
                c.target = w;
            } else if (w == "at" && takesRect) {
                MciRect rect;
                // Each of the four needs an integer; one missing at the end is reported against
                // "at".
                if (!number(w, rect.left) || !number(w, rect.top) || !number(w, rect.width) ||
                    !number(w, rect.height))
                    return false;
                c.rect = rect;
            } else if (w == "client" && takesRect) {
            } else {
                return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            }
        }
        // A put or where without a target word fails even if "at" was given.
        if (c.target.empty()) return fail(MciError::MissingValue, takesRect ? "put" : "where");
        return true;
    }

    bool window() {
        MciCommand& c = r.command;
        while (!t.done()) {
            const std::string w = t.lower();
            ++t.at;
            if (common(w)) continue;
            if (w == "state") {
                if (!text(w, c.state)) return false;
                c.state = ascii::lower(*c.state);
                const std::string& s = *c.state;
                // Only these state words pass. MciDevices acts on "hide" and treats every other
                // one as showing the window.
                if (s != "hide" && s != "show" && s != "minimize" && s != "maximize" &&
                    s != "restore" && s != "normal" && s != "iconic" && s != "minimized" &&
                    s != "no" && s != "noactivate")
                    return fail(MciError::UnknownParameter, *c.state);
            } else if (w == "handle") {
                // The value after "handle" or "text" is consumed and then dropped.
                std::optional<std::string> handle;
                if (!text(w, handle)) return false;
            } else if (w == "text") {
                std::optional<std::string> caption;
                if (!text(w, caption)) return false;
            } else {
                return fail(MciError::UnknownParameter, t.words[t.at - 1]);
            }
        }
        return true;
    }
};

struct VerbName {
    std::string_view name;
    MciVerb verb;
};
constexpr VerbName kVerbs[] = {
    {"open", MciVerb::Open},   {"close", MciVerb::Close},   {"play", MciVerb::Play},
    {"pause", MciVerb::Pause}, {"resume", MciVerb::Resume}, {"stop", MciVerb::Stop},
    {"seek", MciVerb::Seek},   {"status", MciVerb::Status}, {"set", MciVerb::Set},
    {"put", MciVerb::Put},     {"window", MciVerb::Window}, {"where", MciVerb::Where},
    {"info", MciVerb::Info},
};

}  // namespace

MciParseResult parseMci(std::string_view text) {
    Parser p;
    // A split error carries no word; its text needs none.
    MciError split_ = split(text, p.t.words);
    if (split_ != MciError::None) {
        p.r.error = split_;
        return p.r;
    }
    if (p.t.done()) {
        p.r.error = MciError::Empty;
        return p.r;
    }
    // Matched lower-cased, so "PLAY" and "play" are the same verb.
    const std::string verb = p.t.lower();
    bool known = false;
    for (const VerbName& v : kVerbs)
        if (v.name == verb) {
            p.r.command.verb = v.verb;
            known = true;
        }
    if (!known) {
        // Reports the word as written.
        p.fail(MciError::UnknownCommand, p.t.peek());
        return p.r;
    }
    ++p.t.at;
    if (p.t.done()) {
        p.fail(MciError::MissingDevice, verb);
        return p.r;
    }
    // The device name keeps its case; MciDevices lower-cases it to look it up.
    p.r.command.device = p.t.words[p.t.at++];
    // The methods' return values are not needed, because any failure is already in p.r.
    switch (p.r.command.verb) {
    case MciVerb::Open: p.open(); break;
    case MciVerb::Play: p.play(); break;
    case MciVerb::Seek: p.seek(); break;
    case MciVerb::Status: p.item(true); break;
    case MciVerb::Info: p.item(false); break;
    case MciVerb::Set: p.set(); break;
    case MciVerb::Put: p.place(true); break;
    case MciVerb::Where: p.place(false); break;
    case MciVerb::Window: p.window(); break;
    case MciVerb::Close:
    case MciVerb::Pause:
    case MciVerb::Resume:
    case MciVerb::Stop:
        // These verbs take nothing but wait and notify; the first other word is refused.
        while (!p.t.done()) {
            const std::string w = p.t.lower();
            if (!p.common(w)) {
                p.fail(MciError::UnknownParameter, p.t.peek());
                break;
            }
            ++p.t.at;
        }
        break;
    }
    return p.r;
}

std::string mciErrorText(MciError error, const std::string& word) {
    switch (error) {
    // None maps to empty text, so an error string is empty exactly when there is no error.
    case MciError::None: return "";
    case MciError::Empty: return "No command was given.";
    case MciError::UnknownCommand: return "Unknown command \"" + word + "\".";
    case MciError::MissingDevice: return "The command \"" + word + "\" needs a device name.";
    case MciError::UnknownParameter: return "Unknown parameter \"" + word + "\".";
    case MciError::MissingValue: return "The parameter \"" + word + "\" needs a value.";
    case MciError::BadNumber: return "\"" + word + "\" is not an integer.";
    case MciError::UnclosedQuote: return "A quoted name has no closing quote.";
    }
    return "";
}

}  // namespace kvr::video
