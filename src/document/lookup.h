// Finding pages and objects by name: plain names, qualified names ("page::object"), the master
// names and "LASTPAGE".
#pragma once

#include <string_view>

#include "document/project.h"

namespace kvr::document {

inline constexpr const char* kMasterPageName = "Master Page 000";
inline constexpr const char* kMasterLayerName = "Master Layer 000";
inline constexpr const char* kLastPageName = "LASTPAGE";

// ASCII lower-casing, as the player compares names.
std::string lowerCopy(std::string_view text);

// The first page of the page list named `name` ("LASTPAGE" stands for `previousPageName`);
// the master page and master layer are not searched.
const Page* FindPageByName(const Project& project, std::string_view name, bool ignoreCase,
                           std::string_view previousPageName);
// The first object of the page named `name`.
const ObjectRecord* FindObjectOnPage(const Page& page, std::string_view name, bool ignoreCase);
// A qualified or bare object name; a bare name is looked up on `currentPage` only.
const ObjectRecord* FindObject(const Project& project, std::string_view qualifiedName,
                               const Page* currentPage);
// The page part of a qualified name (the current page for a bare name), compared exactly.
const Page* FindPageOfName(const Project& project, std::string_view qualifiedName,
                           const Page* currentPage);

// Mutable forms of the same lookups.
Page* FindPageByName(Project& project, std::string_view name, bool ignoreCase,
                     std::string_view previousPageName);
ObjectRecord* FindObjectOnPage(Page& page, std::string_view name, bool ignoreCase);
ObjectRecord* FindObject(Project& project, std::string_view qualifiedName, const Page* currentPage);
Page* FindPageOfName(Project& project, std::string_view qualifiedName, const Page* currentPage);

// Gives the master page and master layer their fixed names (what every lookup sees).
void ResetMasterNames(Project& project);

}  // namespace kvr::document
