// String variables, constants, string expressions, string and file functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/message_box.h"
#include "script/evaluator.h"
#include "script/text_functions.h"

namespace kvr::script {
namespace {

namespace fs = std::filesystem;

// A host with one macro, a two-entry song list, one object and a recording message sink.
class TestHost : public EvalHost {
public:
    // Replaces every occurrence of <SrcDir> with dir, searching again from the start after each
    // replacement.
    std::string expandPath(const std::string& text) override {
        std::string out = text;
        const std::string macro = "<SrcDir>";
        for (size_t at; (at = out.find(macro)) != std::string::npos;)
            out.replace(at, macro.size(), dir);
        return out;
    }
    platform::MessageSink* messageSink() override { return &sink; }
    // Records the arguments of every call. ObjectX answers 40 for Button1 and 0 for other objects,
    // MouseX answers 12, and all other functions go to the base host.
    double environment(EnvFunction function, const std::vector<std::string>& arguments) override {
        lastArguments = arguments;
        if (function == EnvFunction::ObjectX) return arguments.at(0) == "Button1" ? 40 : 0;
        if (function == EnvFunction::MouseX) return 12;
        return EvalHost::environment(function, arguments);
    }
    // The song list is one-based with two entries, and any other index gives an empty string.
    std::string songListEntry(int32_t index) override {
        static const char* songs[] = {"one.mp3", "two.ogg"};
        return index >= 1 && index <= 2 ? songs[index - 1] : "";
    }

    std::string dir = "/project";
    platform::RecordingMessageSink sink;
    std::vector<std::string> lastArguments;
};

class StringsTest : public ::testing::Test {
protected:
    // An unset text variable reads as "<absent>", so it can be told apart from an empty one.
    std::string text(const std::string& name) {
        return ev.variables().getText(name).value_or("<absent>");
    }
    // Evaluates `expression` as the assignment r$=expression and returns r$.
    std::string str(const std::string& expression) {
        ev.evaluateAssignment("r$=" + expression);
        return text("r$");
    }
    TestHost host;
    Evaluator ev{&host};
};

TEST_F(StringsTest, AssignmentConstantsAndConcatenation) {
    // A string assignment returns 1 and leaves the variable's number at kNoNumber.
    EXPECT_EQ(ev.evaluateAssignment("s$='x'"), 1);
    EXPECT_FALSE(ev.hasError());
    EXPECT_EQ(text("s$"), "x");
    EXPECT_EQ(ev.variables().find("s$")->number, kNoNumber);
    EXPECT_EQ(str("s$+'!'+s$"), "x!x");
    // Blanks between terms are dropped, while blanks inside the quotes are kept.
    EXPECT_EQ(str("'a b'  +  ' c'"), "a b c");  // constants keep their blanks
    // In script text a backslash followed by a quote is a quote character. A doubled backslash
    // just before the closing quote becomes one backslash, and a doubled backslash elsewhere is
    // kept as two.
    EXPECT_EQ(str("'it\\'s'"), "it's");
    EXPECT_EQ(str("'C:\\dir\\\\'"), "C:\\dir\\");
    EXPECT_EQ(str("'a\\\\b'"), "a\\\\b");
    // <SrcDir> is expanded both inside a constant and as a bare term, and blanks within the angle
    // brackets are ignored.
    EXPECT_EQ(str("'<SrcDir>/data.txt'"), "/project/data.txt");
    EXPECT_EQ(str("<SrcDir>+'/x'"), "/project/x");
    EXPECT_EQ(str("< Src Dir >"), "/project");
    // <List> followed by a number or a numeric variable reads the host's one-based song list, and
    // 7 is out of range so it gives "".
    EXPECT_EQ(str("<List>2"), "two.ogg");
    ev.evaluateAssignment("n=1");
    EXPECT_EQ(str("<List>n"), "one.mp3");
    EXPECT_EQ(str("<List>7"), "");
    // An unset string array element reads as "". Its index is an expression, so i+1 with i at 1
    // names t$[2].
    EXPECT_EQ(str("t$[2]"), "");
    ev.evaluateAssignment("i=1");
    ev.evaluateAssignment("t$[i+1]='two'");
    EXPECT_EQ(text("t$[2]"), "two");
    EXPECT_EQ(str("t$[2]+'!'"), "two!");
}

TEST_F(StringsTest, BuiltInVariablesAsText) {
    // A number read in a string expression becomes its decimal text. Unset names give "", and a
    // string variable read in a condition compares like a number.
    ev.variables().setNumber("CBK_TimeSec", 61);
    ev.variables().setText("CBK_Time", "01:01");
    ev.variables().setText("CBK_Empty", "");
    ev.variables().setNumber("CBK_Half", 0.5);
    EXPECT_EQ(str("CBK_TimeSec"), "61");
    EXPECT_EQ(str("CBK_Time+'/'+CBK_Half"), "01:01/0.5");
    EXPECT_EQ(str("CBK_Empty"), "");
    EXPECT_EQ(str("CBK_Missing"), "");
    EXPECT_EQ(ev.evaluateCondition("CBK_TimeSec > 60"), 1);
}

// One string case: whether it is evaluated as a condition, its text, the expected result, the
// exact message, and the location compared only when a message is expected.
struct ErrorCase {
    bool condition;
    const char* text;
    double value;
    const char* message;
    const char* location;
};

TEST_F(StringsTest, ErrorsAndComparisons) {
    const char* mix =
        " Error:You are trying to mix string and non-string variables.\nTo convert a numeric "
        "variable to the "
        "string use CHAR(variable)\nTo assign a constant string use: string$='abcdef' not "
        "string$=\"abcdef\"";
    // Double quotes and bare words are not string constants and give the mix message. String
    // comparisons are case-sensitive and byte-ordered, so "Z" < "a". >= is refused for strings
    // with the mix message, while >< works as <>. Each failed case still returns the value the
    // evaluator reached.
    const ErrorCase cases[] = {
        {false, "s$=\"abc\"", 1, mix, "s$=\"abc\" ?????"},
        {false, "x=s$", 0,
         " Using String variable in the wrong place \nor as a part of non-string expression..",
         "x=s$ ?????"},
        {false, "x=s$+1", 1, " String on wrong place \nor using string in non-string expression.",
         "x=s$+ ?????"},
        {false, "s$='abc", 1, " Missing ' on the end of constant string.", "s$='abc ?????"},
        {false, "s$=<SrcDir", 1, " Expecting >", "s$=<SrcDir ?????"},
        {false, "s$=abc", 1, mix, "s$=abc ?????"},
        {true, "a$='abc'", 1, "", ""},
        {true, "a$='ABC'", 0, "", ""},
        {true, "a$<>b$", 1, "", ""},
        {true, "a$><'abc'", 0, "", ""},
        {true, "a$>'m'", 0, "", ""},
        {true, "a$<'m'", 1, "", ""},
        {true, "z$<'a'", 1, "", ""},
        {true, "a$='abc'&n=0", 1, "", ""},
        {true, "a$>='a'", 0, mix, "a$>= ?????"},
    };
    ev.variables().setText("a$", "abc");
    ev.variables().setText("b$", "xyz");
    ev.variables().setText("z$", "Z");
    // Cases share one evaluator and its preset a$, b$ and z$, and each call replaces the previous
    // error state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double v = c.condition ? ev.evaluateCondition(c.text) : ev.evaluateAssignment(c.text);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(ev.errorMessage(), c.message);
        if (*c.message) {
            EXPECT_EQ(ev.errorLocation(), c.location);
        }
    }
    EXPECT_EQ(text("a$"), "abc");  // comparisons assign nothing
}

TEST_F(StringsTest, NumericTextFunctions) {
    ev.evaluateAssignment("s$='x'");
    EXPECT_EQ(ev.evaluateAssignment("n=len(s$)"), 1);
    EXPECT_EQ(ev.evaluateAssignment("len('abc')"), 3);
    // A bare word is taken as its own text, so len(abc) is 3.
    EXPECT_EQ(ev.evaluateAssignment("len(abc)"), 3);
    // A blank before the opening quote keeps the quotes, so len( 'abc') counts 5 characters.
    EXPECT_EQ(ev.evaluateAssignment("len( 'abc')"), 5);
    EXPECT_EQ(ev.evaluateAssignment("LEN(' abc ')"), 3);  // quotes removed, then trimmed
    // ord of an empty text is 0, and bytes count as unsigned, so 0xE9 gives 233.
    EXPECT_EQ(ev.evaluateAssignment("ord('A')+ord('')"), 65);
    EXPECT_EQ(ev.evaluateAssignment("ord('\xE9')"), 233);
    // pos takes the text to find first and answers with a one-based position. An empty text or one
    // not found gives 0.
    EXPECT_EQ(ev.evaluateAssignment("pos('c','abcabc')"), 3);
    EXPECT_EQ(ev.evaluateAssignment("pos('','abc')"), 0);
    EXPECT_EQ(ev.evaluateAssignment("pos(q,'abc')"), 0);
    ev.variables().setText("list$", "a,b,c,");
    ev.variables().setText("list$[1]", "a,b,c,");
    ev.variables().setText("lines$", "a\rb\rc");
    // getarraynum counts the separators in the text: "a,b,c," has three and "a\rb\rc" has two. An
    // array element name is not looked up as a text argument and gives 0, and 0x0D passes the
    // carriage-return byte.
    EXPECT_EQ(ev.evaluateAssignment("getarraynum(list$,',')"), 3);
    EXPECT_EQ(ev.evaluateAssignment("getarraynum(list$[1],',')"), 0);
    EXPECT_EQ(ev.evaluateAssignment("getarraynum(lines$,0x0D)"), 2);
    // Text arguments are names or constants, never expressions.
    ev.evaluateAssignment("i=1");
    ev.variables().setText("w$", "hello");
    EXPECT_EQ(ev.evaluateAssignment("len(w$)"), 5);
    // The start i+1 is not evaluated, and the result "he" starts at the first character.
    EXPECT_EQ(str("strcopy(w$, i+1, 2)"), "he");
    // Argument list errors.
    EXPECT_EQ(ev.evaluateAssignment("pos(a)"), 0);
    EXPECT_EQ(ev.errorMessage(), " Wrong number of parameters.");
    EXPECT_EQ(ev.evaluateAssignment("len('abc"), 0);
    EXPECT_EQ(ev.errorMessage(), " Expecting )");
    EXPECT_EQ(ev.evaluateAssignment("len(')"), 0);
    EXPECT_EQ(ev.errorMessage(), " Expecting '");
    EXPECT_EQ(ev.evaluateAssignment("len()"), 0);
    EXPECT_EQ(ev.errorMessage(), " Wrong number of parameters.");
    // The last argument runs to ")" and keeps its commas; runs of commas vanish.
    EXPECT_EQ(ev.evaluateAssignment("pos(b,a,b,c)"), 3);
    // Leading commas are dropped, so the text to find is b and the rest, "a,b,c", is searched,
    // giving 3 without an error.
    EXPECT_EQ(ev.evaluateAssignment("pos(,,b,a,b,c)"), 3);
    EXPECT_FALSE(ev.hasError());
    // After the closing bracket the expression continues, so 3 + 1 is 4.
    EXPECT_EQ(ev.evaluateAssignment("len(abc) + 1"), 4);
}

TEST_F(StringsTest, TextArgumentsTakeOnlyStringVariables) {
    ev.evaluateAssignment("a=1");
    ev.evaluateAssignment("o=2");
    ev.evaluateAssignment("Button1=5");
    ev.variables().setText("b$", "Button1");
    // The bare words a and o are letters here even though numeric variables of those names exist.
    EXPECT_EQ(str("strchange('banana','a','o')"), "bonono");
    EXPECT_EQ(ev.evaluateAssignment("pos('a','banana')"), 2);
    EXPECT_EQ(ev.evaluateAssignment("len(a)"), 1);
    // Only a $-name is replaced by its text: "Button1" is inserted into the letter a at position
    // 2.
    EXPECT_EQ(str("strins(a,b$,2)"), "aButton1");
    // Object arguments of the environment functions follow the same rule.
    EXPECT_EQ(ev.evaluateAssignment("objectx(Button1)"), 40);
    EXPECT_EQ(ev.evaluateAssignment("objectx(b$)"), 40);
}

TEST_F(StringsTest, StringFunctions) {
    ev.variables().setText("list$", "a,b,c,");
    ev.variables().setText("abc$", "a,b,c");
    ev.variables().setText("lead$", ",a,");
    ev.variables().setText("sep$", ",");
    ev.variables().setNumber("k", 2);
    ev.variables().setNumber("v", 2.5);
    struct Row {
        const char* expression;
        const char* result;
    };
    // getarrayitem is one-based over separator-ended items, so the unterminated last item of abc$
    // and the empty first item of lead$ give "". strset at 0 or below prepends, overwrites inside
    // the text and appends past its end. An empty replacement gives "". strcopy, strdel and strget
    // read position 0 as 1. Inserting into empty text gives "". strchange replaces left to right
    // without overlap. An unknown function gives its own name.
    const Row rows[] = {
        {"getarrayitem(list$,sep$,2)", "b"},
        {"getarrayitem(list$,sep$,k)", "b"},
        {"getarrayitem(abc$,sep$,3)", ""},
        {"getarrayitem(lead$,sep$,1)", ""},
        {"getarrayitem(list,sep$,1)", ""},
        {"strset('abc',2,'XY')", "aXYc"},
        {"strset('abc',2,'')", ""},
        {"strset('abc',0,'Z')", "Zabc"},
        {"strset('abc',-2,'Z')", "Zabc"},
        {"strset('abc',1,'Z')", "Zbc"},
        {"strset('abc',3,'Z')", "abZ"},
        {"strset('abc',4,'Z')", "abcZ"},
        {"strset('abc',9,'Z')", "abcZ"},
        {"strofchar('ab',3)", "ababab"},
        {"strofchar('ab',0)", ""},
        {"strcopy('abc',0,2)", "ab"},
        {"strcopy('abcdef',3,100)", "cdef"},
        {"strcopy('abc',5,1)", ""},
        {"strdel('abcdef',2,2)", "adef"},
        {"strdel('abcdef',0,1)", "bcdef"},
        {"strdel('abcdef',5,10)", "abcd"},
        {"strins('abc','X',2)", "aXbc"},
        {"strins('abc','X',0)", "Xabc"},
        {"strins('abc','X',4)", "abcX"},
        {"strins('','X',1)", ""},
        {"strchange('aaa','aa','b')", "ba"},
        {"strchange('a.b.c','.','::')", "a::b::c"},
        {"strget('abc',2)", "b"},
        {"strget('abc',0)", "a"},
        {"strget('abc',4)", ""},
        {"low('AbC\xC9')", "abc\xE9"},
        {"upp('abc\xE9\xFF')", "ABC\xC9\x9F"},
        {"char(v)", "2.5"},
        {"char(k)", "2"},
        {"char(3.25)", "3.25"},
        {"chr(65)", "A"},
        {"chr(k)", "\x02"},
        {"extractdrive('C:\\dir\\name.txt')", "C:"},
        {"extractdir('C:\\dir\\sub\\name.txt')", "\\dir\\sub\\"},
        {"extractname('C:\\dir\\name.tar.gz')", "name.tar"},
        {"extractext('C:\\dir\\name.txt')", ".txt"},
        {"extractdir('<SrcDir>/x.txt')", "/project/"},
        {"nosuch(1)", "nosuch"},
        {"strcopy('abc',1)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(str(row.expression), row.result);
    }
    // The last row fails with a parameter-count error, and the message is checked here.
    EXPECT_EQ(str("strcopy('abc',1)"), "");
    EXPECT_EQ(ev.errorMessage(), " Wrong number of parameters.");
    // A quoted comma as separator gives "" with an unclosed-quote message, which is why the rows
    // above pass the comma through sep$.
    EXPECT_EQ(str("getarrayitem(list$,',',2)"), "");
    EXPECT_EQ(ev.errorMessage(), " Expecting '");
    // The system information functions are only checked to return some text, and getmemory's text
    // holds a '/'.
    EXPECT_FALSE(str("winver()").empty());
    EXPECT_NE(str("getmemory()").find('/'), std::string::npos);
    EXPECT_FALSE(str("proctype()").empty());
}

TEST_F(StringsTest, EnvironmentFunctions) {
    ev.variables().setText("b$", "Button1");
    EXPECT_EQ(ev.evaluateAssignment("objectx(b$)"), 40);
    EXPECT_EQ(ev.evaluateAssignment("ObjectX(Button1)"), 40);
    // Function names ignore case, and mousex ignores its argument, so 12 + 12 is 24.
    EXPECT_EQ(ev.evaluateAssignment("MOUSEX()+mousex(ignored)"), 24);
    EXPECT_EQ(ev.evaluateAssignment("mousex"), 0);  // no "(": a variable
    // TestHost does not handle isvisible, and the base host answers -1.
    EXPECT_EQ(ev.evaluateAssignment("isvisible('nothing')"), -1);
    // Text arguments reach the host trimmed of blanks and quotes, as the recorded list shows.
    EXPECT_EQ(ev.evaluateAssignment("getvideoparam(v,' LOOP ')"), 0);
    EXPECT_EQ(host.lastArguments, (std::vector<std::string>{"v", "LOOP"}));
    EXPECT_EQ(ev.evaluateAssignment("objectx()"), 0);
    EXPECT_EQ(ev.errorMessage(), " Wrong number of parameters.");

    Evaluator validation;  // no host: everything reads 0 except the colour depth
    EXPECT_EQ(validation.evaluateAssignment("mousex()+objectx(Button1)"), 0);
    EXPECT_EQ(validation.evaluateAssignment("isvisible('nothing')"), 0);
    EXPECT_EQ(validation.evaluateAssignment("screencolors()"), kDefaultScreenColors);
}

class FileFunctionsTest : public StringsTest {
protected:
    // Each test gets its own temporary directory, named by process id, that <SrcDir> expands to.
    // TearDown removes it afterwards.
    void SetUp() override {
        root = fs::temp_directory_path() / ("kvr_eval_test_" + std::to_string(::getpid()));
        fs::create_directories(root);
        host.dir = root.string();
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root;
};

TEST_F(FileFunctionsTest, LinesAndWriting) {
    write("abc.txt", "a\r\nb\r\nc");
    write("crlf.txt", "x\r\n");
    write("lf.txt", "x\ny\rz");
    write("empty.txt", "");
    write("nul.txt", std::string("a\r\nb\0hidden\r\nc", 14));
    // nol counts CRLF-separated lines. A trailing CRLF adds an empty last line, and a bare LF or
    // CR does not split. An empty file counts one line, and a missing file or empty name gives 0.
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/abc.txt')"), 3);
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/crlf.txt')"), 2);
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/lf.txt')"), 1);
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/empty.txt')"), 1);
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/missing.txt')"), 0);
    EXPECT_EQ(ev.evaluateAssignment("nol('')"), 0);

    // strfromfile returns the given number of lines from a one-based first line, joined by CRLF,
    // and -1 means up to the end. A start of 0 reads everything with -1 but gives "" with a count
    // of 1. A count past the end is cut short, and a start past the end gives "".
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',2,1)"), "b");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',2,-1)"), "b\r\nc");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',1,2)"), "a\r\nb");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',0,-1)"), "a\r\nb\r\nc");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',0,1)"), "");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',3,5)"), "c");
    EXPECT_EQ(str("strfromfile('<SrcDir>/abc.txt',9,1)"), "");
    // A NUL byte ends the text that strfromfile reads.
    EXPECT_EQ(str("strfromfile('<SrcDir>/nul.txt',1,-1)"), "a\r\nb");
    EXPECT_EQ(str("strfromfile('<SrcDir>/missing.txt',1,1)"), "");

    // A line break split across two 4096-byte pieces still counts.
    std::string big(4095, 'x');
    big += "\r\nsecond";
    write("big.txt", big);
    EXPECT_EQ(ev.evaluateAssignment("nol('<SrcDir>/big.txt')"), 2);
    EXPECT_EQ(str("strfromfile('<SrcDir>/big.txt',2,1)"), "second");

    ev.variables().setText("f$", "<SrcDir>/out.txt");
    ev.variables().setText("x$", "one");
    // strtofile returns 1 on success. The third flag appends instead of overwriting, and the
    // fourth puts CRLF before the new text. Both flags accept false, true, TRUE, 1 and 0.
    EXPECT_EQ(ev.evaluateAssignment("strtofile(f$,x$,false,false)"), 1);
    EXPECT_EQ(read("out.txt"), "one");
    EXPECT_EQ(ev.evaluateAssignment("strtofile(f$,'two',true,TRUE)"), 1);
    EXPECT_EQ(read("out.txt"), "one\r\ntwo");
    EXPECT_EQ(ev.evaluateAssignment("strtofile(f$,'3',1,0)"), 1);
    EXPECT_EQ(read("out.txt"), "one\r\ntwo3");
    // A new file gets no leading line break even with both flags set.
    EXPECT_EQ(ev.evaluateAssignment("strtofile('<SrcDir>/new.txt','z',true,true)"), 1);
    EXPECT_EQ(read("new.txt"), "z");
    // Writing "" without append empties the file.
    EXPECT_EQ(ev.evaluateAssignment("strtofile(f$,'',false,false)"), 1);
    EXPECT_EQ(read("out.txt"), "");
    EXPECT_TRUE(host.sink.entries().empty());

    // A file in a missing directory cannot be created. The call returns 0 and shows one message
    // with the path appended directly after the text.
    EXPECT_EQ(ev.evaluateAssignment("strtofile('<SrcDir>/no/such/dir.txt','z',false,false)"), 0);
    ASSERT_EQ(host.sink.entries().size(), 1u);
    EXPECT_EQ(host.sink.entries()[0].request.text,
              "Couldn't create the file!" + root.string() + "/no/such/dir.txt");

    // Without a host nothing is read or written.
    Evaluator validation;
    EXPECT_EQ(validation.evaluateAssignment("strtofile('" + (root / "v.txt").string() +
                                            "','z',false,false)"),
              0);
    EXPECT_FALSE(fs::exists(root / "v.txt"));
    EXPECT_EQ(validation.evaluateAssignment("nol('" + (root / "abc.txt").string() + "')"), 0);
}

}  // namespace
}  // namespace kvr::script
