// kvrtool script FILE|- [--answer Yes|No]
//
// Compiles script text, runs it once against an empty project (no pages, no objects, no
// window) and prints one JSON object: whether it compiled, every message box in the order it
// was raised (compiler and runner alike) and the variable store in its own order.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/json_text.h"
#include "platform/message_box.h"
#include "script/compiler.h"
#include "script/engine.h"
#include "script/eval_host.h"

namespace kvr::app {
namespace {

// An empty project's surroundings; message boxes of functions go to the same record.
class ToolEvalHost : public script::EvalHost {
public:
    explicit ToolEvalHost(platform::MessageSink& sink) : sink_(sink) {}
    platform::MessageSink* messageSink() override { return &sink_; }

private:
    platform::MessageSink& sink_;
};

// "No" to a question closes the player: nothing more runs.
class ToolRunnerHost : public script::RunnerHost {
public:
    script::ScriptRunner* runner = nullptr;
    void exitPlayer() override {
        if (runner) runner->stopAll();
    }
};

int usage() {
    std::fprintf(stderr, "usage: kvrtool script FILE|- [--answer Yes|No]\n");
    return 2;
}

}  // namespace

int runScript(int argc, char** argv) {
    std::string file;
    platform::Answer answer = platform::Answer::Yes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) {
            if (!platform::parseAnswer(argv[++i], answer)) return usage();
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        } else if (file.empty()) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();

    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kvrtool script: cannot read '%s'\n", file.c_str());
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    platform::RecordingMessageSink sink;
    sink.setQuestionAnswer(answer);

    script::ScriptBlock block;
    bool compiled = script::compileScript(text, block, sink);

    ToolEvalHost evalHost(sink);
    script::IdleMessagePump pump;
    ToolRunnerHost host;
    script::Engine engine(sink, pump, host, &evalHost);
    host.runner = &engine.runner();
    engine.runner().run(block);

    nlohmann::json messages = nlohmann::json::array();
    for (const auto& entry : sink.entries()) {
        messages.push_back({{"text", jsonText(entry.request.text)},
                            {"buttons", platform::buttonsName(entry.request.buttons)}});
    }
    nlohmann::json variables = nlohmann::json::array();
    for (const script::Variable& v : engine.variables()) {
        variables.push_back({{"name", jsonText(v.name)},
                             {"number", jsonNumber(v.number)},
                             {"text", jsonText(v.text)}});
    }
    nlohmann::json out = {{"compiled", compiled}, {"messages", messages}, {"variables", variables}};
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace kvr::app
