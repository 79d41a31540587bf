// The object commands on a small page: targets by name, groups, moving, texts and matrices.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"
#include "presentation/environment.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Page 1 holds Btn0..Btn2, 5×5 squares at x = 0, 10 and 20. Page 2 ("page 2", in lower case) holds
// a hidden Logo. Objects are added before `make`, so the presenter sees them from the start.
struct CommandsTest : ::testing::Test {
    Harness h;
    document::Page* page = nullptr;
    void SetUp() override {
        h.addPage("Page 1");
        h.addPage("page 2");
        page = &h.project.pages[0];
        for (int i = 0; i < 3; ++i)
            Harness::add(*page, KIND_RECTANGLE, "Btn" + std::to_string(i),
                         {i * 10, 0, i * 10 + 5, 5});
        Harness::add(h.project.pages[1], KIND_TEXT, "Logo", {0, 0, 10, 10}).hidden = 1;
    }
    // Looks up an object on page 1 by name and dereferences the result, so the name must exist
    // there.
    document::ObjectRecord& obj(const std::string& name) {
        return *Stage::findObjectOnPage(*page, name, false);
    }
};

}  // namespace

TEST_F(CommandsTest, HideShowInvertWithIndexedAndQualifiedNames) {
    h.make();
    h.presenter->start();
    h.evaluator.variables().setNumber("i", 2);
    // The bracket holds an expression, so "Btn[2]" and "Btn[i]" with i = 2 both name Btn2.
    h.run("Hide(\"Btn[2]\")");
    EXPECT_EQ(obj("Btn2").hidden, 1);
    h.run("Show(\"Btn[i]\")");
    EXPECT_EQ(obj("Btn2").hidden, 0);
    h.run("Hide(\"Btn[i+1]\")");  // the index text names no variable: reads as 0
    EXPECT_EQ(obj("Btn0").hidden, 1);
    // Names match without regard to case: "btn1" finds Btn1. Invert flips the hidden flag.
    h.run("Invert(\"Btn0\")\nInvert(\"btn1\")");
    EXPECT_EQ(obj("Btn0").hidden, 0);
    EXPECT_EQ(obj("Btn1").hidden, 1);
    // "Page 2::Logo" reaches an object on another page; the page name matches "page 2" regardless
    // of case.
    h.run("Show(\"Page 2::Logo\")");
    EXPECT_EQ(h.project.pages[1].objects[0].hidden, 0);
    // Unknown objects, an empty name and an unknown page all leave every object as it was.
    h.run("Hide(\"Nobody\")\nHide(\"\")\nShow(\"Nowhere::Btn0\")");  // nothing happens
    EXPECT_EQ(obj("Btn0").hidden, 0);
}

TEST_F(CommandsTest, GroupsFollowMembersAndStopAtCycles) {
    document::ObjectRecord& g = Harness::add(*page, KIND_GROUP, "G", {0, 0, 30, 5});
    // G lists itself and Inner, and Inner lists G again. Hiding still finishes, and each member is
    // hidden.
    g.lines = {"Btn0", "Btn1", "G", "Inner"};
    document::ObjectRecord& inner = Harness::add(*page, KIND_GROUP, "Inner", {0, 0, 30, 5});
    inner.lines = {"Btn2", "G"};  // contains the outer group again
    h.make();
    h.presenter->start();
    h.run("Hide(\"G\")");
    for (const char* name : {"Btn0", "Btn1", "Btn2", "G", "Inner"})
        EXPECT_EQ(obj(name).hidden, 1) << name;
    // A group is moved by the offset of its own left-top: G moves from 0,0 to 100,50, so Btn1 goes
    // from 10 to 110 and G's right edge from 30 to 130.
    h.run("MoveObject(\"G\",\"100,50\")");
    EXPECT_EQ(obj("Btn0").rect.left, 100);
    EXPECT_EQ(obj("Btn1").rect.left, 110);
    EXPECT_EQ(obj("Btn1").rect.top, 50);
    EXPECT_EQ(obj("G").rect.left, 100);
    EXPECT_EQ(obj("G").rect.right, 130);
}

TEST_F(CommandsTest, MoveObjectAndMoveTo) {
    h.make();
    h.presenter->start();
    h.run("MoveObject(\"Btn0\",\"7,8\")");
    // Two fields move the top-left and keep the 5×5 size: 7,8 gives 7,8,12,13.
    EXPECT_EQ(obj("Btn0").rect, (document::Rect{7, 8, 12, 13}));
    h.run("MoveObject(\"Btn0\",\"1,2,30,40\")");
    // Four fields are left, top, width and height: 1,2,30,40 gives right 31 and bottom 42.
    EXPECT_EQ(obj("Btn0").rect, (document::Rect{1, 2, 31, 42}));
    h.run("MoveObject(\"Btn0\",\"5\")\nMoveObject(\"Btn0\",\"5,6,7\")");  // unknown field counts
    EXPECT_EQ(obj("Btn0").rect.left, 1);
    h.run("MoveObject(\"Btn0\",\"10,,20\")");  // empty fields are skipped
    EXPECT_EQ(obj("Btn0").rect.left, 10);
    EXPECT_EQ(obj("Btn0").rect.top, 20);

    const uint64_t t0 = h.loop.now();
    h.run("MoveTo(\"Btn1\",\"100,0,0\")");  // 0 steps glide in 100 steps of at least 6 ms
    EXPECT_EQ(obj("Btn1").rect.left, 100);
    // 100 steps × 6 ms = at least 600 ms of loop time.
    EXPECT_GE(h.loop.now() - t0, 600u);
    const uint64_t t1 = h.loop.now();
    h.run("MoveTo(\"Btn1\",\"-5,9,-1\")");  // negative: jumps
    EXPECT_EQ(obj("Btn1").rect.left, -5);
    EXPECT_EQ(obj("Btn1").rect.top, 9);
    // A negative step count moves at once, without advancing the clock.
    EXPECT_EQ(h.loop.now(), t1);
    // The fourth field names an easing; the glide still ends exactly on the target.
    h.run("MoveTo(\"Btn1\",\"50,9,4,easyto\")");
    EXPECT_EQ(obj("Btn1").rect.left, 50);
}

TEST_F(CommandsTest, PageChangeDuringAWaitEndsTheScript) {
    h.make();
    h.presenter->start();
    Harness::add(*page, KIND_SCRIPT, "Jump", {}).script = h.compile("Page(\"page 2\")");
    // The timer fires Jump 50 ms into the 1000 ms pause. The page change ends this script, so
    // `after = 1` never runs.
    h.run("ScriptTimer(\"Jump\",\"50\")\nPause(\"1000\")\nafter = 1");
    EXPECT_EQ(h.currentPageName(), "page 2");
    EXPECT_EQ(h.number("after"), -12345);
    h.run("Pause(\"100\")\nafter = 2");  // an undisturbed pause goes on
    EXPECT_EQ(h.number("after"), 2);
}

TEST_F(CommandsTest, DisplayValueAndLoadText) {
    h.make();
    h.presenter->start();
    Harness::add(*page, KIND_TEXT, "T", {0, 0, 10, 10});
    h.evaluator.variables().setText("s$", "hello");
    struct Case {
        const char* argument;
        const char* expected;
    };
    // The quotient is shown in shortest form: 3.5, but 3 rather than 3.0. A string variable shows
    // its text.
    for (const Case& c : {Case{"7/2", "3.5"}, Case{"6/2", "3"}, Case{"s$", "hello"}}) {
        h.run(std::string("DisplayValue(\"T\",\"") + c.argument + "\")");
        EXPECT_EQ(obj("T").text, c.expected) << c.argument;
    }
    // A drive path that cannot be read is not treated as a file; the argument itself becomes the
    // text.
    h.run("LoadText(\"T\",\"C:\\missing.txt\")");
    EXPECT_EQ(obj("T").text, "C:\\missing.txt");
    h.run("LoadText(\"T\",\"STRING:just text\")");
    EXPECT_EQ(obj("T").text, "just text");
    h.run("LoadText(\"T\",\"notes.txt\")");  // relative name without FILE: is text
    EXPECT_EQ(obj("T").text, "notes.txt");

    const std::string path = ::testing::TempDir() + "/loadtext.txt";
    std::ofstream(path) << "from file";
    h.run("LoadText(\"T\",\"FILE:" + path + "\")");
    EXPECT_EQ(obj("T").text, "from file");
    EXPECT_GT(obj("T").rect.right, obj("T").rect.left);  // measured again for the new text

    {
        std::ofstream big(path, std::ios::binary);
        // A file of 1,048,576 bytes is refused: the text is cleared and one warning is shown.
        big << std::string(1048576, 'x');
    }
    h.run("LoadText(\"T\",\"FILE:" + path + "\")");
    EXPECT_EQ(obj("T").text, "");
    ASSERT_EQ(h.messages.entries().size(), 1u);
    EXPECT_EQ(h.messages.entries()[0].request.text, "The file is too large to open.");
    EXPECT_EQ(h.messages.entries()[0].request.caption, "Warning");

    // A target ending in "$" names a variable, not an object. The array index is evaluated, so
    // arr$[k] with k = 4 fills arr$[4].
    h.run("LoadText(\"name$\",\"STRING:into a variable\")");
    EXPECT_EQ(h.text("name$"), "into a variable");
    h.evaluator.variables().setNumber("k", 4);
    h.run("LoadText(\"arr$[k]\",\"STRING:element\")");
    EXPECT_EQ(h.text("arr$[4]"), "element");
}

TEST_F(CommandsTest, MatrixCellsThroughCommands) {
    document::ObjectRecord& m = Harness::add(*page, KIND_MATRIX, "M", {0, 0, 30, 20});
    m.styleA = 3;
    m.styleB = 2;
    h.make();
    h.presenter->start();
    h.run(
        "MatrixSet(\"M[0,2]\",\"1\")\nMatrixGet(\"M[3,2]\",\"a\")\nMatrixGet(\"M[1,1]\",\"b\")\n"
        "MatrixGet(\"M[4,1]\",\"c\")\nMatrixSet(\"M[2,1]\",\"300\")\nMatrixGet(\"M[2,1]\",\"d\")");
    EXPECT_EQ(h.number("a"), 1);
    EXPECT_EQ(h.number("b"), 0);
    // A cell outside the matrix reads as -1.
    EXPECT_EQ(h.number("c"), -1);
    // Storing 300 reads back as 44, so a cell does not keep a value that large.
    EXPECT_EQ(h.number("d"), 44);
    // "M" without brackets names no cell, and Btn0 is not a matrix. The MatrixGet does nothing, so
    // `e` is never assigned.
    h.run("MatrixSet(\"M\",\"2\")\nMatrixGet(\"Btn0[1,1]\",\"e\")");  // no "[": no object; not a
                                                                      // matrix
    EXPECT_EQ(h.number("e"), -12345);
}

TEST_F(CommandsTest, RunScriptStopsAtTheRecursionLimitOnce) {
    Harness::add(*page, KIND_SCRIPT, "Self", {}).script =
        h.compile("depth = depth + 1\nRunScript(\"Self\")");
    h.make();
    h.presenter->start();
    h.run("RunScript(\"Self\")");
    // Each call adds one to `depth` before recursing. The limit stops it at 49 and reports only
    // once.
    EXPECT_EQ(h.number("depth"), 49);
    ASSERT_EQ(h.messages.entries().size(), 1u);
    EXPECT_EQ(h.messages.entries()[0].request.text, "Recursion in Script reached 50 levels.");
}

TEST_F(CommandsTest, EnvironmentFunctionsReadObjectsAndTheWindow) {
    h.make({320, 200});
    h.presenter->start();
    // Connects the evaluator to the stage so functions such as objectx can read objects. The host
    // is a local, so it is detached again before it goes out of scope.
    EnvironmentHost host(*h.presenter, nullptr, nullptr);
    h.evaluator.setHost(&host);
    h.presenter->pointer().x = 12;
    h.presenter->pointer().left = true;
    h.run(
        "Hide(\"Btn1\")\n"
        "a = objectx(Btn2)\nb = objectwidth(Btn2)\nc = isvisible(Btn1)\nd = isvisible(Btn2)\n"
        "e = isvisible(nothing)\nf = objectx(nothing)\ng = clientwidth()\nm = MOUSEX()\n"
        "l = mouselbutton()\nv = getvideoparam(Btn2, loop)");
    // Btn2 lies at x 20..25: objectx 20, objectwidth 5. Hidden Btn1 reads 0 from isvisible, and an
    // unknown object reads -1 from isvisible but 0 from objectx.
    EXPECT_EQ(h.number("a"), 20);
    EXPECT_EQ(h.number("b"), 5);
    EXPECT_EQ(h.number("c"), 0);
    EXPECT_EQ(h.number("d"), 1);
    EXPECT_EQ(h.number("e"), -1);
    EXPECT_EQ(h.number("f"), 0);
    // `clientwidth()` reads 320, the width passed to `make`. Pointer position and button come from
    // `pointer()`, and a non-video object reads 0 as a video parameter.
    EXPECT_EQ(h.number("g"), 320);
    EXPECT_EQ(h.number("m"), 12);
    EXPECT_EQ(h.number("l"), 1);
    EXPECT_EQ(h.number("v"), 0);
    h.evaluator.setHost(nullptr);
}

TEST_F(CommandsTest, EnvironmentObjectArgumentsAreNamesUnlessStringVariables) {
    Harness::add(*page, KIND_RECTANGLE, "Foo", {31, 0, 40, 5});
    Harness::add(*page, KIND_RECTANGLE, "CBK_Year", {57, 0, 60, 5});
    Harness::add(*page, KIND_RECTANGLE, "Named", {73, 0, 80, 5});
    h.make({320, 200});
    h.presenter->start();  // the clock sets CBK_Year
    ASSERT_TRUE(h.evaluator.variables().find("CBK_Year") != nullptr);
    EnvironmentHost host(*h.presenter, nullptr, nullptr);
    h.evaluator.setHost(&host);
    h.evaluator.variables().setText("which$", "Named");
    // A bare name stays an object name even when a numeric variable called Foo, or the clock's
    // CBK_Year, exists. Only a string variable such as which$ is replaced by its text.
    h.run("Foo = 5\na = objectx(Foo)\nb = objectx(CBK_Year)\nc = objectx(which$)");
    EXPECT_EQ(h.number("a"), 31);
    EXPECT_EQ(h.number("b"), 57);
    EXPECT_EQ(h.number("c"), 73);
    h.evaluator.setHost(nullptr);
}

TEST_F(CommandsTest, CloneMeasuresAsTheObjectItDraws) {
    // A clone's own record may be of any kind; its text names the object it draws.
    for (const int kind : {KIND_TEXT, KIND_RECTANGLE}) {
        SCOPED_TRACE(kind);
        Harness local;
        document::Page& p = local.addPage("Page");
        Harness::add(p, KIND_RECTANGLE, "Original", {10, 10, 30, 22});
        document::ObjectRecord& clone = Harness::add(p, kind, "Copy", {100, 50, 101, 51});
        clone.isClone = 1;
        clone.text = "Original";
        local.make({320, 200});
        local.presenter->start();
        EnvironmentHost host(*local.presenter, nullptr, nullptr);
        local.evaluator.setHost(&host);
        local.run("w = objectwidth(Copy)\nh = objectheight(Copy)\nx = objectx(Copy)");
        // The size comes from the original: 30 − 10 = 20 wide and 22 − 10 = 12 high. The position,
        // 100, is the clone's own.
        EXPECT_EQ(local.number("w"), 20);
        EXPECT_EQ(local.number("h"), 12);
        EXPECT_EQ(local.number("x"), 100);
        local.evaluator.setHost(nullptr);
    }
}
