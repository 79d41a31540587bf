// Name lookups, one table of cases per rule: pages by name and "LASTPAGE", qualified names and
// the master names, command targets, matrix targets, mirror and reserved objects, the page of a
// Hide, and "script:" link objects.
#include "document/name_lookup.h"

#include <gtest/gtest.h>

#include <map>

#include "support/document_fixtures.h"

using namespace kvr::document;
using kvr::testing::makeObject;

namespace {

// Pages: 0 "Menu" {Title, title}, 1 "Menu" {Title} (a duplicate name), 2 "Game" {Score, Logo,
// CBK_Time}; master page {Logo, CBK_Time, Btn3}; master layer {Clock, CBK_TIME}. Every object
// has a distinct seed so that the tests can tell equal names apart.
struct Fixture {
    Project p;
    Page* game = nullptr;

    Fixture() {
        p.masterPage.pageName = "Whatever the author typed";
        p.masterPage.objects = {makeObject(2, "Logo", 10), makeObject(1, "CBK_Time", 11),
                                makeObject(1, "Btn3", 12)};
        p.masterLayer.objects = {makeObject(1, "Clock", 20), makeObject(1, "CBK_TIME", 21)};
        Page a;
        a.pageName = "Menu";
        a.objects = {makeObject(1, "Title", 1), makeObject(1, "title", 2)};
        Page b;
        b.pageName = "Menu";
        b.objects = {makeObject(1, "Title", 3)};
        Page c;
        c.pageName = "Game";
        c.objects = {makeObject(1, "Score", 4), makeObject(1, "Logo", 5),
                     makeObject(1, "CBK_Time", 6), makeObject(1, "Btn7", 7)};
        p.pages = {a, b, c};
        game = &p.pages[2];
    }

    // Cases name objects as "<where>/<index>": "mp", "ml", "p0", "p1", "p2".
    const ObjectRecord* object(const std::string& where) {
        if (where.empty()) return nullptr;
        const size_t slash = where.find('/');
        const std::string page = where.substr(0, slash);
        const size_t index = std::stoul(where.substr(slash + 1));
        const Page& holder = page == "mp"   ? p.masterPage
                             : page == "ml" ? p.masterLayer
                                            : p.pages[std::stoul(page.substr(1))];
        return &holder.objects.at(index);
    }
    const Page* page(const std::string& which) {
        if (which.empty()) return nullptr;
        if (which == "mp") return &p.masterPage;
        if (which == "ml") return &p.masterLayer;
        return &p.pages[std::stoul(which.substr(1))];
    }
};

struct ObjectCase {
    const char* name;
    const char* expected;  // "<page>/<index>", "" for none
};

}  // namespace

TEST(NameLookup, QualifiedObjectNames) {
    Fixture f;
    const ObjectCase cases[] = {
        {"Master Page::Logo", "mp/0"},
        {"master page::logo", "mp/0"},
        {"Master Page 000::Logo", "mp/0"},
        {"MASTER PAGE::Logo", "mp/0"},  // lower-case comparison of the page part
        {"Master Layer::Clock", "ml/0"},
        {"master layer 000::Clock", ""},          // only the exact long form names the layer
        {"Whatever the author typed::Logo", ""},  // the stored master name is not used
        {"menu::TITLE", "p0/0"},                  // the first of two pages named alike
        {"Score", "p2/0"},                        // a bare name: the current page only
        {"Clock", ""},                            // masters are not searched for bare names
        {"Nowhere::Score", ""},
        {"Game::", ""},
        {"::Score", ""},  // empty page part matches no page
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindObject(static_cast<const Project&>(f.p), c.name, f.game),
                  f.object(c.expected));
    }
    // The mutable form gives the masters their fixed names first.
    EXPECT_EQ(FindObject(f.p, "Menu::Title", f.game), f.object("p0/0"));
    EXPECT_EQ(f.p.masterPage.pageName, kMasterPageName);
    EXPECT_EQ(f.p.masterLayer.pageName, kMasterLayerName);
}

TEST(NameLookup, PageOfQualifiedNameIsCaseSensitive) {
    Fixture f;
    const struct {
        const char* name;
        const char* expected;  // "mp", "ml", "p<i>", "" for none
    } cases[] = {
        {"Master Page::x", "mp"},
        {"Master Page 000::x", "mp"},
        {"Master Layer 000::x", "ml"},
        {"Master Layer::x", "ml"},
        {"MASTER PAGE::x", ""},
        {"master page::x", ""},
        {"menu::x", ""},
        {"Menu::x", "p0"},
        {"x", "p2"},
        {"Game::", "p2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindPageOfName(static_cast<const Project&>(f.p), c.name, f.game),
                  f.page(c.expected));
    }
    EXPECT_EQ(FindPageOfName(f.p, "x", nullptr), nullptr);
    EXPECT_EQ(f.p.masterPage.pageName, kMasterPageName);
}

TEST(NameLookup, PageForHide) {
    Fixture f;
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Menu::Title", "p0"},
        {"menu::Title", "p2"},  // exact page names only
        {"Master Page::Logo", "mp"},
        {"Master Layer 000::Clock", "ml"},
        {"Score", "p2"},
        {"Nowhere::Score", "p2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(&FindPageForHide(f.p, c.name, f.game), f.page(c.expected));
    }
    EXPECT_EQ(&FindPageForHide(f.p, "Score", nullptr), &f.p.masterPage);
    EXPECT_EQ(f.p.masterPage.pageName, "Whatever the author typed");  // masters keep their names
}

TEST(NameLookup, PageByNameAndLastPage) {
    Fixture f;
    const struct {
        const char* name;
        bool ignoreCase;
        const char* previous;
        const char* expected;
    } cases[] = {
        {"Menu", false, "", "p0"},
        {"menu", false, "", ""},
        {"menu", true, "", "p0"},
        {"GAME", true, "", "p2"},
        {"LASTPAGE", false, "Game", "p2"},
        {"lastpage", true, "Game", ""},  // only the exact word stands for the previous page
        {"LASTPAGE", false, "", ""},
        {"Master Page 000", true, "", ""},
        {"Master Page", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindPageByName(f.p, c.name, c.ignoreCase, c.previous), f.page(c.expected));
    }
    EXPECT_EQ(FindPageIndex(f.p, "game"), 2);
    EXPECT_EQ(FindPageIndex(f.p, "MENU"), 0);
    EXPECT_EQ(FindPageIndex(f.p, "Gam"), -1);
    EXPECT_EQ(FindPageIndex(f.p, "LASTPAGE"), -1);
}

TEST(NameLookup, ObjectOnPage) {
    Fixture f;
    Page& menu = f.p.pages[0];
    EXPECT_EQ(FindObjectOnPage(menu, "title", false), &menu.objects[1]);
    EXPECT_EQ(FindObjectOnPage(menu, "title", true), &menu.objects[0]);
    EXPECT_EQ(FindObjectOnPage(menu, "TITLE", false), nullptr);
    EXPECT_EQ(FindObjectOnPage(menu, "Titl", true), nullptr);
    EXPECT_EQ(FindObjectOnPage(Page{}, "Title", true), nullptr);
}

TEST(NameLookup, IndexSuffix) {
    const std::map<std::string, double> numbers = {
        {"i", 3.9}, {"neg", -2.5}, {"big", 1e300}, {"7", 1}};
    const VariableNumber lookup = [&](const std::string& name) -> std::optional<double> {
        auto it = numbers.find(name);
        return it == numbers.end() ? std::nullopt : std::optional<double>(it->second);
    };
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Btn[i]", "Btn3"},                          // truncated
        {"Btn[neg]", "Btn-2"},                       // toward zero
        {"Btn[2]", "Btn2"},                          // no variable "2": read as a number
        {"Btn[7]", "Btn1"},                          // a variable named like a number wins
        {"Btn[i+1]", "Btn0"},                        // not a variable, not a number
        {"Btn[12abc]", "Btn12"}, {"A[x[1]]", "A0"},  // first "[" to last "]"
        {"Btn[2]tail", "Btn2"},                      // text after the "]" is dropped
        {"Btn", "Btn"},          {"Btn[2", "Btn[2"},
        {"Btn]2[", "Btn]2["},    {"Btn[big]", "Btn9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyIndexSuffix(c.name, lookup), c.expected);
    }
    EXPECT_EQ(ApplyIndexSuffix("Btn[i]", nullptr), "Btn0");  // without variables: numbers only
    EXPECT_EQ(ApplyIndexSuffix("Btn[5]", nullptr), "Btn5");
}

TEST(NameLookup, CommandTarget) {
    Fixture f;
    const ObjectCase cases[] = {
        {"Master Layer::clock", "ml/0"},
        {"x Master Layer::Clock", "ml/0"},  // the marker may stand anywhere
        {"Master Page::LOGO", "mp/0"},
        {"master page::Logo", ""},  // the markers are case-sensitive, and no page is
                                    // named "master page"
        {"CBK_Time", "ml/1"},       // mirror order: master layer first
        {"Game::CBK_Time", ""},     // a "CBK_" name is never qualified
        {"GAME::score", "p2/0"},    // page part without regard to case
        {"Menu::Title", "p0/0"},
        {"Menu::Missing", ""},  // only the first page named "Menu" is searched
        {"Nowhere::Score", ""},
        {"::Score", ""},  // "::" at the start: a bare name
        {"score", "p2/0"},
        {"Clock", ""},  // bare names: the current page only
        {"Logo", "p2/1"},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindCommandTarget(f.p, c.name, f.game), f.object(c.expected));
    }
    EXPECT_EQ(FindCommandTarget(f.p, "Score", nullptr), nullptr);
    EXPECT_EQ(FindCommandTarget(f.p, "Btn3", nullptr), nullptr);
}

TEST(NameLookup, MatrixTargetName) {
    const struct {
        const char* name;
        const char* expected;  // nullptr: no name
    } cases[] = {
        {"Grid[1,2]", "Grid"},  {"Grid[i]", "Grid"},
        {"Grid", nullptr},      {"Grid[a[1]]", "Grid[a[1]]"},  // more than one "]": the whole name
        {"Grid]x]", "Grid]x]"}, {"[x]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> name = MatrixTargetName(c.name);
        if (c.expected == nullptr) {
            EXPECT_FALSE(name.has_value());
        } else {
            ASSERT_TRUE(name.has_value());
            EXPECT_EQ(*name, c.expected);
        }
    }
}

TEST(NameLookup, MirrorAndReservedObjects) {
    Fixture f;
    const struct {
        const char* name;
        const char* mirror;
        const char* reserved;
    } cases[] = {
        {"CBK_TIME", "ml/1", "ml/1"},
        {"CBK_Time", "ml/1", "mp/1"},  // reserved names compare exactly
        {"cbk_time", "ml/1", ""},
        {"Logo", "mp/0", "mp/0"},  // master page before the current page
        {"Score", "p2/0", "p2/0"},
        {"Title", "", ""},  // other pages are not searched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindMirrorObject(f.p, c.name, f.game), f.object(c.mirror));
        EXPECT_EQ(FindReservedObject(f.p, c.name, f.game), f.object(c.reserved));
    }
    EXPECT_EQ(FindReservedObject(f.p, "Score", nullptr), nullptr);
    EXPECT_EQ(FindMirrorObject(f.p, "clock", nullptr), f.object("ml/0"));
}

TEST(NameLookup, ScriptLinkObject) {
    Fixture f;
    const ObjectCase cases[] = {
        {"score", "p2/0"},
        {"Clock", ""},            // bare names: the current page only
        {"::Score", ""},          // "::" first: looked up whole on the current page
        {"menu::title", "p0/0"},  // qualified: as FindObject
        {"master page::logo", "mp/0"},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindScriptLinkObject(f.p, c.name, f.game), f.object(c.expected));
    }
}
