#include "script/evaluator.h"

#include <cstdint>
#include <ctime>
#include <unordered_map>

#include "base/ascii.h"
#include "script/expression_program.h"
#include "script/expression_runner.h"

namespace kvr::script {

namespace {

// Programs kept per text; beyond this many the cache starts again from empty.
constexpr size_t kMaxCachedPrograms = 4096;

}  // namespace

const char* evalErrorText(int code) {
    switch (code) {
    case EVAL_SYNTAX: return "Syntax Error";
    case EVAL_BRACES: return "Unmatched braces '()'";
    case EVAL_OPERAND_MISSING: return "Syntax Error - Operand missing";
    case EVAL_OVERFLOW: return "Overflow ";
    case EVAL_TOO_DEEP: return "Expression too complex";
    default: return "";
    }
}

struct Evaluator::Cache {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Map =
        std::unordered_map<std::string, std::unique_ptr<const Program>, Hash, std::equal_to<>>;
    Map modes[2];  // assignment, condition
    // Evaluations in progress (a host callback can start a nested one). Programs are only
    // dropped when none is running, so a running program is never freed under it.
    int running = 0;

    // In front of the maps: the same stored line evaluated again passes the same text buffer,
    // so a slot chosen by the text's address usually holds its program. A hit is confirmed by
    // comparing the text itself, so the program is always the one the text parses to.
    struct Recent {
        const char* address = nullptr;
        const std::string* key = nullptr;  // the map's own copy of the text
        const Program* program = nullptr;
    };
    static constexpr size_t kRecentSlots = 256;
    Recent recent[2][kRecentSlots];

    static size_t slotOf(const char* address) {
        return (reinterpret_cast<uintptr_t>(address) >> 3) & (kRecentSlots - 1);
    }

    const Program& get(std::string_view text, bool condition) {
        Recent& slot = recent[condition ? 1 : 0][slotOf(text.data())];
        if (slot.address == text.data() && slot.key != nullptr && *slot.key == text)
            return *slot.program;
        Map& map = modes[condition ? 1 : 0];
        auto it = map.find(text);
        if (it == map.end()) {
            if (map.size() >= kMaxCachedPrograms && running == 0) clear();
            auto program = std::make_unique<Program>(parseExpression(text, condition, kMaxNesting));
            compileProgram(*program);
            it = map.emplace(std::string(text), std::move(program)).first;
        }
        slot = Recent{text.data(), &it->first, it->second.get()};
        return *it->second;
    }

    void clear() {
        if (running != 0) return;
        modes[0].clear();
        modes[1].clear();
        for (auto& mode : recent)
            for (Recent& r : mode) r = Recent{};
    }
};

Evaluator::Evaluator(EvalHost* host) : host_(host), cache_(std::make_unique<Cache>()) {
    seedRandom(static_cast<uint32_t>(std::time(nullptr)));
    for (int i = 0; i < 3; ++i) nextRandom();
}

Evaluator::~Evaluator() = default;

void Evaluator::clearError() {
    errorCode_ = EVAL_OK;
    errorMessage_.clear();
    errorLocation_.clear();
}

void Evaluator::seedRandom(uint32_t seed) { randomState_ = seed; }

int Evaluator::nextRandom() {
    // The classic C library generator: 0 to 32767.
    randomState_ = randomState_ * 214013u + 2531011u;
    return static_cast<int>((randomState_ >> 16) & 0x7FFF);
}

void Evaluator::setCacheEnabled(bool enabled) {
    cacheEnabled_ = enabled;
    if (!enabled) cache_->clear();
}

double Evaluator::evaluateCondition(std::string_view text) { return evaluate(text, true); }

double Evaluator::evaluateAssignment(std::string_view text) { return evaluate(text, false); }

double Evaluator::evaluate(std::string_view text, bool conditionMode) {
    clearError();
    text = ascii::trim(text);
    if (cacheEnabled_) {
        const Program& program = cache_->get(text, conditionMode);
        struct Running {
            int& count;
            explicit Running(int& c) : count(c) { ++count; }
            ~Running() { --count; }
        } running(cache_->running);
        return ExpressionRunner(*this, program).runCode();
    }
    const Program program = parseExpression(text, conditionMode, kMaxNesting);
    return ExpressionRunner(*this, program).run();
}

std::shared_ptr<const Program> Evaluator::prepare(std::string_view text, bool conditionMode) const {
    auto program =
        std::make_shared<Program>(parseExpression(ascii::trim(text), conditionMode, kMaxNesting));
    compileProgram(*program);
    return program;
}

double Evaluator::run(const Program& program) {
    if (!cacheEnabled_) return evaluate(program.text, program.conditionMode);
    clearError();
    return ExpressionRunner(*this, program).runCode();
}

}  // namespace kvr::script
