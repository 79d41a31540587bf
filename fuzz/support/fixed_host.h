// What every fuzz target's script host shares: a scratch folder of the process's own, a fixed
// clock and fixed system figures, so that one input always gives the same result however many
// fuzzing processes run at once and whatever the machine is doing.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/headless/headless_backend.h"
#include "presentation/clock_values.h"
#include "script/eval_host.h"
#include "script/evaluator.h"

namespace kvr::fuzz {

// A private folder made with mkdtemp when first asked for and removed, with everything in it,
// when the process exits.
class ScratchFolder {
public:
    static const std::string& path() {
        static ScratchFolder folder;
        return folder.path_;
    }

    // Removes every file in `dir` (the script hosts below create no subfolders).
    static void clear(const std::string& dir) {
        DIR* d = opendir(dir.c_str());
        if (d == nullptr) return;
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
        }
        closedir(d);
    }

private:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvr-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();  // nowhere safe to write
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
};

// An evaluator host whose file names all land in one folder of the scratch folder (`slot` "a" or
// "b", so that two evaluators compared with each other each see their own files), whose
// environment is an empty project on a fixed machine, and which does not read the real clock.
class FixedHost : public script::EvalHost {
public:
    explicit FixedHost(const char* slot) : dir_(ScratchFolder::path() + "/" + slot) {
        mkdir(dir_.c_str(), 0700);
    }

    // Forgets the files of the previous input, so that each input starts from nothing.
    void reset() { ScratchFolder::clear(dir_); }

    // The last component of the scripted name, kept to harmless characters.
    std::string hostFileName(const std::string& expanded) override {
        const size_t cut = expanded.find_last_of("/\\");
        std::string name = cut == std::string::npos ? expanded : expanded.substr(cut + 1);
        if (name.size() > 32) name.resize(32);
        for (char& c : name) {
            if (c == '\0' || c == '/' || c == '.') c = '_';
        }
        if (name.empty()) name = "_";
        return dir_ + "/" + name;
    }

    double environment(script::EnvFunction function,
                       const std::vector<std::string>& arguments) override {
        if (function == script::EnvFunction::ProcFreq) return 1000;
        return EvalHost::environment(function, arguments);
    }
    std::string systemVersion() override { return "6.01.0000"; }
    std::string memoryStatus() override { return "4096/2048"; }
    std::string processorName() override { return "Fuzzing processor"; }

private:
    std::string dir_;
};

// Seeds the random generator and writes the clock values of the moment a headless run starts at
// (Saturday, 3 February 2001, 04:05:06) into the evaluator's store, as the player's clock would.
inline void fixClockAndRandom(script::Evaluator& evaluator) {
    evaluator.seedRandom(1);
    for (const presentation::ClockValue& value :
         presentation::clockValues(platform::headless::headlessStartDate())) {
        if (value.isText)
            evaluator.variables().setText(value.name, value.text);
        else
            evaluator.variables().setNumber(value.name, value.number);
    }
}

}  // namespace kvr::fuzz
