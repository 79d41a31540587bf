// The variable store: order, index, argument helpers.
#include "script/variables.h"

#include <gtest/gtest.h>

namespace kvr::script {
namespace {

// A name's number and text share one record, so setting either value on an existing name changes
// that record in place; records stay in order of first creation whatever type the name suggests.
TEST(VariableStore, KeepsCreationOrderAndBothValues) {
    VariableStore store;
    store.setNumber("b", 1);
    store.setText("a$", "x");
    store.setNumber("a$", 2);
    store.setText("b", "t");
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store[0], (Variable{"b", 1, "t"}));
    EXPECT_EQ(store[1], (Variable{"a$", 2, "x"}));
    EXPECT_EQ(store.getNumber("missing"), std::nullopt);
    EXPECT_EQ(store.getText("b"), "t");
    EXPECT_EQ(store.getNumber("B"), std::nullopt);  // names are case-sensitive
    // indexOf gives the record's position in creation order, 1 for a$ here.
    EXPECT_EQ(store.indexOf("a$"), 1);
}

TEST(VariableStore, ManyVariablesStayReachable) {
    VariableStore store;
    // A hundred thousand distinct names check that lookup by name and by position both stay
    // correct as the store grows.
    for (int i = 0; i < 100000; ++i) store.setNumber("a[" + std::to_string(i) + "]", i);
    ASSERT_EQ(store.size(), 100000u);
    EXPECT_EQ(store.getNumber("a[99999]"), 99999);
    EXPECT_EQ(store[12345].name, "a[12345]");
}

TEST(VariableStore, ElementsByBaseAndIndex) {
    VariableStore store;
    store.setNumber("a[3]", 1);
    store.setNumber("a[03]", 2);  // a different name, not element 3
    store.setText("s$[-2]", "minus");
    store.setNumber("a[2000000000]", 4);  // far beyond the dense part
    store.setNumber("a[-2147483648]", 5);
    EXPECT_EQ(store.findElement("a", 3)->number, 1);
    EXPECT_EQ(store.findElement("a", 4), nullptr);
    EXPECT_EQ(store.findElement("s$", -2)->text, "minus");
    EXPECT_EQ(store.findElement("a", 2000000000)->number, 4);
    EXPECT_EQ(store.findElement("a", INT32_MIN)->number, 5);
    EXPECT_EQ(store.findElement("b", 0), nullptr);
    // Elements created through the element path are ordinary records with their full names.
    for (int i = 0; i < 5000; ++i) store.setElementNumber("a", i * 3, i);
    // i runs from 0 to 4999, so indices step by 3; 2997 = 3*999, giving 999.
    EXPECT_EQ(store.getNumber("a[2997]"), 999);
    EXPECT_EQ(store.findElement("a", 3)->number, 1);  // overwritten in place: a[3] is i = 1
    // a[03] is not element 3, so the loop leaves its value 2 alone.
    EXPECT_EQ(store.getNumber("a[03]"), 2);
    store.setElementText("t$", 7, "x");
    // A new element is appended at the end; a text-only element holds kNoNumber as its number.
    EXPECT_EQ(store.records().back(), (Variable{"t$[7]", kNoNumber, "x"}));
    EXPECT_EQ(VariableStore::elementName("q", -12), "q[-12]");
    VariableStore copy = store;  // copies keep working indices
    EXPECT_EQ(copy.findElement("a", 2997)->number, 999);
    EXPECT_EQ(copy.find("a[03]")->number, 2);
}

TEST(VariableStore, IndexResolutionAndArguments) {
    VariableStore store;
    store.setNumber("i", 3);
    store.setText("s$[3]", "three");
    store.setNumber("a[3]", 7.9);
    store.setText("name$", "Button1");
    // A bracketed index is replaced by its value truncated toward zero (i gives 3, 2.7 gives 2,
    // unknown x gives 0, a literal -1 stays); a trailing $ moves before the bracket, text after
    // "]" is dropped, and a name without a well-formed bracket pair comes back unchanged.
    struct Row {
        const char* raw;
        const char* resolved;
    } rows[] = {
        {"a[i]", "a[3]"},   {"s$[i]", "s$[3]"}, {"s[i]$", "s$[3]"},
        {"a[2.7]", "a[2]"}, {"a[-1]", "a[-1]"}, {"a[x]", "a[0]"},
        {"a]i[", "a]i["},   {"plain", "plain"}, {"a[i]tail", "a[3]"},
    };
    for (const Row& row : rows) EXPECT_EQ(store.resolveIndex(row.raw), row.resolved) << row.raw;
    EXPECT_EQ(store.textArgument("s$[i]"), "three");
    // A text argument naming no variable is its own text.
    EXPECT_EQ(store.textArgument("nothing"), "nothing");
    // numberArgument reads through the variable and truncates, 7.9 giving 7; a literal gives its
    // leading digits, 12 from "12abc", and text not starting with digits, such as i+1, gives 0.
    EXPECT_EQ(store.numberArgument("a[i]"), 7);
    EXPECT_EQ(store.numberArgument("12abc"), 12);
    EXPECT_EQ(store.numberArgument("i+1"), 0);
    // realArgument keeps the fraction that numberArgument drops.
    EXPECT_EQ(store.realArgument("a[3]"), 7.9);
    // Only string variables stand in for a text argument: numeric ones, and names whose only
    // "$" comes first, are text as written.
    store.setNumber("count", 5);
    store.setText("count", "text of a numeric variable");
    store.setText("$name", "not a string variable");
    const struct {
        const char* raw;
        const char* text;
    } texts[] = {
        {"name$", "Button1"}, {"s[i]$", "three"}, {"other$", "other$"},
        {"count", "count"},   {"a[i]", "a[i]"},   {"$name", "$name"},
    };
    for (const auto& row : texts) EXPECT_EQ(store.textArgument(row.raw), row.text) << row.raw;
    // stringVariable returns null for a numeric name even when it holds text, and resolves an
    // index before looking up.
    EXPECT_EQ(store.stringVariable("count"), nullptr);
    EXPECT_EQ(store.stringVariable("s$[i]"), store.find("s$[3]"));
}

}  // namespace
}  // namespace kvr::script
