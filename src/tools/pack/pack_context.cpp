/*
 * Collects every problem found while a JSON description is read into one list of messages, each
 * prefixed with the source name, and supplies the typed readers that turn JSON values into
 * document fields. Fields wraps one JSON object together with its dotted path. Each getter records
 * its key as known through take, converts the value with parseInt, parseColour or a local check,
 * and reports a bad value at pathOf(key) instead of throwing. finish must come after all getters,
 * because it reports the keys that no getter recorded. Each reader writes its output only on
 * success, so a caller's default survives an absent or wrong value.
 */
#include "tools/pack/pack_context.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "document/codepage.h"

namespace kvr::pack {

// An empty path gives "name: message"; any other path gives "name: pages[0].title: message", with
// the name taken from the constructor's sourceName.
void PackContext::error(const std::string& jsonPath, const std::string& message) {
    if (jsonPath.empty())
        errors_.push_back(sourceName_ + ": " + message);
    else
        errors_.push_back(sourceName_ + ": " + jsonPath + ": " + message);
}

void PackContext::fileError(const std::string& file, int line, const std::string& message) {
    if (line > 0)
        errors_.push_back(file + ":" + std::to_string(line) + ": " + message);
    else
        errors_.push_back(file + ": " + message);
}

// Absolute paths come back unchanged, and so does every path when no base folder was given. A
// relative "img/a.bmp" with base "proj" becomes "proj/img/a.bmp", joined with the platform's
// separator.
std::string PackContext::resolve(const std::string& path) const {
    std::filesystem::path p(path);
    if (p.is_absolute() || baseDir_.empty()) return p.string();
    return (std::filesystem::path(baseDir_) / p).string();
}

// Uses the codepage member as it stands at call time, so any text converted before codepage
// changes keeps the earlier conversion.
std::string PackContext::storedText(std::string_view utf8) const {
    return document::utf8ToCodepage(utf8, codepage);
}

// The empty base is the description's root, so top-level keys carry no leading dot.
std::string joinPath(const std::string& base, const std::string& key) {
    return base.empty() ? key : base + "." + key;
}

// indexPath("pages", 2) gives "pages[2]"; an empty base gives "[2]".
std::string indexPath(const std::string& base, size_t index) {
    return base + "[" + std::to_string(index) + "]";
}

namespace {

// Names a value's JSON type for messages such as "expected a string, found an array". Floating
// values are called "a fraction" even when whole; the integer types and any other type fall to the
// default.
const char* typeName(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_float: return "a fraction";
    default: return "a number";
    }
}

// Returns the value of one hexadecimal digit of either case, or -1 for any other character, which
// callers treat as failure.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Accepts JSON integers within the int32 range, and floating values that are finite and whole. So
// 3.0 gives 3, while 3.5, 1e10 and NaN are rejected. Out-of-range integers get their own message;
// anything else, strings and booleans included, is reported with its type name. out is written
// only on success.
bool parseInt(const Json& value, const std::string& path, PackContext& ctx, int32_t& out) {
    if (value.is_number_integer()) {
        // Unsigned values are read as uint64_t so that large values compare correctly; only the
        // upper bound can be exceeded.
        if (value.is_number_unsigned()) {
            uint64_t u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                ctx.error(path, "number out of range for a 32-bit value");
                return false;
            }
            out = static_cast<int32_t>(u);
            return true;
        }
        int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            ctx.error(path, "number out of range for a 32-bit value");
            return false;
        }
        out = static_cast<int32_t>(v);
        return true;
    }
    // A float that passes these tests converts exactly, e.g. -2147483648.0 becomes INT32_MIN. A
    // float that fails drops through to the type error below.
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int32_t>::min() &&
            d <= std::numeric_limits<int32_t>::max()) {
            out = static_cast<int32_t>(d);
            return true;
        }
    }
    ctx.error(path, std::string("expected a whole number, found ") + typeName(value));
    return false;
}

// Both forms give the stored layout 0x00BBGGRR. A number from 0 to 0xFFFFFF is taken as is. The
// string "#RRGGBB" has its channels reordered, so "#FF8000" gives r=255, g=128, b=0 and out =
// 0x0080FF. Negative or larger numbers, and strings of any other shape, are reported.
bool parseColour(const Json& value, const std::string& path, PackContext& ctx, uint32_t& out) {
    if (value.is_number_integer()) {
        bool inRange = value.is_number_unsigned()
                           ? value.get<uint64_t>() <= 0xFFFFFF
                           : value.get<int64_t>() >= 0 && value.get<int64_t>() <= 0xFFFFFF;
        if (!inRange) {
            ctx.error(path, "a colour number is 0x00BBGGRR, from 0 to 16777215");
            return false;
        }
        // Reading as int64_t is exact here because the range check above limits the value to 24
        // bits.
        out = static_cast<uint32_t>(value.get<int64_t>());
        return true;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // Only exactly seven characters with a leading '#' are accepted; short forms like "#F80"
        // and colour names fall through to the error.
        if (s.size() == 7 && s[0] == '#') {
            int d[6];
            bool ok = true;
            for (int i = 0; i < 6; ++i)
                ok = ok && (d[i] = hexDigit(s[static_cast<size_t>(i) + 1])) >= 0;
            if (ok) {
                uint32_t r = static_cast<uint32_t>(d[0] * 16 + d[1]);
                uint32_t g = static_cast<uint32_t>(d[2] * 16 + d[3]);
                uint32_t b = static_cast<uint32_t>(d[4] * 16 + d[5]);
                // Red goes to the low byte and blue to the third byte, matching the numeric form.
                out = r | (g << 8) | (b << 16);
                return true;
            }
        }
        ctx.error(path,
                  "a colour is written \"#RRGGBB\" or as the number 0x00BBGGRR, not \"" + s + "\"");
        return false;
    }
    ctx.error(path,
              std::string("expected a colour (\"#RRGGBB\" or a number), found ") + typeName(value));
    return false;
}

// A non-object value is reported once here and leaves object_ null. Every getter then returns
// false without further reports, and finish reports nothing.
Fields::Fields(const Json& value, std::string path, PackContext& ctx)
    : path_(std::move(path)), ctx_(ctx) {
    if (value.is_object())
        object_ = &value;
    else
        ctx_.error(path_, std::string("expected an object, found ") + typeName(value));
}

// Unlike take, has does not mark the key as known, so finish still reports the key unless some
// getter takes it.
bool Fields::has(const char* key) const { return object_ && object_->contains(key); }

// The key is recorded even when it is absent or object_ is null, so finish never reports a key
// that a getter asked for. The returned pointer points into the JSON value given to the
// constructor.
const Json* Fields::take(const char* key) {
    known_.emplace_back(key);
    if (!object_) return nullptr;
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

// An absent key returns false with no report; a present one is checked by parseInt and reported at
// a path such as "pages[0].width".
bool Fields::integer(const char* key, int32_t& out) {
    const Json* v = take(key);
    return v && parseInt(*v, pathOf(key), ctx_, out);
}

// Accepts integer and floating JSON numbers alike, reads them as double, and applies no range
// check.
bool Fields::number(const char* key, double& out) {
    const Json* v = take(key);
    if (!v) return false;
    if (!v->is_number()) {
        ctx_.error(pathOf(key), std::string("expected a number, found ") + typeName(*v));
        return false;
    }
    out = v->get<double>();
    return true;
}

// true gives 1 and false gives 0; any other value must be a whole number and is stored as given,
// so 2 stays 2.
bool Fields::flag(const char* key, int32_t& out) {
    const Json* v = take(key);
    if (!v) return false;
    if (v->is_boolean()) {
        out = v->get<bool>() ? 1 : 0;
        return true;
    }
    return parseInt(*v, pathOf(key), ctx_, out);
}

// Starts from the current out so that flag has a defined value, then squeezes any non-zero result
// to 1, so 5 and true both store 1.
bool Fields::byteFlag(const char* key, uint8_t& out) {
    int32_t v = out;
    if (!flag(key, v)) return false;
    out = v != 0 ? 1 : 0;
    return true;
}

// Keeps the UTF-8 bytes exactly as written, for file names that are not converted to the code
// page.
bool Fields::rawText(const char* key, std::string& out) {
    const Json* v = take(key);
    if (!v) return false;
    if (!v->is_string()) {
        ctx_.error(pathOf(key), std::string("expected a string, found ") + typeName(*v));
        return false;
    }
    out = v->get<std::string>();
    return true;
}

// Reads the UTF-8 text first, then converts it with the context's code page; a missing or
// non-string key leaves out untouched.
bool Fields::text(const char* key, std::string& out) {
    std::string utf8;
    if (!rawText(key, utf8)) return false;
    out = ctx_.storedText(utf8);
    return true;
}

bool Fields::colour(const char* key, uint32_t& out) {
    const Json* v = take(key);
    return v && parseColour(*v, pathOf(key), ctx_, out);
}

namespace {

// Checks the shape first (an array of exactly count entries), then checks each entry with parseInt
// at "path[i]". It stops at the first bad entry, so earlier entries of out are written and later
// ones are not.
bool intArray(const Json& v, size_t count, const std::string& path, PackContext& ctx, int32_t* out,
              const char* what) {
    if (!v.is_array() || v.size() != count) {
        ctx.error(path, std::string("expected ") + what);
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (!parseInt(v[i], indexPath(path, i), ctx, out[i])) return false;
    return true;
}

}  // namespace

// The four values are parsed into a local array and copied only when all succeed, so out keeps its
// value on any error.
bool Fields::rect(const char* key, document::Rect& out) {
    const Json* v = take(key);
    if (!v) return false;
    int32_t r[4];
    if (!intArray(*v, 4, pathOf(key), ctx_, r, "[left, top, right, bottom]")) return false;
    out = {r[0], r[1], r[2], r[3]};
    return true;
}

bool Fields::point(const char* key, document::Point& out) {
    const Json* v = take(key);
    if (!v) return false;
    int32_t p[2];
    if (!intArray(*v, 2, pathOf(key), ctx_, p, "[x, y]")) return false;
    out = {p[0], p[1]};
    return true;
}

// Each entry must itself be an [x, y] pair. The first bad entry aborts, and out keeps its previous
// list. An empty array is valid and empties out.
bool Fields::points(const char* key, std::vector<document::Point>& out) {
    const Json* v = take(key);
    if (!v) return false;
    std::string path = pathOf(key);
    if (!v->is_array()) {
        ctx_.error(path, "expected a list of [x, y] points");
        return false;
    }
    std::vector<document::Point> result;
    for (size_t i = 0; i < v->size(); ++i) {
        int32_t p[2];
        if (!intArray((*v)[i], 2, indexPath(path, i), ctx_, p, "[x, y]")) return false;
        result.push_back({p[0], p[1]});
    }
    out = std::move(result);
    return true;
}

// Each string is converted to the code page as it is read; a non-string entry, e.g. at "lines[3]",
// aborts the whole list.
bool Fields::lines(const char* key, std::vector<std::string>& out) {
    const Json* v = take(key);
    if (!v) return false;
    std::string path = pathOf(key);
    if (!v->is_array()) {
        ctx_.error(path, "expected a list of strings");
        return false;
    }
    std::vector<std::string> result;
    for (size_t i = 0; i < v->size(); ++i) {
        if (!(*v)[i].is_string()) {
            ctx_.error(indexPath(path, i),
                       std::string("expected a string, found ") + typeName((*v)[i]));
            return false;
        }
        result.push_back(ctx_.storedText((*v)[i].get<std::string>()));
    }
    out = std::move(result);
    return true;
}

// Walks the object's keys in written order (the ordered JSON type) and reports each one not in
// known_ at its joined path; "title2" under "pages[0]" is reported as "pages[0].title2". Each key
// is a linear search of known_.
void Fields::finish() {
    if (!object_) return;
    for (auto it = object_->begin(); it != object_->end(); ++it) {
        if (std::find(known_.begin(), known_.end(), it.key()) == known_.end())
            ctx_.error(joinPath(path_, it.key()), "unknown field");
    }
}

}  // namespace kvr::pack
