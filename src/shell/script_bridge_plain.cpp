// The variables-only bridge, used when the script engine is not part of the build.
#include <vector>

#include "shell/script_bridge.h"

namespace kvr::shell {

namespace {

// Keeps variables in a vector in creation order and looks them up by exact name with a linear
// search.
class PlainScripts : public ScriptBridge {
public:
    void setText(const std::string& name, const std::string& text) override {
        // Creates the variable when the name is new, then replaces only its text.
        find(name, 1e-99).text = text;
    }
    void setNumber(const std::string& name, double value) override { find(name, value).number = value; }
    std::string text(const std::string& name) override {
        for (auto& v : vars_)
            if (v.name == name) return v.text;
        // An unknown name gives an empty text and creates no variable.
        return {};
    }
    // Reports that no script ran.
    bool run(const script::ScriptBlock&) override { return false; }
    void stopAll() override {}
    void pageEntered() override {}
    bool needsDeferredStart(const script::ScriptBlock&) override { return false; }
    nlohmann::ordered_json variables() override {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (auto& v : vars_) out.push_back({{"name", v.name}, {"number", v.number}, {"text", v.text}});
        return out;
    }
    bool runsScripts() const override { return false; }

private:
    struct Var {
        std::string name;
        double number = 0;
        std::string text;
    };
    // Returns the variable with this exact name, or appends a new one with an empty text. The
    // number argument is used only on creation. The returned reference stays valid only until the
    // next append.
    Var& find(const std::string& name, double number) {
        for (auto& v : vars_)
            if (v.name == name) return v;
        vars_.push_back(Var{name, number, {}});
        return vars_.back();
    }
    std::vector<Var> vars_;
};

}  // namespace

std::unique_ptr<ScriptBridge> makeScriptBridge(platform::EventLoop&, platform::MessageSink&) {
    return std::make_unique<PlainScripts>();
}

}  // namespace kvr::shell
