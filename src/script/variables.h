// The variable store: every script variable of a run, numeric and text, arrays included.
//
// A variable has a number and a text at the same time; its name says which one a script means
// (names ending in "$", possibly followed by an index, are string variables). Array elements are
// ordinary variables whose names carry their index: "a[3]", "s$[3]". Names are compared exactly.
// The store keeps its records in creation order (what a variable dump and saved variables see)
// and never removes one; lookups go through a hash index, so they stay constant-time however
// many variables a project creates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvr::script {

// The number a variable created by a string assignment gets: "this variable has no number".
inline constexpr double kNoNumber = 1e-99;

struct Variable {
    std::string name;  // never changes once the record exists
    double number = 0.0;
    std::string text;

    bool operator==(const Variable&) const = default;
};

class VariableStore;

// Where a reference to one variable found its record, kept by the reference between runs so
// that later runs reach the record without looking the name up. Records are never removed and
// never renamed, so a binding stays right as long as the store it was made in holds the same
// records; every store state that could hold other records (a new store, one assigned or moved
// into) gets an identity of its own, and a binding made in another identity is simply redone.
// A miss is remembered too, until the store creates a record.
struct VariableBinding {
    uint64_t store = 0;   // identity of the store state the binding was made in; 0 = none
    uint32_t record = 0;  // record position + 1; 0 = the name was missing
    uint32_t sizeAtMiss = 0;
};

class VariableStore {
public:
    VariableStore();
    VariableStore(const VariableStore& other);
    VariableStore(VariableStore&& other) noexcept;
    VariableStore& operator=(const VariableStore& other);
    VariableStore& operator=(VariableStore&& other) noexcept;
    ~VariableStore() = default;

    // The record called `name`, or null. Pointers stay valid until the next record is created.
    const Variable* find(std::string_view name) const;
    Variable* find(std::string_view name);
    // Index of the record in store order, or -1.
    std::ptrdiff_t indexOf(std::string_view name) const;

    // Sets the number of `name`; creates {name, value, ""} at the end when there is none.
    Variable& setNumber(std::string_view name, double value);
    // Sets the text of `name`; creates {name, kNoNumber, value} at the end when there is none.
    Variable& setText(std::string_view name, std::string_view value);

    // find() through a binding that `name` always goes with; constant time once bound.
    Variable* findBound(VariableBinding& binding, std::string_view name) {
        if (binding.store == identity_) {
            if (binding.record != 0) return &records_[binding.record - 1];
            if (binding.sizeAtMiss == records_.size()) return nullptr;
        }
        return rebind(binding, name);
    }
    // setNumber() and setText() through such a binding.
    Variable& setNumberBound(VariableBinding& binding, std::string_view name, double value) {
        if (binding.store == identity_ && binding.record != 0) {
            Variable& v = records_[binding.record - 1];
            v.number = value;
            return v;
        }
        return setNumberRebinding(binding, name, value);
    }
    Variable& setTextBound(VariableBinding& binding, std::string_view name, std::string_view value);

    // Array elements by base name ("a", "s$") and integer index: the record named
    // "base[index]". Same records as find/setNumber/setText with that name, found without
    // building the name; loops over an array touch the store in index order.
    const Variable* findElement(std::string_view base, int32_t index) const;
    Variable* findElement(std::string_view base, int32_t index);
    Variable& setElementNumber(std::string_view base, int32_t index, double value);
    Variable& setElementText(std::string_view base, int32_t index, std::string_view value);
    // The same through a binding of the base name to its element table.
    struct ArrayIndex;
    struct ArrayBinding {
        uint64_t store = 0;
        const ArrayIndex* array = nullptr;  // null: no element of the base existed
        size_t arraysAtMiss = 0;
    };
    const Variable* findElementBound(ArrayBinding& binding, std::string_view base,
                                     int32_t index) const;
    Variable& setElementNumberBound(ArrayBinding& binding, std::string_view base, int32_t index,
                                    double value);
    Variable& setElementTextBound(ArrayBinding& binding, std::string_view base, int32_t index,
                                  std::string_view value);
    // "base[index]" with the index in decimal.
    static std::string elementName(std::string_view base, int32_t index);

    std::optional<double> getNumber(std::string_view name) const;
    std::optional<std::string> getText(std::string_view name) const;

    // Index resolution of a raw name given as a text argument: "a[i]" with i = 3 names "a[3]";
    // "s$[i]" and "s[i]$" both name "s$[3]". The index is one variable name or a number, not an
    // expression; it is truncated. Names without a well-formed "[...]" stay unchanged.
    std::string resolveIndex(std::string_view raw) const;
    // The string variable a text argument names: `raw` holds a "$" after its first character
    // ("name$", "s$[i]", "s[i]$") and names an existing variable after index resolution.
    // Null for anything else, numeric variables included. Functions and commands read their
    // text arguments through this one rule.
    const Variable* stringVariable(std::string_view raw) const;
    // The text of the string variable `raw` names, or `raw` itself when it names none.
    std::string textArgument(std::string_view raw) const;
    // The number of the variable `raw` names after index resolution, truncated; when there is
    // none, `raw` read as a decimal integer (0 without digits).
    int32_t numberArgument(std::string_view raw) const;
    // As numberArgument, but reading `raw` as a double and without truncating (used by `char`).
    double realArgument(std::string_view raw) const;

    // Store order, for dumps and saving.
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const Variable& operator[](size_t i) const { return records_[i]; }
    Variable& at(size_t i) { return records_[i]; }
    const std::vector<Variable>& records() const { return records_; }
    std::vector<Variable>::const_iterator begin() const { return records_.begin(); }
    std::vector<Variable>::const_iterator end() const { return records_.end(); }

    void reserve(size_t count);

    // Records whose names are "base[i]" with i written as decimal, by base name and i.
    struct ArrayIndex {
        std::vector<uint32_t> dense;                   // i >= 0: record + 1, 0 = none
        std::unordered_map<int32_t, uint32_t> sparse;  // the rest: record + 1
        size_t count = 0;
    };

private:
    Variable* rebind(VariableBinding& binding, std::string_view name);
    Variable& setNumberRebinding(VariableBinding& binding, std::string_view name, double value);
    const ArrayIndex* boundArray(ArrayBinding& binding, std::string_view base) const;
    static const uint32_t* slotIn(const ArrayIndex& array, int32_t index);
    // Open addressing over the records: each slot holds the name's 32-bit hash and the record's
    // position + 1 (0 = empty). Kept at most half full.
    size_t probe(std::string_view name, uint32_t hash) const;
    void insertSlot(uint32_t hash, size_t record);
    void grow();
    static uint32_t hashName(std::string_view name);
    Variable& create(std::string_view name, uint32_t hash, size_t slot, double number,
                     std::string_view text);
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    void registerElement(size_t record);
    const uint32_t* elementSlot(std::string_view base, int32_t index) const;
    std::unordered_map<std::string, ArrayIndex, NameHash, std::equal_to<>> arrays_;

    std::vector<Variable> records_;
    std::vector<uint64_t> slots_;
    uint64_t identity_;
};

}  // namespace kvr::script
