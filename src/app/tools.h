// The subcommands of kvrtool. Each lives in its own tool_<name>.cpp and is listed in the table
// of kvrtool_main.cpp. A subcommand receives its own arguments (argv[0] is its name), prints to
// stdout/stderr and returns the process exit code.
#pragma once

namespace kvr::app {

struct ToolCommand {
    const char* name;
    const char* usage;    // one line: arguments and options
    const char* summary;  // one line: what it does
    int (*run)(int argc, char** argv);
};

}  // namespace kvr::app
