#include "script/variables.h"

#include "script/number_text.h"

namespace kvr::script {

const Variable* VariableStore::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &records_[it->second];
}

Variable* VariableStore::find(std::string_view name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &records_[it->second];
}

std::ptrdiff_t VariableStore::indexOf(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

Variable& VariableStore::setNumber(std::string_view name, double value) {
    auto it = index_.find(name);
    if (it != index_.end()) {
        Variable& v = records_[it->second];
        v.number = value;
        return v;
    }
    index_.emplace(std::string(name), records_.size());
    records_.push_back(Variable{std::string(name), value, {}});
    return records_.back();
}

Variable& VariableStore::setText(std::string_view name, std::string_view value) {
    auto it = index_.find(name);
    if (it != index_.end()) {
        Variable& v = records_[it->second];
        v.text.assign(value.data(), value.size());
        return v;
    }
    index_.emplace(std::string(name), records_.size());
    records_.push_back(Variable{std::string(name), kNoNumber, std::string(value)});
    return records_.back();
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
    index_.reserve(count);
}

std::string VariableStore::resolveIndex(std::string_view raw) const {
    const size_t open = raw.find('[');
    const size_t close = raw.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open) {
        return std::string(raw);
    }
    const std::string indexText(raw.substr(open + 1, close - open - 1));
    double indexValue;
    if (const Variable* v = find(indexText)) {
        indexValue = v->number;
    } else {
        indexValue = textToDouble(indexText);
    }
    const std::string index = std::to_string(truncateToInt(indexValue));
    const size_t dollar = raw.find('$');
    std::string name;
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

std::string VariableStore::textArgument(std::string_view raw) const {
    if (raw.find('[') == std::string_view::npos) {
        if (const Variable* v = find(raw)) return v->text;
        return std::string(raw);
    }
    if (const Variable* v = find(resolveIndex(raw))) return v->text;
    return std::string(raw);
}

int32_t VariableStore::numberArgument(std::string_view raw) const {
    if (const Variable* v = find(resolveIndex(raw))) return truncateToInt(v->number);
    return textToInt(std::string(raw));
}

double VariableStore::realArgument(std::string_view raw) const {
    if (const Variable* v = find(resolveIndex(raw))) return v->number;
    return textToDouble(std::string(raw));
}

std::string VariableStore::objectArgument(std::string_view raw) const {
    const size_t dollar = raw.find('$');
    if (dollar == std::string_view::npos || dollar == 0) return std::string(raw);
    if (const Variable* v = find(resolveIndex(raw))) return v->text;
    return std::string(raw);
}

}  // namespace kvr::script
