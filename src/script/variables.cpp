/*
 * Implements the variable store. Records sit in a vector in creation order. An open-addressed
 * table of 64-bit slots maps a name's hash to a record position. A table per base name maps array
 * indices to records, so elements are found without building their names. Records are created
 * through setNumber or setText: they grow the slot table first, then probe, then call create,
 * which appends the record and registers it as an array element when its name parses as one.
 * Bindings cache a record position or an element table together with the store's identity, and
 * every copy, move or assignment gives a fresh identity, so old bindings are redone. The raw-name
 * helpers at the end resolve one level of index in text arguments before looking the name up.
 */
#include "script/variables.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>

#include "script/number_text.h"

namespace kvr::script {

namespace {
// Slot value that means empty; occupied slots store record position + 1 in their low half, so they
// are never 0.
constexpr uint64_t kEmpty = 0;

// Identities of store states; never 0, never repeated within the process.
uint64_t newIdentity() {
    // Starts at 1 so that no store gets identity 0, which a binding uses for "never bound".
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

VariableStore::VariableStore() : identity_(newIdentity()) {}

// A copy holds the same records at the same positions but gets a new identity, so bindings made in
// the source are redone rather than used here.
VariableStore::VariableStore(const VariableStore& other)
    : arrays_(other.arrays_),
      records_(other.records_),
      slots_(other.slots_),
      identity_(newIdentity()) {}

// The source is cleared and given a new identity too, so its older bindings miss and rebind
// instead of indexing emptied vectors.
VariableStore::VariableStore(VariableStore&& other) noexcept
    : arrays_(std::move(other.arrays_)),
      records_(std::move(other.records_)),
      slots_(std::move(other.slots_)),
      identity_(newIdentity()) {
    other.arrays_.clear();
    other.records_.clear();
    other.slots_.clear();
    other.identity_ = newIdentity();
}

VariableStore& VariableStore::operator=(const VariableStore& other) {
    if (this != &other) {
        arrays_ = other.arrays_;
        records_ = other.records_;
        slots_ = other.slots_;
        identity_ = newIdentity();
    }
    return *this;
}

VariableStore& VariableStore::operator=(VariableStore&& other) noexcept {
    if (this != &other) {
        arrays_ = std::move(other.arrays_);
        records_ = std::move(other.records_);
        slots_ = std::move(other.slots_);
        other.arrays_.clear();
        other.records_.clear();
        other.slots_.clear();
        identity_ = newIdentity();
        other.identity_ = newIdentity();
    }
    return *this;
}

// Looks the name up and stores the result under the current identity. A hit stores position + 1. A
// miss stores 0 and the record count, so findBound keeps answering null without a lookup until
// some record is created.
Variable* VariableStore::rebind(VariableBinding& binding, std::string_view name) {
    const std::ptrdiff_t i = indexOf(name);
    binding.store = identity_;
    if (i < 0) {
        binding.record = 0;
        binding.sizeAtMiss = static_cast<uint32_t>(records_.size());
        return nullptr;
    }
    binding.record = static_cast<uint32_t>(i) + 1;
    return &records_[static_cast<size_t>(i)];
}

// Slow path of setNumberBound: a stale binding or cached miss is checked again through findBound;
// if the name is still absent, the record is created and the binding is pointed at it.
Variable& VariableStore::setNumberRebinding(VariableBinding& binding, std::string_view name,
                                            double value) {
    if (Variable* v = findBound(binding, name)) {
        v->number = value;
        return *v;
    }
    Variable& v = setNumber(name, value);
    binding.store = identity_;
    // Position comes from the record's address; for example the fourth record gives &v - data() =
    // 3, stored as 4.
    binding.record = static_cast<uint32_t>(&v - records_.data()) + 1;
    return v;
}

// Text counterpart of setNumberRebinding, in the same order: reuse the record through findBound,
// else create it and bind.
Variable& VariableStore::setTextBound(VariableBinding& binding, std::string_view name,
                                      std::string_view value) {
    if (Variable* v = findBound(binding, name)) {
        v->text.assign(value.data(), value.size());
        return *v;
    }
    Variable& v = setText(name, value);
    binding.store = identity_;
    binding.record = static_cast<uint32_t>(&v - records_.data()) + 1;
    return v;
}

uint32_t VariableStore::hashName(std::string_view name) {
    // FNV-1a: names are short.
    uint32_t h = 2166136261u;
    // Bytes are taken as unsigned, so characters above 127 hash alike whether char is signed or
    // not.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// The slot holding `name`, or the empty slot where it would go. The table is never full.
size_t VariableStore::probe(std::string_view name, uint32_t hash) const {
    // Capacity is always a power of two (16, then doubled), so masking replaces modulo, and linear
    // probing wraps at the end. The loop ends because setNumber, setText and reserve keep the
    // table at most half full.
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (true) {
        const uint64_t slot = slots_[i];
        if (slot == kEmpty) return i;
        // The stored 32-bit hash is compared first, so names are compared only on a full hash
        // match.
        if (static_cast<uint32_t>(slot >> 32) == hash) {
            const Variable& v = records_[static_cast<size_t>(slot & 0xFFFFFFFFu) - 1];
            if (v.name == name) return i;
        }
        i = (i + 1) & mask;
    }
}

// Used only while rebuilding, when all names are distinct, so it takes the first empty slot
// without comparing names.
void VariableStore::insertSlot(uint32_t hash, size_t record) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    // Example: record 0 with hash 7 packs to 0x0000000700000001.
    slots_[i] = (static_cast<uint64_t>(hash) << 32) | static_cast<uint64_t>(record + 1);
}

// Doubles until there are at least twice as many slots as the records plus the one about to be
// made. Every record is then reinserted, because slot positions depend on capacity. Example: 8
// records in 16 slots need 18, so the table becomes 32.
void VariableStore::grow() {
    size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
    while (capacity < (records_.size() + 1) * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    for (size_t r = 0; r < records_.size(); ++r) insertSlot(hashName(records_[r].name), r);
}

std::ptrdiff_t VariableStore::indexOf(std::string_view name) const {
    // Before the first creation there are no slots, and probe needs at least one to mask with.
    if (slots_.empty()) return -1;
    const uint64_t slot = slots_[probe(name, hashName(name))];
    return slot == kEmpty ? -1 : static_cast<std::ptrdiff_t>(slot & 0xFFFFFFFFu) - 1;
}

const Variable* VariableStore::find(std::string_view name) const {
    const std::ptrdiff_t i = indexOf(name);
    return i < 0 ? nullptr : &records_[static_cast<size_t>(i)];
}

Variable* VariableStore::find(std::string_view name) {
    const std::ptrdiff_t i = indexOf(name);
    return i < 0 ? nullptr : &records_[static_cast<size_t>(i)];
}

Variable& VariableStore::setNumber(std::string_view name, double value) {
    // Growing must come before probing, because grow moves entries and would make a slot found
    // earlier wrong.
    if ((records_.size() + 1) * 2 > slots_.size()) grow();
    const uint32_t hash = hashName(name);
    const size_t at = probe(name, hash);
    // An occupied slot means the name exists; only its number changes and its text is kept.
    if (slots_[at] != kEmpty) {
        Variable& v = records_[static_cast<size_t>(slots_[at] & 0xFFFFFFFFu) - 1];
        v.number = value;
        return v;
    }
    return create(name, hash, at, value, {});
}

Variable& VariableStore::setText(std::string_view name, std::string_view value) {
    if ((records_.size() + 1) * 2 > slots_.size()) grow();
    const uint32_t hash = hashName(name);
    const size_t at = probe(name, hash);
    if (slots_[at] != kEmpty) {
        Variable& v = records_[static_cast<size_t>(slots_[at] & 0xFFFFFFFFu) - 1];
        v.text.assign(value.data(), value.size());
        return v;
    }
    // A record made by a text assignment gets kNoNumber, while records made by setNumber get an
    // empty text.
    return create(name, hash, at, kNoNumber, value);
}

Variable& VariableStore::create(std::string_view name, uint32_t hash, size_t slot, double number,
                                std::string_view text) {
    // push_back may reallocate, which is why pointers from find last only until a record is
    // created. The slot gets records_.size() after the push, which is position + 1.
    records_.push_back(Variable{std::string(name), number, std::string(text)});
    slots_[slot] = (static_cast<uint64_t>(hash) << 32) | static_cast<uint64_t>(records_.size());
    registerElement(records_.size() - 1);
    return records_.back();
}

namespace {

// The index of a name "base[i]" whose i is written exactly as decimal output writes it.
bool parseElementName(std::string_view name, std::string_view& base, int32_t& index) {
    // Accepts exactly the text elementName produces, so each element record has one index: "a[12]"
    // and "a[-4]" parse; "a[012]", "a[-0]", "a[+1]", "a[]" and "[3]" do not.
    if (name.size() < 3 || name.back() != ']') return false;
    const size_t open = name.find('[');
    if (open == std::string_view::npos || open == 0) return false;
    std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0'))
        return false;
    if (negative && digits == "0") return false;
    // Ten digits fit in int64 without overflow; the int32 range is checked after the sign is
    // applied, so "-2147483648" is accepted.
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    base = name.substr(0, open);
    index = static_cast<int32_t>(value);
    return true;
}

// Largest dense part an array keeps per element it holds (plus a fixed allowance), so that a
// few huge indices do not allocate huge tables.
constexpr size_t kDenseAllowance = 1024;

}  // namespace

std::string VariableStore::elementName(std::string_view base, int32_t index) {
    std::string name;
    // 13 covers '[', ']', a minus sign and the ten digits of any int32.
    name.reserve(base.size() + 13);
    name.append(base);
    name += '[';
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, index);
    name.append(digits, r.ptr);
    name += ']';
    return name;
}

void VariableStore::registerElement(size_t record) {
    std::string_view base;
    int32_t index;
    if (!parseElementName(records_[record].name, base, index)) return;
    auto it = arrays_.find(base);
    if (it == arrays_.end()) it = arrays_.emplace(std::string(base), ArrayIndex{}).first;
    ArrayIndex& array = it->second;
    // count rises before the size checks, so the element being added already widens the dense
    // limit.
    ++array.count;
    const auto value = static_cast<uint32_t>(record + 1);
    if (index >= 0 && static_cast<size_t>(index) < array.dense.size()) {
        array.dense[static_cast<size_t>(index)] = value;
        return;
    }
    // Example: in an empty table, index 5 makes count 1 and the limit 2 + 1024, so dense grows to
    // 6 entries. Index 5000 with count 1 goes to sparse instead. Negative indices always go to
    // sparse.
    if (index >= 0 && static_cast<size_t>(index) < array.count * 2 + kDenseAllowance) {
        // Grow the dense part to cover the index and move in what the sparse part held there.
        const size_t size = std::max(static_cast<size_t>(index) + 1, array.dense.size() * 2);
        // Doubling is capped by the limit, and the index still fits because it lies below that
        // limit.
        array.dense.resize(std::min(size, array.count * 2 + kDenseAllowance), 0);
        array.dense[static_cast<size_t>(index)] = value;
        // Sparse entries now inside the dense range move over, so each index lives in one part
        // only; slotIn relies on this by checking dense first.
        for (auto s = array.sparse.begin(); s != array.sparse.end();) {
            if (s->first >= 0 && static_cast<size_t>(s->first) < array.dense.size()) {
                array.dense[static_cast<size_t>(s->first)] = s->second;
                s = array.sparse.erase(s);
            } else {
                ++s;
            }
        }
        return;
    }
    array.sparse[index] = value;
}

const uint32_t* VariableStore::elementSlot(std::string_view base, int32_t index) const {
    auto it = arrays_.find(base);
    if (it == arrays_.end()) return nullptr;
    return slotIn(it->second, index);
}

const uint32_t* VariableStore::slotIn(const ArrayIndex& array, int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < array.dense.size()) {
        const uint32_t& slot = array.dense[static_cast<size_t>(index)];
        // A zero dense entry is a gap and is reported like a missing sparse key.
        return slot ? &slot : nullptr;
    }
    auto s = array.sparse.find(index);
    return s == array.sparse.end() ? nullptr : &s->second;
}

const Variable* VariableStore::findElement(std::string_view base, int32_t index) const {
    const uint32_t* slot = elementSlot(base, index);
    return slot ? &records_[*slot - 1] : nullptr;
}

Variable* VariableStore::findElement(std::string_view base, int32_t index) {
    const uint32_t* slot = elementSlot(base, index);
    return slot ? &records_[*slot - 1] : nullptr;
}

Variable& VariableStore::setElementNumber(std::string_view base, int32_t index, double value) {
    if (Variable* v = findElement(base, index)) {
        v->number = value;
        return *v;
    }
    // On a miss the record is created under its built name, and create registers it in the element
    // table.
    return setNumber(elementName(base, index), value);
}

Variable& VariableStore::setElementText(std::string_view base, int32_t index,
                                        std::string_view value) {
    if (Variable* v = findElement(base, index)) {
        v->text.assign(value.data(), value.size());
        return *v;
    }
    return setText(elementName(base, index), value);
}

// Element tables live in a node-based map and are never removed, so a pointer to one stays
// valid for as long as the store keeps its identity.
const VariableStore::ArrayIndex* VariableStore::boundArray(ArrayBinding& binding,
                                                           std::string_view base) const {
    // A cached table is reused while the identity matches. A cached miss stays valid only while no
    // new base has been added, judged by the number of tables.
    if (binding.store == identity_ &&
        (binding.array != nullptr || binding.arraysAtMiss == arrays_.size()))
        return binding.array;
    auto it = arrays_.find(base);
    binding.store = identity_;
    // Points into a node of the unordered_map, which stays put when other keys are inserted.
    binding.array = it == arrays_.end() ? nullptr : &it->second;
    binding.arraysAtMiss = arrays_.size();
    return binding.array;
}

const Variable* VariableStore::findElementBound(ArrayBinding& binding, std::string_view base,
                                                int32_t index) const {
    const ArrayIndex* array = boundArray(binding, base);
    if (array == nullptr) return nullptr;
    const uint32_t* slot = slotIn(*array, index);
    return slot ? &records_[*slot - 1] : nullptr;
}

Variable& VariableStore::setElementNumberBound(ArrayBinding& binding, std::string_view base,
                                               int32_t index, double value) {
    if (const ArrayIndex* array = boundArray(binding, base)) {
        if (const uint32_t* slot = slotIn(*array, index)) {
            Variable& v = records_[*slot - 1];
            v.number = value;
            return v;
        }
    }
    // Reached when the base or the index is absent; setNumber does the creation and registration.
    return setNumber(elementName(base, index), value);
}

Variable& VariableStore::setElementTextBound(ArrayBinding& binding, std::string_view base,
                                             int32_t index, std::string_view value) {
    if (const ArrayIndex* array = boundArray(binding, base)) {
        if (const uint32_t* slot = slotIn(*array, index)) {
            Variable& v = records_[*slot - 1];
            v.text.assign(value.data(), value.size());
            return v;
        }
    }
    return setText(elementName(base, index), value);
}

std::optional<double> VariableStore::getNumber(std::string_view name) const {
    if (const Variable* v = find(name)) return v->number;
    return std::nullopt;
}

std::optional<std::string> VariableStore::getText(std::string_view name) const {
    if (const Variable* v = find(name)) return v->text;
    return std::nullopt;
}

void VariableStore::reserve(size_t count) {
    records_.reserve(count);
    // Makes room for `count` records at most half full, so that many creations need no grow; the
    // table is only rebuilt when it must get larger.
    if (count * 2 > slots_.size()) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, kEmpty);
        for (size_t r = 0; r < records_.size(); ++r) insertSlot(hashName(records_[r].name), r);
    }
}

std::string VariableStore::resolveIndex(std::string_view raw) const {
    // Only the first '[' and the first ']' count. Example: "s[i]$" with variable i holding 3
    // resolves to "s$[3]".
    const size_t open = raw.find('[');
    const size_t close = raw.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) {
        return std::string(raw);
    }
    const std::string indexText(raw.substr(open + 1, close - open - 1));
    double indexValue;
    // The index text is tried as a variable name first and then read as a number.
    if (const Variable* v = find(indexText)) {
        indexValue = v->number;
    } else {
        indexValue = textToDouble(indexText);
    }
    const std::string index = std::to_string(truncateToInt(indexValue));
    const size_t dollar = raw.find('$');
    std::string name;
    // A '$' right before '[' keeps the base as written, and a '$' right after ']' moves before the
    // bracket. Otherwise the result is "base[index]", and anything after ']' is dropped.
    if (dollar != std::string_view::npos && dollar + 1 == open) {
        name.assign(raw.substr(0, dollar));
        name += "$[";
    } else if (dollar != std::string_view::npos && dollar == close + 1) {
        name.assign(raw.substr(0, open));
        name += "$[";
    } else {
        name.assign(raw.substr(0, open));
        name += '[';
    }
    name += index;
    name += ']';
    return name;
}

const Variable* VariableStore::stringVariable(std::string_view raw) const {
    // Searching from position 1 means a '$' in first place does not by itself make a string
    // variable; empty input gives npos here and is rejected below.
    const size_t dollar = raw.find('$', 1);
    if (raw.empty() || dollar == std::string_view::npos) return nullptr;
    // Names without '[' skip index resolution.
    if (raw.find('[') == std::string_view::npos) return find(raw);
    return find(resolveIndex(raw));
}

std::string VariableStore::textArgument(std::string_view raw) const {
    if (const Variable* v = stringVariable(raw)) return v->text;
    return std::string(raw);
}

int32_t VariableStore::numberArgument(std::string_view raw) const {
    // Any variable counts here, string variables included, and names without brackets are looked
    // up unchanged.
    if (const Variable* v = find(resolveIndex(raw))) return truncateToInt(v->number);
    return textToInt(std::string(raw));
}

double VariableStore::realArgument(std::string_view raw) const {
    if (const Variable* v = find(resolveIndex(raw))) return v->number;
    return textToDouble(std::string(raw));
}

}  // namespace kvr::script
