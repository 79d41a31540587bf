// Commands of Audio visualization objects: AudioVisualizationType chooses the display,
// AudioVisualizationColor sets its background or its two drawing colours. Both act only on an
// object that has its display (it is made on the object's first page entry).
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/presenter.h"
#include "presentation/visualization_display.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

constexpr std::string_view kPickedColour = "CBK_SelColor";

struct Target {
    ObjectRecord* object = nullptr;
    VisualizationDisplay* display = nullptr;
};

Target target(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return {};
    ObjectRecord* object =
        presenter.findTarget(resolveString(ctx.evaluator.variables(), ctx.line.object));
    if (object == nullptr) return {};
    return {object, presenter.visualizationOf(*object)};
}

std::string leftTrimmed(std::string_view text) { return std::string(ascii::trimLeft(text)); }

// The text after "RGB(" when it holds one, else the text itself.
std::string afterRgb(const std::string& text) {
    const size_t at = text.find("RGB(");
    return at == std::string::npos ? text : text.substr(at + 4);
}

// `text` split at "," into at most `most` fields (what lies past the last one is dropped).
std::vector<std::string> splitAtCommas(std::string_view text, size_t most) {
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    size_t start = 0;
    while (fields.size() < most) {
        const size_t comma = text.find(',', start);
        fields.emplace_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return fields;
}

// A colour reference: "CBK_SelColor" or a string variable's name.
bool isReference(const std::string& text) {
    return text == kPickedColour || (!text.empty() && text.back() == '$');
}

// The colour text a reference stands for ("CBK_SelColor": the picked colour; a "$" name: its
// value); any other text as it is.
std::string referenced(CommandContext& ctx, const std::string& text) {
    script::VariableStore& vars = ctx.evaluator.variables();
    if (text == kPickedColour) return vars.getText(std::string(kPickedColour)).value_or("");
    return resolveString(vars, text);
}

// A colour channel: the text evaluated (empty: 0), its low 8 bits. A closing bracket that ends
// an "RGB(r,g,b)" form is not part of the number.
uint32_t channel(CommandContext& ctx, std::string text) {
    const std::string_view trimmed = ascii::trimRight(text);
    if (!trimmed.empty() && trimmed.back() == ')' && trimmed.find('(') == std::string_view::npos)
        text = std::string(trimmed.substr(0, trimmed.size() - 1));
    if (ascii::trimCopy(text).empty()) return 0;
    const double v = numberArgument(ctx.evaluator, text);
    const int64_t n = std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -1e15, 1e15)) : 0;
    return static_cast<uint32_t>(n & 0xFF);
}

Colour colourOf(CommandContext& ctx, const std::string& red, const std::string& green,
                const std::string& blue) {
    return channel(ctx, red) | channel(ctx, green) << 8 | channel(ctx, blue) << 16;
}

// A colour text "r,g,b", string-resolved first; missing fields count as empty.
std::optional<Colour> colourFromText(CommandContext& ctx, const std::string& text) {
    std::vector<std::string> f = splitAtCommas(resolveString(ctx.evaluator.variables(), text), 3);
    if (f.empty()) return std::nullopt;
    f.resize(3);
    return colourOf(ctx, f[0], f[1], f[2]);
}

void audioVisualizationType(CommandContext& ctx, Presenter& presenter) {
    Target t = target(ctx, presenter);
    if (t.display == nullptr) return;
    const std::string word = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    if (word == "ANALYZER")
        t.display->setType(0, presenter.services().audio);
    else if (word == "OSCILOSCOPE" || word == "OSCILLOSCOPE")
        t.display->setType(1, presenter.services().audio);
}

void setBackground(CommandContext& ctx, Presenter& presenter, Target& t,
                   const std::string& argument) {
    std::string text = argument.find("RGB(") != std::string::npos
                           ? afterRgb(argument)
                           : argument.substr(argument.find('=') + 1);
    text = leftTrimmed(text);
    if (text.starts_with(kPickedColour)) text = referenced(ctx, std::string(kPickedColour));
    const std::optional<Colour> colour = colourFromText(ctx, text);
    if (!colour) return;
    t.display->setBackground(*colour);
    presenter.invalidate(presenter.objectBounds(*t.object));
}

void audioVisualizationColor(CommandContext& ctx, Presenter& presenter) {
    Target t = target(ctx, presenter);
    if (t.display == nullptr) return;
    const std::string argument = resolveString(ctx.evaluator.variables(), ctx.line.argument);
    if (argument.compare(0, 10, "BACKGROUND") == 0 && argument.find('=') != std::string::npos) {
        setBackground(ctx, presenter, t, argument);
        return;
    }
    std::vector<std::string> f = splitAtCommas(argument, 6);
    std::optional<Colour> first, second;
    switch (f.size()) {
    case 1: first = colourFromText(ctx, referenced(ctx, leftTrimmed(f[0]))); break;
    case 2: {
        const std::string a = leftTrimmed(f[0]), b = leftTrimmed(f[1]);
        first = colourFromText(ctx, a == kPickedColour ? referenced(ctx, a) : a);
        second =
            colourFromText(ctx, a != kPickedColour && b == kPickedColour ? referenced(ctx, b) : b);
        break;
    }
    case 3: first = colourOf(ctx, afterRgb(f[0]), f[1], f[2]); break;
    case 4: {
        const std::string a = leftTrimmed(f[0]), d = leftTrimmed(f[3]);
        if (isReference(a)) {
            first = colourFromText(ctx, referenced(ctx, a));
            second = colourOf(ctx, f[1], f[2], d);
        } else if (isReference(d)) {
            first = colourOf(ctx, a, f[1], f[2]);
            second = colourFromText(ctx, referenced(ctx, d));
        } else {
            first = colourOf(ctx, a, f[1], f[2]);
            second = colourOf(ctx, d, "", "");
        }
        break;
    }
    case 6:
        first = colourOf(ctx, leftTrimmed(afterRgb(f[0])), f[1], f[2]);
        second = colourOf(ctx, leftTrimmed(afterRgb(f[3])), f[4], f[5]);
        break;
    default: return;  // five fields, or none
    }
    // The display takes the colours at its next drawing.
    t.display->setColours(first, second);
}

constexpr Binding kVisualizationCommands[] = {
    {"AudioVisualizationType", audioVisualizationType},
    {"AudioVisualizationColor", audioVisualizationColor},
};

}  // namespace

std::span<const Binding> visualizationCommands() { return kVisualizationCommands; }

}  // namespace kvr::presentation::commands
