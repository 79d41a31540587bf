// Commands that fill, query, sort and configure List box objects: ListBoxAddItem,
// ListBoxDeleteItem, ListBoxSelectItem, ListBoxDeselectItem, ListBoxMoveItem,
// ListBoxGetItems, ListBoxGetSelectedItems, ListBoxSortItems, ListBoxParam. Each does nothing
// without a List box of that name that has its control, or with an empty argument.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/ascii.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/list_boxes.h"
#include "presentation/media_playback.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/variables.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// A List box record together with its control. Truth tests only the control, because a record of
// the right kind can still lack one.
struct Target {
    ObjectRecord* object = nullptr;
    ListBoxControl* control = nullptr;
    explicit operator bool() const { return control != nullptr; }
};

// The empty-argument check sits here, so every List box command stops on an empty argument before
// looking the object up. A missing control yields a false Target.
Target listBox(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.argument.empty()) return {};
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_LIST_BOX) return {};
    return {object, presenter.listBoxes().find(*object)};
}

// The argument as a row number: evaluated and truncated; only -1 and 1 or more act (0 for
// anything else).
int rowArgument(CommandContext& ctx) {
    // Non-finite values give 0. The value is clamped to the int range before truncation so the
    // cast cannot overflow. For example, 2.7 gives 2, -1.5 gives -1, -0.5 gives 0 and -3 gives 0.
    const double v = numberArgument(ctx.evaluator, ctx.line.argument);
    if (!std::isfinite(v)) return 0;
    const double n = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
    return n == -1 || n >= 1 ? static_cast<int>(n) : 0;
}

// The text split at every ",", empty fields kept.
std::vector<std::string> splitFields(std::string_view text, size_t maxFields) {
    // Yields at most maxFields fields, and the last one keeps the rest of the text, commas
    // included. For example, "a,,b,c" with 3 gives "a", "" and "b,c". Text without a comma, even
    // empty text, gives a single field.
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < maxFields) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) break;
        fields.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    fields.emplace_back(text.substr(start));
    return fields;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Items from the song list: every entry, or only entry n when the text after "<List>" gives
// n >= 1.
void addFromSongList(CommandContext& ctx, Presenter& presenter, ObjectRecord& object,
                     std::string_view rest) {
    // The entries are copied from the song list. An n of 2.7 adds the second entry. An n above the
    // count adds nothing. An empty rest, 0, a negative number or NaN fails the n >= 1 test, so
    // every entry is added.
    const std::vector<std::string> entries = presenter.songList().entries();
    const double n = rest.empty() ? 0 : numberArgument(ctx.evaluator, rest);
    ListBoxes& boxes = presenter.listBoxes();
    if (n >= 1) {
        if (n <= static_cast<double>(entries.size()))
            boxes.addMediaFile(object, entries[static_cast<size_t>(n) - 1],
                               ListBoxSource::SongList);
        return;
    }
    for (const std::string& entry : entries)
        boxes.addMediaFile(object, entry, ListBoxSource::SongList);
}

void addItem(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    if (!t) return;
    ObjectRecord& object = *t.object;
    script::VariableStore& vars = ctx.evaluator.variables();
    // The argument is path-expanded before the keyword tests. The tests are case-sensitive prefix
    // matches, so "RESETALL" also clears the list.
    const std::string argument = presenter.expandPath(ctx.line.argument);
    ListBoxModel& model = t.control->model;
    // Clearing still reaches changed at the end, unlike RANDOMIZE, which returns before it.
    if (argument.starts_with("RESET")) {
        model.clear();
    } else if (argument.starts_with("RANDOMIZE")) {
        return;  // shuffling is ListBoxSortItems' work
    } else if (argument.starts_with("<List>")) {
        // substr(6) skips the six characters of "<List>"; what is left may give an entry number.
        addFromSongList(ctx, presenter, object, std::string_view(argument).substr(6));
    } else if (endsWith(argument, "[]$") || endsWith(argument, "$[]")) {
        // Elements 1, 2, 3 ... of a string array, until one is not defined (it resolves to its
        // own name).
        const std::string base = argument.substr(0, argument.size() - 3);
        // The bound of variable count plus one makes sure the loop ends. For example, "names$[]"
        // gives the base "names" and tries names$[1], names$[2] and so on. "a[]$" likewise gives
        // the base "a" and the names a$[1], a$[2] and so on.
        for (size_t i = 1; i <= vars.size() + 1; ++i) {
            const std::string name = base + "$[" + std::to_string(i) + "]";
            const std::string value = resolveString(vars, name);
            if (value == name) break;
            model.addTextItem(value);
        }
    } else if (const std::vector<std::string> fields = splitFields(argument, 3);
               fields.size() >= 2 && ascii::trimLeft(fields[0]).ends_with('$')) {
        const std::string text = resolveString(vars, fields[0]);
        const std::string separator = resolveString(vars, fields[1]);
        if (!separator.empty()) model.addTextPieces(text, separator[0]);
    } else {
        // The resolved name is expanded and then mapped to a host path. The error_code overload
        // keeps a missing or unreadable path from throwing; such a path falls through to a single
        // text item.
        const std::string name = presenter.expandPath(resolveString(vars, argument));
        const std::string file = presenter.hostPath(name);
        std::error_code error;
        if (!name.empty() && std::filesystem::is_regular_file(file, error)) {
            presenter.listBoxes().readListFile(object, name, file);
        } else {
            std::string_view text = argument;
            // A leading "STRING:" (seven characters) is removed from the item text before it is
            // resolved.
            if (text.starts_with("STRING:")) text.remove_prefix(7);
            model.addTextItem(resolveString(vars, text));
        }
    }
    // Every branch that reaches this line reports a single change, even when nothing was added.
    presenter.listBoxes().changed(object);
}

void deleteItem(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    if (!t) return;
    // A change is reported only when remove says it removed something, for example not for row 0.
    if (t.control->model.remove(rowArgument(ctx))) presenter.listBoxes().changed(*t.object);
}

void selectItem(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    // The row is evaluated only when a List box was found. Row 0 means nothing is done. The last
    // argument is false for select and true for deselect.
    if (const int n = t ? rowArgument(ctx) : 0; n != 0)
        presenter.listBoxes().select(*t.object, n, false);
}

void deselectItem(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    if (const int n = t ? rowArgument(ctx) : 0; n != 0)
        presenter.listBoxes().select(*t.object, n, true);
}

void moveItem(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    // Only rows 1 and up move an item. The -1 that select and deselect accept is ignored here.
    if (const int n = t ? rowArgument(ctx) : 0; n >= 1) presenter.listBoxes().move(*t.object, n);
}

void getItems(CommandContext& ctx, Presenter& presenter, bool selectedOnly) {
    Target t = listBox(ctx, presenter);
    if (!t) return;
    script::VariableStore& vars = ctx.evaluator.variables();
    // The argument is resolved before the keyword test, unlike ListBoxAddItem, which only
    // path-expands it.
    const std::string argument = resolveString(vars, ctx.line.argument);
    const ListBoxModel& model = t.control->model;
    if (argument.starts_with("<List>")) {
        // Appended to the song list as they are, without emptying it first.
        for (const ListBoxItem& item : model.items()) {
            if (selectedOnly && !item.selected) continue;
            const std::string& entry = item.path.empty() ? item.title : item.path;
            presenter.songList().add(presenter.expandPath(entry));
        }
        presenter.media().refreshSongList();
        return;
    }
    // Up to four fields: the entries variable, the numbers variable, the separator and the count
    // variable. For example, "all$,nums$,;,n" puts the entries into all$ joined by ';', the
    // numbers into nums$ and the count into n. The separator field is not trimmed, so " ;" uses a
    // space.
    const std::vector<std::string> fields = splitFields(argument, 4);
    const std::string entriesName(ascii::trim(fields[0]));
    // Without a string variable for the entries, no variable at all is written.
    if (!entriesName.ends_with('$')) return;
    const char separator = fields.size() > 2 && !fields[2].empty() ? fields[2][0] : ',';
    const ListBoxCollected collected = model.collect(selectedOnly, separator);
    setResult(vars, entriesName, 0, collected.paths);
    if (fields.size() > 1) {
        const std::string numbersName(ascii::trim(fields[1]));
        if (!numbersName.empty()) setResult(vars, numbersName, 0, collected.numbers);
    }
    if (fields.size() > 3) {
        const std::string countName(ascii::trim(fields[3]));
        // The count is passed both as a number and as decimal text.
        if (!countName.empty())
            setResult(vars, countName, collected.count, std::to_string(collected.count));
    }
}

// The two commands differ only in the selectedOnly flag given to getItems.
void getAllItems(CommandContext& ctx, Presenter& presenter) { getItems(ctx, presenter, false); }
void getSelectedItems(CommandContext& ctx, Presenter& presenter) { getItems(ctx, presenter, true); }

void sortItems(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    if (!t) return;
    // A prefix that matches no keyword returns without reporting a change. RANDOMIZE draws from
    // the same random source that SongListRND uses.
    const std::string argument = presenter.expandPath(ctx.line.argument);
    ListBoxModel& model = t.control->model;
    if (argument.starts_with("RANDOMIZE"))
        model.shuffle(presenter.media().random());
    else if (argument.starts_with("NAME"))
        model.sort(ListBoxSort::Name);
    else if (argument.starts_with("TIME"))
        model.sort(ListBoxSort::Time);
    else if (argument.starts_with("VALUE"))
        model.sort(ListBoxSort::Value);
    else if (argument.starts_with("REVERSE"))
        model.sort(ListBoxSort::Reverse);
    else
        return;
    presenter.listBoxes().changed(*t.object);
}

// A colour of three numbers red, green, blue (each evaluated, its low 8 bits used), or
// "CBK_SelColor" for the colour the picker chose last.
std::optional<uint32_t> colourValue(CommandContext& ctx, std::string text) {
    // When CBK_SelColor is not set, no colour results. Fewer than three fields fail. The third
    // field keeps any further commas, so "1,2,3,4" evaluates "3,4" for blue.
    script::VariableStore& vars = ctx.evaluator.variables();
    if (text == "CBK_SelColor") {
        std::optional<std::string> chosen = vars.getText("CBK_SelColor");
        if (!chosen) return std::nullopt;
        text = *chosen;
    }
    const std::vector<std::string> fields = splitFields(text, 3);
    if (fields.size() < 3) return std::nullopt;
    uint32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = numberArgument(ctx.evaluator, fields[i]);
        // The clamp makes the int64 cast defined before the low byte is masked. For example, 300
        // gives 44 and -1 gives 255. Red lands in the low byte, so "255,0,0" gives 0x0000FF.
        const int64_t n = std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -1e15, 1e15)) : 0;
        colour |= static_cast<uint32_t>(n & 0xFF) << (8 * i);
    }
    return colour;
}

void param(CommandContext& ctx, Presenter& presenter) {
    Target t = listBox(ctx, presenter);
    if (!t) return;
    script::VariableStore& vars = ctx.evaluator.variables();
    const std::string argument = resolveString(vars, ctx.line.argument);
    const size_t equals = argument.find('=');
    // The text after '=' is resolved a second time and then right-trimmed. Without '=', the value
    // is empty.
    const std::string value =
        equals == std::string::npos
            ? std::string()
            : std::string(ascii::trimRight(resolveString(vars, argument.substr(equals + 1))));
    // The keyword is the whole argument, including any "=..." part. So endsOn and endsOff test the
    // end of the whole text: "Numbers On" shows numbers, while a bare "numbers" hides them.
    const std::string keyword = ascii::lower(ascii::trimLeft(argument));
    const bool endsOn = endsWith(keyword, "on");
    const bool endsOff = endsWith(keyword, "off");
    ListBoxModel& model = t.control->model;
    // The defaults differ by keyword. Drag and drop is on unless the text ends in "off". Numbers
    // and times are hidden unless it ends in "on". Tag reading and accurate timing are on only
    // when it ends in "on".
    if (keyword.starts_with("drag&drop")) {
        model.acceptDrops = !endsOff;
    } else if (keyword.starts_with("numbers")) {
        model.numbersHidden = !endsOn;
    } else if (keyword.starts_with("times")) {
        model.timesHidden = !endsOn;
    } else if (keyword.starts_with("idtags")) {
        model.readTags = endsOn;
    } else if (keyword.starts_with("mpegaccurate")) {
        model.accurate = endsOn;
    } else if (equals != std::string::npos &&
               (keyword.starts_with("background") || keyword.starts_with("text"))) {
        const std::optional<uint32_t> colour = colourValue(ctx, value);
        if (!colour) return;
        (keyword.starts_with("background") ? model.background : model.text) = *colour;
    } else {
        return;
    }
    presenter.listBoxes().changed(*t.object);
}

// Command words for the List box handlers; listBoxCommands hands this table out.
constexpr Binding kListBoxCommands[] = {
    {"ListBoxAddItem", addItem},
    {"ListBoxDeleteItem", deleteItem},
    {"ListBoxSelectItem", selectItem},
    {"ListBoxGetItems", getAllItems},
    {"ListBoxGetSelectedItems", getSelectedItems},
    {"ListBoxDeselectItem", deselectItem},
    {"ListBoxMoveItem", moveItem},
    {"ListBoxSortItems", sortItems},
    {"ListBoxParam", param},
};

}  // namespace

// A span over a static table, valid for the whole run.
std::span<const Binding> listBoxCommands() { return kListBoxCommands; }

}  // namespace kvr::presentation::commands
