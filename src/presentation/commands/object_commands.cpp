// Commands that act on one object: showing and hiding, putting text into it, moving it and
// reading or writing the cells of a matrix.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/ascii.h"
#include "document/object_views.h"
#include "platform/message_box.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/edit_box.h"
#include "presentation/glide_path.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/number_text.h"
#include "script/runner.h"

namespace kvr::presentation::commands {

using script::CommandContext;
using script::numberToText;
using script::ScreenRect;
using script::truncateToInt;
using script::Variable;
using script::VariableStore;

namespace {

enum class Visibility { Hide, Show, Invert };

// A file read by LoadText must stay below this size.
constexpr std::uintmax_t kMaxLoadTextBytes = 1048576;

ScreenRect toScreen(const gfx::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Shared body of Hide, Show and Invert. It finds the target, sets its hidden state on the page
// that pageForHide returns, and adds its bounds to the dirty area. A missing target makes the
// command do nothing.
void setVisibility(CommandContext& ctx, Presenter& presenter, Visibility change) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    // For Invert, a stored hidden value of 0 gives true (hide) and any nonzero value gives false
    // (show).
    const bool hidden = change == Visibility::Hide   ? true
                        : change == Visibility::Show ? false
                                                     : object->hidden == 0;
    presenter.setHidden(presenter.pageForHide(ctx.object), *object, hidden);
    const gfx::Rect bounds = presenter.objectBounds(*object);
    // Hiding and inverting grow the dirty bounds by 2 on each side so the repaint reaches just
    // past the object's edges; Show uses the plain bounds.
    ctx.dirty.unite(toScreen(change == Visibility::Show ? bounds : gfx::inflate(bounds, 2, 2)));
}

void hide(CommandContext& ctx, Presenter& presenter) {
    setVisibility(ctx, presenter, Visibility::Hide);
}
void show(CommandContext& ctx, Presenter& presenter) {
    setVisibility(ctx, presenter, Visibility::Show);
}
void invert(CommandContext& ctx, Presenter& presenter) {
    setVisibility(ctx, presenter, Visibility::Invert);
}

// Puts the argument into the target's text. When resolveString leaves the argument unchanged, it
// is evaluated as a number and formatted with numberToText instead, so an expression yields its
// value while a string that resolves to something else is used as text.
void displayValue(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::string& raw = ctx.line.argument;
    std::string text = resolveString(ctx.evaluator.variables(), raw);
    if (text == raw) text = numberToText(numberArgument(ctx.evaluator, raw));
    object->text = text;
    // Marks the cached layout stale so the new text is laid out again before it is drawn.
    presenter.stage().runtime(*object).layoutValid = false;
    // Edit boxes also publish their text to the variable store, so script variables match what the
    // box shows.
    if (object->kind == KIND_EDIT_BOX) publishEditBoxText(ctx.evaluator.variables(), *object, text);
    gfx::Rect bounds = presenter.objectBounds(*object);
    // The repaint area reaches 200 units past the right edge; the 64-bit sum goes through
    // clampCoord so it cannot overflow int.
    bounds.right = gfx::clampCoord(static_cast<int64_t>(bounds.right) + 200);
    presenter.invalidate(bounds);
}

// Loads text into the target object, or into a string variable when no object matches but the line
// names one. "FILE:" forces a file read, and "STRING:" takes the rest as text after variable
// resolution. Otherwise the expanded text is used as it stands unless it looks like a drive path
// or a <List>/<List+> reference.
void loadText(CommandContext& ctx, Presenter& presenter) {
    const std::string& rawSource = ctx.line.argument;
    if (rawSource.empty()) return;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    // An unmatched target with an empty object name leaves nothing to write into.
    if (object == nullptr && ctx.line.object.empty()) return;
    VariableStore& vars = ctx.evaluator.variables();
    auto& services = presenter.services();

    std::string source = rawSource;
    bool fileForced = false, literal = false;
    if (source.rfind("FILE:", 0) == 0) {
        fileForced = true;
        source.erase(0, 5);
    } else if (source.rfind("STRING:", 0) == 0) {
        literal = true;
        source.erase(0, 7);
    }

    std::string text;
    if (literal) {
        text = resolveString(vars, source);
    } else {
        // Resolves variables, expands path macros, then resolves again so variables that the
        // expansion produced are also replaced.
        std::string expanded = resolveString(vars, source);
        if (services.expandPath) expanded = services.expandPath(expanded);
        expanded = resolveString(vars, expanded);
        text = expanded;
        // find(":\\") == 1 matches a drive-letter path such as "C:\notes.txt", where the colon is
        // the second character.
        if (fileForced || expanded.find(":\\") == 1) {
            const std::string host =
                services.hostFileName ? services.hostFileName(expanded) : expanded;
            std::error_code ec;
            // When the path is not a regular file, text keeps the expanded path itself.
            if (std::filesystem::is_regular_file(host, ec)) {
                const std::uintmax_t size = std::filesystem::file_size(host, ec);
                // Files of kMaxLoadTextBytes or more are refused with a warning and yield empty
                // text. If file_size fails, ec is set and the file is read anyway.
                if (!ec && size >= kMaxLoadTextBytes) {
                    if (services.messages)
                        services.messages->inform("The file is too large to open.", "Warning");
                    text.clear();
                } else {
                    // The whole file is read in binary mode, so its line endings stay as stored.
                    std::ifstream in(host, std::ios::binary);
                    text.assign(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
                }
            }
        } else if (expanded.rfind("<List>", 0) == 0 || expanded.rfind("<List+>", 0) == 0) {
            // "<List>3" takes song-list entry 3, and "<List+>3" appends that entry to the object's
            // current text after a CRLF. The number is made 0-based for the range check and
            // 1-based again for songListEntry, so values below 1 or a missing host give an empty
            // entry.
            const bool append = expanded.rfind("<List+>", 0) == 0;
            const std::string indexText = expanded.substr(append ? 7 : 6);
            const int index = truncateToInt(numberArgument(ctx.evaluator, indexText)) - 1;
            std::string entry;
            if (index >= 0 && ctx.evaluator.host() != nullptr)
                entry = ctx.evaluator.host()->songListEntry(index + 1);
            text = append ? (object ? object->text : std::string()) + "\r\n" + entry : entry;
        }
    }

    if (object != nullptr) {
        // The old bounds are added before the text changes and the new bounds after measureObject,
        // so both the area the object leaves and the area it now covers repaint.
        ctx.dirty.unite(toScreen(presenter.objectBounds(*object)));
        object->text = text;
        presenter.stage().runtime(*object).layoutValid = false;
        if (object->kind == KIND_EDIT_BOX)
            publishEditBoxText(ctx.evaluator.variables(), *object, text);
        presenter.measureObject(*object);
        ctx.dirty.unite(toScreen(presenter.objectBounds(*object)));
        return;
    }
    // No object: the argument names a string variable (array elements included).
    std::string name = ctx.object;
    const size_t open = name.find('[');
    // An array element written "Name$[Idx]" or "Name[Idx]$" is rebuilt as "Name$[n]". The index is
    // taken as a variable's number when a variable named Idx exists, otherwise as a decimal
    // integer, so "S[i]$" with i = 4 becomes "S$[4]".
    if (name.find("$[") != std::string::npos || name.find("]$") != std::string::npos) {
        const size_t close = name.find(']', open);
        const std::string inner = name.substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        long long index;
        if (const Variable* v = vars.find(inner); v != nullptr)
            index = static_cast<long long>(v->number);
        else
            index = std::strtoll(inner.c_str(), nullptr, 10);
        std::string base =
            name.substr(0, name.find("$[") != std::string::npos ? name.find("$[") : open);
        name = base + "$[" + std::to_string(index) + "]";
    }
    if (!name.empty()) vars.setText(name, text);
}

// Moves the target to x,y, optionally with a new width and height, and needs exactly two or four
// comma fields. With two fields the old size is kept: rect (10,10,60,40) moved by "100,50" becomes
// (100,50,150,80).
void moveObject(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<std::string> fields =
        commaFields(ctx.evaluator.variables(), ctx.line.argument, 4);
    if (fields.size() != 2 && fields.size() != 4) return;
    int values[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < fields.size(); ++i)
        values[i] = truncateToInt(numberArgument(ctx.evaluator, fields[i]));
    const int oldWidth = object->rect.right - object->rect.left;
    const int oldHeight = object->rect.bottom - object->rect.top;
    const int width = fields.size() == 4 ? values[2] : oldWidth;
    const int height = fields.size() == 4 ? values[3] : oldHeight;
    const bool sizeChanged = fields.size() == 4 && (width != oldWidth || height != oldHeight);
    // The bounds grown by 1 are added both before and after the move, covering the old and new
    // positions.
    ctx.dirty.unite(toScreen(gfx::inflate(presenter.objectBounds(*object), 1, 1)));
    // A group's stored rectangle is left alone; only presenter.moveObject repositions it.
    if (object->kind != KIND_GROUP) {
        object->rect.left = values[0];
        object->rect.top = values[1];
        object->rect.right = gfx::clampCoord(static_cast<int64_t>(values[0]) + width);
        object->rect.bottom = gfx::clampCoord(static_cast<int64_t>(values[1]) + height);
    }
    // sizeChanged is true only for a four-field argument whose width or height differs from
    // before.
    presenter.moveObject(presenter.pageForHide(ctx.object), *object, values[0], values[1],
                         sizeChanged);
    ctx.dirty.unite(toScreen(gfx::inflate(presenter.objectBounds(*object), 1, 1)));
}

// Glides the target to x,y in a number of steps: 100 by default or when the third field is 0. The
// fourth field picks "EASYTO" or "EASYFROM" easing, and anything else is linear. A negative step
// count skips the loop and places the object at x,y at once.
void moveTo(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<std::string> fields =
        commaFields(ctx.evaluator.variables(), ctx.line.argument, 4);
    if (fields.size() < 2) return;
    const int x = truncateToInt(numberArgument(ctx.evaluator, fields[0]));
    const int y = truncateToInt(numberArgument(ctx.evaluator, fields[1]));
    int steps = 100;
    if (fields.size() >= 3) {
        steps = truncateToInt(numberArgument(ctx.evaluator, fields[2]));
        if (steps == 0) steps = 100;
    }
    GlideEasing easing = GlideEasing::Linear;
    if (fields.size() >= 4) {
        const std::string mode = ascii::upper(ascii::trim(fields[3], ascii::kLineBlanks));
        if (mode == "EASYTO")
            easing = GlideEasing::EaseTo;
        else if (mode == "EASYFROM")
            easing = GlideEasing::EaseFrom;
    }
    Page& page = presenter.pageForHide(ctx.object);
    // The start point is fixed before the loop, so every glideStep interpolates from the original
    // position rather than from the last step.
    const int x0 = object->rect.left, y0 = object->rect.top;
    ctx.dirty.unite(toScreen(gfx::inflate(presenter.objectBounds(*object), 1, 1)));
    for (int i = 1; i <= steps; ++i) {
        const GlidePoint p = glideStep(i, steps, easing, x0, y0, x, y);
        presenter.moveObject(page, *object, p.left, p.top, false);
        ctx.dirty.unite(toScreen(gfx::inflate(presenter.objectBounds(*object), 1, 1)));
        // Each step waits 6 ms. A false result from wait ends the script run and leaves the object
        // where that step put it, without the final repaint.
        if (!presenter.wait(6)) {
            ctx.endRun = true;
            return;
        }
        presenter.invalidate(ctx.dirty);
    }
    // The final move puts the object exactly at x,y, whatever glideStep gave for the last step.
    presenter.moveObject(page, *object, x, y, false);
    ctx.dirty.unite(toScreen(gfx::inflate(presenter.objectBounds(*object), 1, 1)));
    presenter.invalidate(ctx.dirty);
}

// Column and row read from a matrix line's object; 0 for a part that is missing or empty.
struct CellAddress {
    int column = 0;
    int row = 0;
};

// Takes the text between the last '[' and the last ']' (or to the end when no ']' follows) and
// splits it at the last comma into column and row, each evaluated as a number. "Grid[2, r]" with r
// = 5 gives column 2, row 5; "Grid[3]" gives column 3, row 0.
CellAddress cellAddress(CommandContext& ctx) {
    const std::string spec = resolveString(ctx.evaluator.variables(), ctx.line.object);
    const size_t open = spec.rfind('[');
    const size_t close = spec.rfind(']');
    std::string inside;
    if (open != std::string::npos && close != std::string::npos && close > open)
        inside = spec.substr(open + 1, close - open - 1);
    else if (open != std::string::npos)
        inside = spec.substr(open + 1);
    const size_t comma = inside.rfind(',');
    const std::string columnText = ascii::trimCopy(
        comma == std::string::npos ? inside : inside.substr(0, comma), ascii::kLineBlanks);
    const std::string rowText = ascii::trimCopy(
        comma == std::string::npos ? std::string() : inside.substr(comma + 1), ascii::kLineBlanks);
    CellAddress address;
    if (!columnText.empty())
        address.column = truncateToInt(numberArgument(ctx.evaluator, columnText));
    if (!rowText.empty()) address.row = truncateToInt(numberArgument(ctx.evaluator, rowText));
    return address;
}

// The matrix a MatrixSet or MatrixGet line names, with its cells ready; null when the line has
// no value argument or names no matrix.
MatrixCells* matrixCells(CommandContext& ctx, Presenter& presenter, ObjectRecord*& object) {
    if (ctx.line.argument.empty()) return nullptr;
    object = presenter.findMatrixTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_MATRIX) return nullptr;
    MatrixCells& cells = presenter.stage().runtime(*object).cells;
    const document::MatrixShape shape(*object);
    // ensure is called with the shape's columns, rows and initial value on every lookup, before
    // any cell is read or written.
    cells.ensure(shape.columns(), shape.rows(), shape.initialValue());
    return &cells;
}

// Stores the argument's number in one cell as a byte. NaN or infinity become 0; other values are
// reduced modulo 2^32 by fmod and truncated, and only the low 8 bits are kept, so 300 stores 44
// and -1 stores 255.
void matrixSet(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = nullptr;
    MatrixCells* cells = matrixCells(ctx, presenter, object);
    if (cells == nullptr) return;
    const CellAddress at = cellAddress(ctx);
    const double value = numberArgument(ctx.evaluator, ctx.line.argument);
    cells->set(
        at.column, at.row,
        static_cast<uint8_t>(static_cast<int64_t>(std::trunc(
                                 std::isfinite(value) ? std::fmod(value, 4294967296.0) : 0)) &
                             0xFF));
    ctx.dirty.unite(toScreen(presenter.objectBounds(*object)));
}

void matrixGet(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = nullptr;
    MatrixCells* cells = matrixCells(ctx, presenter, object);
    if (cells == nullptr) return;
    const CellAddress at = cellAddress(ctx);
    const int value = cells->get(at.column, at.row);
    // The cell value goes to the variable named by the argument, both as a number and as decimal
    // text.
    setResult(ctx.evaluator.variables(), ctx.line.argument, value, std::to_string(value));
}

constexpr Binding kObjectCommands[] = {
    {"Hide", hide},           {"Show", show},
    {"Invert", invert},       {"DisplayValue", displayValue},
    {"LoadText", loadText},   {"MoveObject", moveObject},
    {"MoveTo", moveTo},       {"MatrixSet", matrixSet},
    {"MatrixGet", matrixGet},
};

}  // namespace

std::span<const Binding> objectCommands() { return kObjectCommands; }

}  // namespace kvr::presentation::commands
