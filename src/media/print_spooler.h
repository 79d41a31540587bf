// Where print jobs go: with a print folder (`--print-to DIR`) each job becomes the next numbered
// PDF file there; otherwise the system's default printer (or a chosen one) through CUPS; and
// when there is no printer, a PDF file whose name the user picks in a save dialog. Each
// finished job is logged as a `print` event.
#pragma once

#include <optional>
#include <string>

#include "platform/event_log.h"
#include "platform/services.h"

namespace kvr::media {

struct PrintOptions {
    std::string folder;           // non-empty: every job becomes print-NNN.pdf in this folder
    bool systemPrinters = false;  // ask CUPS for a printer (the windowed player does)
    std::string printer;          // a CUPS destination; empty: the default one
};

struct PrintHost {
    platform::EventLog* log = nullptr;
    platform::Dialogs* dialogs = nullptr;  // null: the file choice counts as cancelled
};

class PrintSpooler {
public:
    PrintSpooler(PrintOptions options, PrintHost host);

    // A job's destination: the PDF to draw into and, for a printer, its name (the PDF is then
    // a temporary file, removed once it is handed over).
    struct Target {
        std::string pdf;
        std::string printer;
    };
    // Nothing when the user cancels the file choice.
    std::optional<Target> open();
    // Hands the drawn PDF to its printer (if any), removes a temporary PDF and logs the job.
    // False with one sentence in `error` when the printer refused it.
    bool deliver(const Target& target, const std::string& kind, int pages, std::string& error);
    // Removes a temporary PDF of a job that was not drawn.
    void discard(const Target& target);

    // The default (or chosen) CUPS destination; empty when the system has none, or no CUPS
    // scheduler answers.
    std::string systemPrinter() const;

private:
    PrintOptions options_;
    PrintHost host_;
    int counter_ = 0;
};

}  // namespace kvr::media
