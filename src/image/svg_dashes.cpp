// Measuring dashed outlines in the converter's SVG, and dropping dashes past the budget.
#include "image/svg_dashes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace kvr::image {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of attribute `name` in a start tag, when present.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        if (at == 0 || !isSpace(tag[at - 1])) continue;
        std::size_t p = at + name.size();
        while (p < tag.size() && isSpace(tag[p])) ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && isSpace(tag[p])) ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
        const char quote = tag[p];
        const std::size_t end = tag.find(quote, p + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return tag.substr(p + 1, end - p - 1);
    }
    return std::nullopt;
}

// Reads numbers and command letters from attribute text such as "M 1,2 L 3e2,-4 Z".
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSeparators() {
        while (at_ < text_.size() && (isSpace(text_[at_]) || text_[at_] == ',')) ++at_;
    }
    bool done() {
        skipSeparators();
        return at_ >= text_.size();
    }
    // The next command letter, or 0 when a number (or the end) comes next.
    char letter() {
        skipSeparators();
        if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])) &&
            text_[at_] != 'e' && text_[at_] != 'E')
            return text_[at_++];
        return 0;
    }
    std::optional<double> number() {
        skipSeparators();
        if (at_ >= text_.size()) return std::nullopt;
        std::size_t start = at_;
        if (text_[start] == '+') ++start;  // from_chars takes no plus sign
        double value = 0;
        const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + text_.size(),
                                               value, std::chars_format::general);
        if (ec != std::errc()) return std::nullopt;
        at_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

double number(std::string_view tag, std::string_view name) {
    const auto text = attribute(tag, name);
    if (!text) return 0;
    Scanner scan(*text);
    return scan.number().value_or(0);
}

// Sum of the distances along a list of points; closed adds the way back to the first.
double pointsLength(std::string_view points, bool closed) {
    Scanner scan(points);
    double length = 0, firstX = 0, firstY = 0, x = 0, y = 0;
    bool any = false;
    while (true) {
        const auto nx = scan.number();
        if (!nx) break;
        const auto ny = scan.number();
        if (!ny) break;
        if (any)
            length += std::hypot(*nx - x, *ny - y);
        else
            firstX = *nx, firstY = *ny;
        x = *nx, y = *ny, any = true;
    }
    if (closed && any) length += std::hypot(firstX - x, firstY - y);
    return length;
}

// An upper bound of a path's length: straight pieces measured, curves by their control
// polygon (never shorter than the curve), arcs by their whole ellipse and chord.
double pathLength(std::string_view d) {
    Scanner scan(d);
    double length = 0, x = 0, y = 0, startX = 0, startY = 0;
    char command = 0;
    auto take = [&](double* out, int count) {
        for (int i = 0; i < count; ++i) {
            const auto v = scan.number();
            if (!v) return false;
            out[i] = *v;
        }
        return true;
    };
    while (!scan.done()) {
        if (const char c = scan.letter(); c != 0)
            command = c;
        else if (command == 0)
            return length;  // numbers before any command: rsvg stops here
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const double ox = relative ? x : 0, oy = relative ? y : 0;
        double v[7];
        auto lineTo = [&](double nx, double ny) {
            length += std::hypot(nx - x, ny - y);
            x = nx, y = ny;
        };
        switch (std::tolower(static_cast<unsigned char>(command))) {
        case 'z':
            lineTo(startX, startY);
            command = 0;  // numbers straight after a close are not a continuation
            break;
        case 'm':
            if (!take(v, 2)) return length;
            x = startX = ox + v[0], y = startY = oy + v[1];
            command = relative ? 'l' : 'L';  // further pairs draw lines
            break;
        case 'l':
        case 't':
            if (!take(v, 2)) return length;
            lineTo(ox + v[0], oy + v[1]);
            break;
        case 'h':
            if (!take(v, 1)) return length;
            lineTo(ox + v[0], y);
            break;
        case 'v':
            if (!take(v, 1)) return length;
            lineTo(x, oy + v[0]);
            break;
        case 'c':
            if (!take(v, 6)) return length;
            lineTo(ox + v[0], oy + v[1]);
            lineTo(ox + v[2], oy + v[3]);
            lineTo(ox + v[4], oy + v[5]);
            break;
        case 's':
        case 'q':
            if (!take(v, 4)) return length;
            // The reflected control point of 's' lies no further than the previous one; the
            // chord from the start bounds the curve together with the rest of the polygon.
            length += std::hypot(ox + v[0] - x, oy + v[1] - y);
            lineTo(ox + v[0], oy + v[1]);
            lineTo(ox + v[2], oy + v[3]);
            break;
        case 'a': {
            if (!take(v, 7)) return length;
            const double nx = ox + v[5], ny = oy + v[6];
            const double chord = std::hypot(nx - x, ny - y);
            length += 2 * std::numbers::pi * std::max(std::fabs(v[0]), std::fabs(v[1])) +
                      std::numbers::pi * chord;
            x = nx, y = ny;
            break;
        }
        default: return length;  // an unknown command ends the path, as it does for the renderer
        }
    }
    return length;
}

}  // namespace

std::optional<double> svgOutlineLength(std::string_view tag) {
    std::size_t nameEnd = 1;
    while (nameEnd < tag.size() && !isSpace(tag[nameEnd]) && tag[nameEnd] != '/' &&
           tag[nameEnd] != '>')
        ++nameEnd;
    const std::string_view name = tag.substr(1, nameEnd - 1);
    double length = 0;
    if (name == "rect") {
        length = 2 * (std::fabs(number(tag, "width")) + std::fabs(number(tag, "height")));
    } else if (name == "circle") {
        length = 2 * std::numbers::pi * std::fabs(number(tag, "r"));
    } else if (name == "ellipse") {
        length = 2 * std::numbers::pi *
                 std::max(std::fabs(number(tag, "rx")), std::fabs(number(tag, "ry")));
    } else if (name == "line") {
        length = std::hypot(number(tag, "x2") - number(tag, "x1"),
                            number(tag, "y2") - number(tag, "y1"));
    } else if (name == "polyline" || name == "polygon") {
        length = pointsLength(attribute(tag, "points").value_or(""), name == "polygon");
    } else if (name == "path") {
        length = pathLength(attribute(tag, "d").value_or(""));
    } else {
        return std::nullopt;
    }
    return std::isfinite(length) ? length : kInfinite;
}

std::string limitSvgDashes(std::string_view svg, double maxDashes, std::size_t* solidShapes) {
    std::string out;
    out.reserve(svg.size());
    double dashes = 0;
    std::size_t solid = 0;
    std::size_t at = 0;
    while (at < svg.size()) {
        const std::size_t open = svg.find('<', at);
        if (open == std::string_view::npos) break;
        // The tag ends at the first '>' outside quotes.
        std::size_t close = open + 1;
        char quote = 0;
        for (; close < svg.size(); ++close) {
            const char c = svg[close];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (close >= svg.size()) break;
        const std::string_view tag = svg.substr(open, close - open + 1);
        out.append(svg.substr(at, open - at));
        at = close + 1;

        const auto pattern = attribute(tag, "stroke-dasharray");
        if (!pattern) {
            out.append(tag);
            continue;
        }
        // One period of the pattern; an odd list repeats once more to make a whole period.
        Scanner scan(*pattern);
        double period = 0;
        int count = 0;
        while (const auto v = scan.number()) period += std::fabs(*v), ++count;
        if (count % 2 == 1) period *= 2;
        const std::optional<double> length = svgOutlineLength(tag);
        const double shapeDashes = !length ? kInfinite : period > 0 ? *length / period : 0;
        if (std::isfinite(shapeDashes) && dashes + shapeDashes <= maxDashes) {
            dashes += shapeDashes;
            out.append(tag);
            continue;
        }
        // Drawn with a solid pen: the attribute and its value go.
        const std::size_t valueAt = static_cast<std::size_t>(pattern->data() - tag.data());
        std::size_t from = tag.rfind("stroke-dasharray", valueAt);
        std::size_t to = valueAt + pattern->size() + 1;  // past the closing quote
        out.append(tag.substr(0, from));
        out.append(tag.substr(to));
        ++solid;
    }
    out.append(svg.substr(std::min(at, svg.size())));
    if (solidShapes != nullptr) *solidShapes = solid;
    return out;
}

}  // namespace kvr::image
