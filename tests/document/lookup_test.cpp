// Finding pages and objects by plain and qualified names, the master names and LASTPAGE.
#include <gtest/gtest.h>

#include "document/cursor_table.h"
#include "document/lookup.h"
#include "support/document_fixtures.h"

using namespace kvr::document;

namespace {

// The master page has a stored name that differs from its fixed one. Two pages share the name
// "Menu", and the first holds "Title" and "title" with different third arguments, so results for
// equal names can be told apart.
Project lookupProject() {
    Project p;
    p.masterPage.pageName = "Whatever the author typed";
    p.masterPage.objects.push_back(kvr::testing::makeObject(2, "Logo"));
    p.masterLayer.objects.push_back(kvr::testing::makeObject(1, "Clock"));
    Page a;
    a.pageName = "Menu";
    a.objects.push_back(kvr::testing::makeObject(1, "Title", 1));
    a.objects.push_back(kvr::testing::makeObject(1, "title", 2));
    Page b;
    b.pageName = "Menu";  // duplicate name: lookups find the first
    b.objects.push_back(kvr::testing::makeObject(1, "Title", 3));
    Page c;
    c.pageName = "Game";
    c.objects.push_back(kvr::testing::makeObject(1, "Score", 4));
    p.pages = {a, b, c};
    return p;
}

}  // namespace

TEST(Lookup, QualifiedNames) {
    Project p = lookupProject();
    const Page* game = &p.pages[2];
    struct Case {
        const char* name;
        const char* expectName;  // nullptr: not found
        const Page* expectPage;
    };
    // The page part ignores case and accepts "Master Page" with or without " 000". The object part
    // ignores case too, so "menu::TITLE" finds "Title" on the first "Menu" page.
    const Case cases[] = {
        {"Master Page::Logo", "Logo", &p.masterPage},
        {"master page::logo", "Logo", &p.masterPage},
        {"Master Page 000::Logo", "Logo", &p.masterPage},
        {"MASTER PAGE::Logo", "Logo", &p.masterPage},
        {"Master Layer::Clock", "Clock", &p.masterLayer},
        {"master layer 000::Clock", nullptr, nullptr},
        {"menu::TITLE", "Title", &p.pages[0]},
        {"Score", "Score", game},           // bare name: the current page only
        {"Logo", nullptr, nullptr},         // master page not searched for bare names
        {"Nowhere::Score", nullptr, nullptr},
        {"Game::", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cast picks the const overload, which leaves the master pages' stored names
        // untouched.
        const ObjectRecord* o = FindObject(static_cast<const Project&>(p), c.name, game);
        if (!c.expectName) {
            EXPECT_EQ(o, nullptr);
            continue;
        }
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name, c.expectName);
        // Every expected object is the first on its page, so this also checks that the pointer is
        // into the right page and not a copy.
        EXPECT_EQ(o, &c.expectPage->objects[0]);
    }
}

TEST(Lookup, PageOfNameIsCaseSensitive) {
    Project p = lookupProject();
    const Page* game = &p.pages[2];
    // Unlike FindObject, the page part here compares case-sensitively: "MASTER PAGE" and "menu"
    // find nothing. A bare name yields the current page.
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "Master Page::x", game), &p.masterPage);
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "Master Layer 000::x", game), &p.masterLayer);
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "MASTER PAGE::x", game), nullptr);
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "menu::x", game), nullptr);
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "Menu::x", game), &p.pages[0]);
    EXPECT_EQ(FindPageOfName(static_cast<const Project&>(p), "x", game), game);
    // The mutable lookups give the master pages their fixed names.
    FindPageOfName(p, "x", game);
    EXPECT_EQ(p.masterPage.pageName, "Master Page 000");
}

TEST(Lookup, PageByNameAndLastPage) {
    Project p = lookupProject();
    // Page names compare exactly unless ignoreCase is set. "LASTPAGE" is resolved through the
    // previous page's name, here "Game". The master page is not found by name even with its fixed
    // name and case ignored.
    EXPECT_EQ(FindPageByName(static_cast<const Project&>(p), "Menu", false, ""), &p.pages[0]);
    EXPECT_EQ(FindPageByName(static_cast<const Project&>(p), "menu", false, ""), nullptr);
    EXPECT_EQ(FindPageByName(static_cast<const Project&>(p), "menu", true, ""), &p.pages[0]);
    EXPECT_EQ(FindPageByName(static_cast<const Project&>(p), "LASTPAGE", false, "Game"), &p.pages[2]);
    EXPECT_EQ(FindPageByName(static_cast<const Project&>(p), "Master Page 000", true, ""), nullptr);
    // An exact search finds the second object, "title", while ignoring case finds the first,
    // "Title".
    EXPECT_EQ(FindObjectOnPage(p.pages[0], "title", false), &p.pages[0].objects[1]);
    EXPECT_EQ(FindObjectOnPage(p.pages[0], "title", true), &p.pages[0].objects[0]);
}

TEST(Lookup, CursorTable) {
    Project p;
    EmbeddedFile one;
    one.type = 10;
    one.entryName = "cursor_1.cur";
    EmbeddedFile five;
    five.type = 10;
    five.entryName = "CURSOR_5.CUR";
    p.embeddedFiles = {one, five};
    // Entries 0 to 10 and 16 hold the player's own resources. Entries 11 to 15 come from the
    // project's type 10 files by the number in their name: "cursor_1.cur" lands at 11 and
    // "CURSOR_5.CUR" at 15, and names are kept upper-case. A number with no file leaves its entry
    // Empty.
    auto table = cursorTable(p);
    EXPECT_EQ(table[0].resource, 18007);
    EXPECT_EQ(table[1].resource, 18026);
    EXPECT_EQ(table[10].resource, 18035);
    EXPECT_EQ(table[11].source, CursorEntry::Source::Project);
    EXPECT_EQ(table[11].embeddedName, "CURSOR_1.CUR");
    EXPECT_EQ(table[13].source, CursorEntry::Source::Empty);  // no third cursor file
    EXPECT_EQ(table[15].embeddedName, "CURSOR_5.CUR");
    EXPECT_EQ(table[16].resource, 18008);
    // pageCursorNumber gives 4 for 5 and 0 for 1 and for -4. cursorEntryForNumber maps 17 to entry
    // 16 and gives no entry for 0 or 18.
    EXPECT_EQ(pageCursorNumber(1), 0);
    EXPECT_EQ(pageCursorNumber(-4), 0);
    EXPECT_EQ(pageCursorNumber(5), 4);
    EXPECT_EQ(cursorEntryForNumber(17), 16);
    EXPECT_FALSE(cursorEntryForNumber(0));
    EXPECT_FALSE(cursorEntryForNumber(18));
}
