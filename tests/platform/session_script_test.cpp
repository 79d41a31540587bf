// Session scripts: every step form, and bad lines with their line numbers.
#include "platform/headless/session_script.h"

#include <gtest/gtest.h>

using namespace kvr::platform;
using namespace kvr::platform::headless;

// The script mixes a comment line, a blank line and a line ending in CRLF with one line of every
// step form. The comment and blank lines yield no step, so 20 lines give 18 steps, but they still
// count toward line numbers. Relative paths are joined to the base folder "/base".
TEST(SessionScript, ParsesEveryStep) {
    const char* text =
        "# a comment\n"
        "\n"
        "start game.kvp \"ECPA|SA:Intro page\" --cd cdrom\n"
        "wait 250\r\n"
        "move 10 20\n"
        "press 1 2 right\n"
        "release 1 2\n"
        "click 5 6\n"
        "dblclick 7 8\n"
        "key ctrl+c\n"
        "key Return\n"
        "type hello world\n"
        "answer message Yes\n"
        "answer open files/a.txt\n"
        "answer save cancel\n"
        "answer colour 0x0000FF\n"
        "snapshot out.png\n"
        "vars\n"
        "wheel 3 4 -2\n"
        "drop 5 6 songs/a.mp3 /abs/b.ogg\n";
    SessionError error;
    // On failure the result tests false and `error` carries the offending line and a message. The
    // assertion prints both, so a parse failure shows where it happened.
    auto script = parseSessionScript(text, "/base", error);
    ASSERT_TRUE(script) << error.line << ": " << error.message;
    const auto& s = script->steps;
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(s[0].kind, StepKind::Start);
    EXPECT_EQ(s[0].line, 3);
    // The script path and the folder after "--cd" are joined to the base, while "--cd" itself
    // stays as written. The quoted argument becomes one argument without its quotes and keeps its
    // space and '|'.
    EXPECT_EQ(s[0].args, (std::vector<std::string>{"/base/game.kvp", "ECPA|SA:Intro page", "--cd",
                                                   "/base/cdrom"}));
    // The "\r" before the line break does not spoil the number, so CRLF scripts parse like LF
    // ones.
    EXPECT_EQ(s[1].ms, 250u);
    EXPECT_EQ(s[2].kind, StepKind::Move);
    // A press with "right" gives the right button, and the release on the next line, without a
    // button word, gives Left.
    EXPECT_EQ(s[3].button, PointerButton::Right);
    EXPECT_EQ(s[4].button, PointerButton::Left);
    EXPECT_EQ(s[6].kind, StepKind::DoubleClick);
    // "ctrl+c" splits into the bare key "c" and a modifier bit mask, checked on the next line.
    EXPECT_EQ(s[7].key, "c");
    EXPECT_EQ(s[7].modifiers, unsigned(kModCtrl));
    EXPECT_EQ(s[8].key, "Return");
    // 'type' keeps the rest of the line, inner space included.
    EXPECT_EQ(s[9].text, "hello world");
    EXPECT_EQ(s[10].answer, Answer::Yes);
    // The file answer's path is joined to the base like other paths, but the snapshot name below
    // stays "out.png" as written.
    EXPECT_EQ(s[11].text, "/base/files/a.txt");
    EXPECT_TRUE(s[12].cancel);
    EXPECT_EQ(s[13].colour, 0x0000FFu);
    EXPECT_EQ(s[14].text, "out.png");
    EXPECT_EQ(s[15].kind, StepKind::Vars);
    EXPECT_EQ(s[16].kind, StepKind::Wheel);
    EXPECT_EQ(s[16].x, 3);
    // A negative wheel amount is accepted.
    EXPECT_EQ(s[16].wheel, -2);
    EXPECT_EQ(s[17].kind, StepKind::Drop);
    EXPECT_EQ(s[17].y, 6);
    // Of the dropped files, the relative one is joined to the base and the absolute one is kept
    // unchanged.
    EXPECT_EQ(s[17].args, (std::vector<std::string>{"/base/songs/a.mp3", "/abs/b.ogg"}));
}

// Entries are split on '|' and empty pieces are dropped, so "a.mp3|b.ogg||c" gives three entries.
// A lone "|" gives an empty list that is not a cancel, while the word "Cancel" sets `cancel`.
TEST(SessionScript, ListAnswers) {
    SessionError error;
    auto script = parseSessionScript(
        "answer list a.mp3|b.ogg||c\nanswer list |\nanswer list Cancel\n", "/base", error);
    ASSERT_TRUE(script) << error.line << ": " << error.message;
    const auto& s = script->steps;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].answerKind, AnswerKind::List);
    EXPECT_EQ(s[0].entries, (std::vector<std::string>{"a.mp3", "b.ogg", "c"}));
    EXPECT_FALSE(s[1].cancel);
    EXPECT_TRUE(s[1].entries.empty()) << "an empty list";
    EXPECT_TRUE(s[2].cancel);
}

// Unquoted entries may contain spaces and lose the blanks around each '|'. With two quoted
// arguments each stays one entry, keeping its '|' ("c|d.mp3"). A single quoted argument is still
// split on '|'.
TEST(SessionScript, ListAnswersWithSpaces) {
    SessionError error;
    auto script = parseSessionScript(
        "answer list My Song.mp3 | Other one.ogg|x.mp3\n"
        "answer list \"a b.mp3\" \"c|d.mp3\"\n"
        "answer list \"one with spaces.mp3|two.mp3\"\n",
        "/base", error);
    ASSERT_TRUE(script) << error.line << ": " << error.message;
    const auto& s = script->steps;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].answerKind, AnswerKind::List);
    EXPECT_FALSE(s[0].cancel);
    EXPECT_EQ(s[0].entries, (std::vector<std::string>{"My Song.mp3", "Other one.ogg", "x.mp3"}));
    EXPECT_EQ(s[1].entries, (std::vector<std::string>{"a b.mp3", "c|d.mp3"}));
    EXPECT_EQ(s[2].entries, (std::vector<std::string>{"one with spaces.mp3", "two.mp3"}));
}

TEST(SessionScript, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        {"start a.kvp\nclik 1 2\n", 2, "unknown step 'clik'"},
        {"start a.kvp\nwait\n", 2, "'wait' takes one number"},
        {"start a.kvp\nwait -5\n", 2, "'wait' takes one number"},
        {"start a.kvp\nwait 10ms\n", 2, "'wait' takes one number"},
        {"start a.kvp\nmove 1\n", 2, "'move' takes X and Y"},
        {"start a.kvp\nwheel 1 2\n", 2, "'wheel' takes X and Y"},
        {"start a.kvp\nwheel 1 2 up\n", 2, "'wheel' takes X and Y"},
        {"start a.kvp\ndrop 1 2\n", 2, "'drop' takes X and Y"},
        {"start a.kvp\ndrop a.mp3\n", 2, "'drop' takes X and Y"},
        {"start a.kvp\ndblclick 1 2 right\n", 2, "'dblclick' takes X and Y"},
        {"start a.kvp\nclick 1 2 middle\n", 2, "optionally followed by 'right'"},
        {"start a.kvp\n\n# x\nkey NoSuchKey\n", 4, "'key' takes one key name"},
        {"start a.kvp\nkey hyper+a\n", 2, "'key' takes one key name"},
        {"start a.kvp\ntype\n", 2, "'type' needs the text"},
        {"answer message Maybe\n", 1, "'answer message' takes OK"},
        {"answer colour red\n", 1, "'answer colour' takes 0xBBGGRR"},
        {"answer colour 0x1000000\n", 1, "'answer colour' takes 0xBBGGRR"},
        {"answer printer x\n", 1, "unknown answer kind 'printer'"},
        {"answer open\n", 1, "'answer' takes a kind"},
        {"click 1 2\n", 1, "comes before any 'start' line"},
        {"start a.kvp\nsnapshot\n", 2, "'snapshot' takes one file name"},
        {"start a.kvp\nvars now\n", 2, "'vars' takes no arguments"},
        {"start \"a.kvp\n", 1, "double quote is not closed"},
    };
    for (const Case& c : cases) {
        SessionError error;
        // An empty base folder is enough here, since every case is meant to fail before any path
        // is used.
        auto script = parseSessionScript(c.text, "", error);
        EXPECT_FALSE(script) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // Only a fragment is matched, so the rest of each message may change without breaking the
        // test.
        EXPECT_NE(error.message.find(c.fragment), std::string::npos)
            << c.text << " -> " << error.message;
    }
}

TEST(SessionScript, StartedFromTheCommandLineAllowsInputAtOnce) {
    SessionError error;
    // With the fourth argument true, an input step may come first without any 'start' line, unlike
    // the "comes before any 'start' line" case above.
    EXPECT_TRUE(parseSessionScript("click 1 2\n", "", error, true));
}

// Key names are matched without regard to case and written in their canonical spelling ("escape"
// becomes "Escape"), and "Enter" becomes "Return". In "ctrl++" the last '+' is the key itself, and
// a lone "+" is a key with no modifiers.
TEST(SessionScript, KeyNames) {
    struct Case {
        const char* text;
        const char* key;
        unsigned mods;
    } cases[] = {
        {"a", "a", kModNone},
        {"escape", "Escape", kModNone},
        {"Enter", "Return", kModNone},
        {"alt+Return", "Return", kModAlt},
        {"ctrl+shift+F1", "F1", kModCtrl | kModShift},
        {"ctrl++", "+", kModCtrl},
        {"+", "+", kModNone},
    };
    for (const Case& c : cases) {
        std::string key;
        unsigned mods = 0;
        ASSERT_TRUE(parseKeyName(c.text, key, mods)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(mods, c.mods) << c.text;
    }
}
