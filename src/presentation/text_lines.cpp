/*
 * Turns text into lines in two ways: Text objects split on explicit breaks, while Paragraph text
 * is first normalised into space-ended words and then packed greedily into lines whose measured
 * width plus a left margin of 2 fits the area.
 */
#include "presentation/text_lines.h"

namespace kvr::presentation {

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string_view rest = text;
    for (size_t d; (d = rest.find('\n')) != std::string_view::npos;) {
        size_t end = d;
        // Only a carriage return is dropped; a bare line feed keeps the character before it.
        if (end > 0 && rest[end - 1] == '\r') --end;
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(d + 1);
    }
    // The first loop has consumed every line feed, so backslash-n pairs are looked for only after
    // the last one.
    for (size_t d; (d = rest.find("\\n")) != std::string_view::npos;) {
        lines.emplace_back(rest.substr(0, d));
        rest.remove_prefix(d + 2);
    }
    lines.emplace_back(rest);
    return lines;
}

std::vector<std::string> paragraphWords(std::string_view text) {
    std::string prepared;
    prepared.reserve(text.size());
    char previous = 0;
    for (char ch : text) {
        const char original = ch;
        if (ch == '\t' || ch == '\r') ch = ' ';
        if (ch == ' ' &&
            (previous == ' ' || previous == '\t' || previous == '\r' || previous == '\n')) {
            // previous records the character before conversion, so a second tab is dropped too:
            // "a\t\tb\r\nc" prepares as "a b \nc" and gives the words "a ", "b " and "\nc".
            previous = original;
            continue;
        }
        prepared.push_back(ch);
        previous = original;
    }
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        if (prepared[i] == ' ') {
            words.push_back(prepared.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < prepared.size()) words.push_back(prepared.substr(start));
    return words;
}

namespace {

void closeLine(std::string line, int areaWidth, const MeasureWidth& measure,
               std::vector<std::string>& out) {
    for (int guard = 0; guard < 100000; ++guard) {
        if (!line.empty() && line.front() == '\n') line.erase(0, 1);
        if (line.empty()) return;
        // Widths include the trailing space each word keeps.
        if (2 + measure(line) <= areaWidth) {
            out.push_back(std::move(line));
            return;
        }
        // Too wide: keep the longest prefix that fits (at least one character, so that a
        // paragraph narrower than one letter still makes progress), and close the rest again.
        size_t fit = 1;
        while (fit < line.size() &&
               2 + measure(std::string_view(line).substr(0, fit + 1)) <= areaWidth)
            ++fit;
        out.push_back(line.substr(0, fit));
        line.erase(0, fit);
    }
}

}  // namespace

std::vector<std::string> layoutParagraph(const std::vector<std::string>& words, int areaWidth,
                                         const MeasureWidth& measure) {
    std::vector<std::string> lines;
    std::string current;
    int x = 2;
    for (const std::string& word : words) {
        const int width = measure(word);
        // A word holding a line feed closes the current line first; closeLine drops only a leading
        // line feed. With areaWidth 100 and words 40, 40 and 30 wide, x goes from 2 to 42 and 82,
        // then 82 + 30 = 112 exceeds 100, so the third word starts a new line.
        if (x + width > areaWidth || word.find('\n') != std::string::npos) {
            closeLine(std::move(current), areaWidth, measure, lines);
            current.clear();
            x = 2;
        }
        current += word;
        x += width;
    }
    closeLine(std::move(current), areaWidth, measure, lines);
    return lines;
}

}  // namespace kvr::presentation
