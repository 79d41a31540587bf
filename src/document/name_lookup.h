// Finding pages and objects by name, one function per rule of the player: pages by name (with
// "LASTPAGE"), objects on a page, qualified names ("page::object") and the master names, the
// target of a command (index suffix, masters, "CBK_" names, "Page::Name"), the target of the
// matrix commands, mirror objects, the reserved "CBK_" objects, the page a Hide or Show acts on,
// and the objects of "script:" page links.
//
// Every function is pure over the model except where it says it gives the master page and master
// layer their fixed names. `currentPage` is the page shown (null when the project has none); the
// mutable forms expect it to belong to the project they are given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/project.h"

namespace kvr::document {

inline constexpr const char* kMasterPageName = "Master Page 000";
inline constexpr const char* kMasterLayerName = "Master Layer 000";
inline constexpr const char* kLastPageName = "LASTPAGE";

// The first page of the page list named `name` ("LASTPAGE" stands for `previousPageName`),
// compared without regard to ASCII case with `ignoreCase`; the master page and master layer are
// not searched.
const Page* FindPageByName(const Project& project, std::string_view name, bool ignoreCase,
                           std::string_view previousPageName);
Page* FindPageByName(Project& project, std::string_view name, bool ignoreCase,
                     std::string_view previousPageName);

// The index in the page list of the first page named `name` without regard to ASCII case, or -1
// (start pages and pages named on the command line or by another project).
int FindPageIndex(const Project& project, std::string_view name);

// The first object of `page` named `name`.
const ObjectRecord* FindObjectOnPage(const Page& page, std::string_view name, bool ignoreCase);
ObjectRecord* FindObjectOnPage(Page& page, std::string_view name, bool ignoreCase);

// A qualified name (page part before the first "::") or a bare name, which is looked up on
// `currentPage` only. The page part "Master Page 000", "Master Page" or any case of "master page"
// names the master page (the layer likewise); other pages match without regard to case; objects
// match without regard to case. The mutable form first gives the masters their fixed names.
const ObjectRecord* FindObject(const Project& project, std::string_view qualifiedName,
                               const Page* currentPage);
ObjectRecord* FindObject(Project& project, std::string_view qualifiedName, const Page* currentPage);

// The page part of a qualified name, compared exactly ("Master Page", "Master Page 000" and the
// layer's two names name the masters); `currentPage` for a bare name; null when no page matches.
// The mutable form first gives the masters their fixed names.
const Page* FindPageOfName(const Project& project, std::string_view qualifiedName,
                           const Page* currentPage);
Page* FindPageOfName(Project& project, std::string_view qualifiedName, const Page* currentPage);

// The page whose objects Hide, Show and Invert change: the page named before "::" as
// FindPageOfName finds it (without renaming the masters), else the current page, else the
// master page.
Page& FindPageForHide(Project& project, std::string_view name, Page* currentPage);

// Gives a command's target name its index: "Btn[i]" becomes "Btn3" when `variableNumber("i")`
// is 3, "Btn[2]" becomes "Btn2" when no variable is named "2". The text between the first "["
// and the last "]" is a variable name or a decimal number (truncated toward zero); names
// without both brackets are returned unchanged.
using VariableNumber = std::function<std::optional<double>(const std::string& name)>;
std::string ApplyIndexSuffix(std::string_view name, const VariableNumber& variableNumber);

// The object a command names, after its index suffix and string variables are resolved:
// "Master Layer::" or "Master Page::" anywhere in the name looks the text after it up on that
// master; a name holding "CBK_" is a mirror object; a page part before "::" (at position 1 or
// later) is compared without regard to case and only the first matching page is searched;
// anything else is looked up on the current page. Objects match without regard to case.
ObjectRecord* FindCommandTarget(Project& project, std::string_view name, Page* currentPage);

// The name MatrixSet and MatrixGet resolve as a command target: the whole name when it holds
// more than one "]", else the text before the first "["; nothing without "[".
std::optional<std::string> MatrixTargetName(std::string_view name);

// The object that shows a built-in value: the master layer, then the master page, then the
// current page, names compared without regard to case; the first hit wins.
ObjectRecord* FindMirrorObject(Project& project, std::string_view name, Page* currentPage);

// A reserved object such as "CBK_EXIT" or "CBK_CMDLINE": the master layer, then the master
// page, then the current page, names compared exactly; the first hit wins.
ObjectRecord* FindReservedObject(Project& project, std::string_view name, Page* currentPage);

// The object of a "script:" page link: a name without "::" (or starting with it) on the current
// page without regard to case, any other name through FindObject.
ObjectRecord* FindScriptLinkObject(Project& project, std::string_view name, Page* currentPage);

// Gives the master page and master layer their fixed names (what every lookup sees).
void ResetMasterNames(Project& project);

}  // namespace kvr::document
