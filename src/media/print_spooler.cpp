/*
 * Picks a destination for each print job and finishes it once drawn. open() tries, in order, a
 * numbered PDF in the print folder, a temporary PDF bound for a CUPS printer, and a path from the
 * save dialog. The caller draws into Target::pdf and then calls either deliver(), which submits
 * printer jobs and logs the job, or discard(). A non-empty Target::printer is what marks the PDF
 * as temporary, so only such files are ever removed.
 */
#include "media/print_spooler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace kvr::media {

PrintSpooler::PrintSpooler(PrintOptions options, PrintHost host)
    : options_(std::move(options)), host_(host) {}

std::string PrintSpooler::systemPrinter() const {
    // A null name asks CUPS for its default destination; the returned copy is freed with
    // cupsFreeDests once the name is taken.
    cups_dest_t* dest = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, options_.printer.empty() ? nullptr : options_.printer.c_str(), nullptr);
    if (dest == nullptr) return {};
    std::string name = dest->name ? dest->name : "";
    cupsFreeDests(1, dest);
    return name;
}

std::optional<PrintSpooler::Target> PrintSpooler::open() {
    if (!options_.folder.empty()) {
        char name[32];
        // counter_ starts at 0 and is incremented first, so jobs become print-001.pdf,
        // print-002.pdf and so on; numbering starts again with each spooler.
        std::snprintf(name, sizeof name, "print-%03d.pdf", ++counter_);
        return Target{(std::filesystem::path(options_.folder) / name).string(), {}};
    }
    if (options_.systemPrinters) {
        const std::string printer = systemPrinter();
        if (!printer.empty()) {
            std::string tmpl =
                (std::filesystem::temp_directory_path() / "kvrprint-XXXXXX.pdf").string();
            // mkstemps keeps the last 4 characters (".pdf") as a suffix and replaces the XXXXXX;
            // only the name is needed, so the descriptor is closed and the created file keeps the
            // name reserved.
            const int fd = mkstemps(tmpl.data(), 4);
            if (fd >= 0) {
                ::close(fd);
                return Target{tmpl, printer};
            }
        }
    }
    if (host_.log)
        host_.log->diagnostic(platform::kDiagnosticComponent, "printer",
                              "no printer is available; printouts are saved as PDF files");
    // A missing printer or a failed temporary file both fall through to the dialog.
    if (!host_.dialogs) return std::nullopt;
    platform::FileDialogRequest request;
    request.title = "Save the printout as PDF";
    request.fileName = "printout.pdf";
    request.filters = {{"PDF documents", "*.pdf"}};
    std::optional<std::string> path = host_.dialogs->saveFile(request);
    if (!path || path->empty()) return std::nullopt;
    return Target{*path, {}};
}

bool PrintSpooler::deliver(const Target& target, const std::string& kind, int pages,
                           std::string& error) {
    bool ok = true;
    if (!target.printer.empty()) {
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, target.printer.c_str(),
                                       target.pdf.c_str(), "Korvander printout", 0, nullptr);
        if (job <= 0) {
            error = "Could not start print job.";
            ok = false;
        }
        // The temporary PDF is removed whether or not the printer accepted the job.
        std::remove(target.pdf.c_str());
    }
    if (ok && host_.log) {
        nlohmann::ordered_json fields{{"kind", kind}, {"pages", pages}};
        // A printer job logs an empty "file", since its temporary PDF no longer exists.
        fields["file"] = target.printer.empty() ? target.pdf : std::string();
        if (!target.printer.empty()) fields["printer"] = target.printer;
        host_.log->write("print", fields);
    }
    return ok;
}

void PrintSpooler::discard(const Target& target) {
    if (!target.printer.empty()) std::remove(target.pdf.c_str());
}

}  // namespace kvr::media
