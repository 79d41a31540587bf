/*
 * Renders one description of a program's command line as man(7) roff text, and builds a bash
 * completion script from lists of words. toRoff writes the title, NAME and SYNOPSIS lines, then
 * for each section its paragraphs, its preformatted block and its tagged entries, in that order.
 * Every piece of text passes through escape, so backslashes, dashes and a leading control
 * character are not read as roff requests. term also sets each word's font. bashCompletion emits a
 * shell function that completes folders or files after the listed options and the given words
 * otherwise.
 */
#include "app/manual_page.h"

#include <cctype>

namespace kvr::app {

namespace {

// Text safe inside a roff line: backslashes and dashes escaped, a leading control character
// neutralised.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Only the first character of the whole text is checked: a leading '.' or '\'' would start a
    // roff request, and the zero-width "\&" in front stops that.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A term such as "--cd DIR": words that start with a capital are the values, in italics; the
// rest is what is typed, in bold.
std::string term(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Example: "--cd DIR" gives "\fB\-\-cd\fR \fIDIR\fR", because '-' is not a capital while
        // 'D' is.
        const bool value = !word.empty() && std::isupper(static_cast<unsigned char>(word[0]));
        if (!out.empty()) out += ' ';
        out += (value ? "\\fI" : "\\fB") + escape(word) + "\\fR";
        // Two spaces in a row give an empty word, which still gets a bold/roman pair with nothing
        // between.
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string toRoff(const ManualPage& page, const std::string& version) {
    std::string out;
    // The date field of .TH is left empty, and the page name is upper-cased for the title.
    out += ".TH " + upper(page.name) + " 1 \"\" \"" + escape(page.name + " " + version) +
           "\" \"User Commands\"\n";
    out += ".SH NAME\n" + escape(page.name) + " \\- " + escape(page.summary) + "\n";
    out += ".SH SYNOPSIS\n.B " + escape(page.name) + "\n" + escape(page.synopsis) + "\n";
    for (const ManualSection& section : page.sections) {
        out += ".SH " + escape(upper(section.title)) + "\n";
        for (const std::string& paragraph : section.paragraphs)
            out += ".PP\n" + escape(paragraph) + "\n";
        if (!section.preformatted.empty()) {
            out += ".PP\n.nf\n";
            size_t start = 0;
            // The `<=` lets a trailing newline give a final empty line: "a\n" yields "a" and then
            // "", whereas "a\nb" yields "a" and "b".
            while (start <= section.preformatted.size()) {
                size_t end = section.preformatted.find('\n', start);
                if (end == std::string::npos) end = section.preformatted.size();
                out += escape(section.preformatted.substr(start, end - start)) + "\n";
                start = end + 1;
            }
            out += ".fi\n";
        }
        for (const ManualEntry& entry : section.entries)
            out += ".TP\n" + term(entry.term) + "\n" + escape(entry.text) + "\n";
    }
    return out;
}

std::string bashCompletion(const std::string& program, const std::vector<std::string>& words,
                           const std::vector<std::string>& fileOptions,
                           const std::vector<std::string>& folderOptions) {
    auto joined = [](const std::vector<std::string>& list, const char* separator) {
        std::string out;
        for (const std::string& word : list) out += (out.empty() ? "" : separator) + word;
        return out;
    };
    std::string function = "_" + program;
    std::string out = "# bash completion for " + program + "\n";
    out += function + "() {\n";
    out += "    local cur prev\n";
    out += "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n";
    out += "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
    out += "    case \"$prev\" in\n";
    // bash takes the first matching case pattern, so an option listed both as a folder and as a
    // file option completes folders.
    if (!folderOptions.empty())
        out += "        " + joined(folderOptions, "|") +
               ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    if (!fileOptions.empty())
        out += "        " + joined(fileOptions, "|") +
               ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    out += "    esac\n";
    // The words are offered for the first argument, or whenever the current word starts with '-'.
    // The function stops there for an option or for any match; otherwise it falls through to file
    // names, so a project path can follow.
    out += "    if [[ \"$cur\" == -* || $COMP_CWORD -eq 1 ]]; then\n";
    out += "        COMPREPLY=($(compgen -W \"" + joined(words, " ") + "\" -- \"$cur\"))\n";
    out += "        [[ \"$cur\" == -* || ${#COMPREPLY[@]} -gt 0 ]] && return\n";
    out += "    fi\n";
    out += "    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    out += "}\n";
    out += "complete -o filenames -F " + function + " " + program + "\n";
    return out;
}

}  // namespace kvr::app
