// Breaking object texts into lines: the explicit breaks of Text objects and the word wrapping
// of Paragraph objects. Measuring is left to a callback so that the same code serves the canvas
// and the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::presentation {

// Lines of a Text object: every line feed ends a line (a carriage return just before it is
// dropped); once no line feed is left, each two-character backslash-n ends a line.
std::vector<std::string> splitTextLines(std::string_view text);

// Paragraph text preparation: tab and carriage return become a space, a space following a space,
// tab, carriage return or line feed is dropped; then the text is cut into words after every space.
std::vector<std::string> paragraphWords(std::string_view text);

// Width of a piece of text in pixels, as the paragraph's font measures it.
using MeasureWidth = std::function<int(std::string_view)>;

// Word wrapping of a paragraph into lines no wider than `areaWidth` (x starts at 2 on each line).
std::vector<std::string> layoutParagraph(const std::vector<std::string>& words, int areaWidth,
                                         const MeasureWidth& measure);

}  // namespace kvr::presentation
