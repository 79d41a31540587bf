// The PDF jobs and their destinations: pages and text of a text job (read back from the PDF
// file's page objects), the picture's place on the sheet, bad rectangles, numbered files in a
// print folder, and the PDF file choice when no printer answers.
#include "media/print_job.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio_test_util.h"
#include "media/print_spooler.h"

namespace kvr::media {
namespace {

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The page count a PDF's page tree declares.
int pdfPages(const std::string& path) {
    // Finds the first "/Type /Pages" and then the first "/Count " after it. The number is read 7
    // characters on, the length of "/Count ". Either search failing gives -1.
    const std::string pdf = readFile(path);
    const size_t tree = pdf.find("/Type /Pages");
    if (tree == std::string::npos) return -1;
    const size_t count = pdf.find("/Count ", tree);
    return count == std::string::npos ? -1 : std::atoi(pdf.c_str() + count + 7);
}

TEST(PrintJob, TextOverAsManySheetsAsItNeeds) {
    audio::test::TempDir dir;
    struct Case {
        std::string text;
        int pages;
    };
    std::string tenThousand;
    for (int i = 0; i < 10000; ++i) tenThousand += "Line " + std::to_string(i) + "\r\n";
    std::string oneLongLine;
    for (int i = 0; i < 3000; ++i) oneLongLine += "word ";
    for (const Case& c :
         {Case{"", 1}, Case{"Hello printer", 1}, Case{tenThousand, 200}, Case{oneLongLine, 0}}) {
        const std::string pdf = dir.file("text.pdf");
        const PrintOutcome out = printText(pdf, c.text, "CP1252", std::nullopt);
        ASSERT_TRUE(out.printed) << out.error;
        // The reported count must match the count the PDF's page tree declares.
        EXPECT_EQ(out.pages, pdfPages(pdf));
        if (c.pages == 0)
            EXPECT_GE(out.pages, 2) << "one line over several sheets";
        else if (c.pages < 10)
            EXPECT_EQ(out.pages, c.pages) << c.text.substr(0, 20);
        else
            EXPECT_NEAR(out.pages, c.pages, c.pages / 2) << "10,000 lines";
    }
    // An object's font: a larger font needs more sheets.
    const PrintOutcome small = printText(dir.file("s.pdf"), tenThousand, "CP1252",
                                         PrintFont{"Liberation Sans", -12, 400, false});
    const PrintOutcome large = printText(dir.file("l.pdf"), tenThousand, "CP1252",
                                         PrintFont{"Liberation Sans", -24, 700, true});
    // Both calls print the same text with a -12 and a -24 font height. The larger bold font must
    // need more than one and a half times the sheets.
    EXPECT_GT(large.pages, small.pages * 3 / 2);
}

TEST(PrintJob, UnwritableFileIsAClearError) {
    const PrintOutcome out = printText("/nonexistent/folder/x.pdf", "text", "CP1252", {});
    // Failing to open the output file gives this fixed message and no printed flag.
    EXPECT_FALSE(out.printed);
    EXPECT_EQ(out.error, "Could not start print job.");
}

TEST(PrintJob, PictureDestinationOnTheSheet) {
    struct Row {
        int scale;
        PrintRect rect;
    };
    // A 4:3 page on a sheet 2000 wide.
    for (Row r : {Row{100, {0, 0, 2000, 1500}}, Row{50, {500, 0, 1500, 750}}, Row{0, {0, 0, 0, 0}},
                  Row{-20, {0, 0, 0, 0}}}) {
        const PrintRect d = pictureDestination(2000, 640, 480, r.scale);
        EXPECT_EQ(d.left, r.rect.left) << r.scale;
        EXPECT_EQ(d.top, r.rect.top) << r.scale;
        EXPECT_EQ(d.right, r.rect.right) << r.scale;
        EXPECT_EQ(d.bottom, r.rect.bottom) << r.scale;
    }
    EXPECT_EQ(pictureDestination(2000, 0, 480, 100).width(), 0);  // no page
}

TEST(PrintJob, PictureOfPageOrRectangleOnOneSheet) {
    audio::test::TempDir dir;
    gfx::Surface page(64, 48, 0x00FF0000);
    const PrintRect rects[] = {
        {}, {8, 8, 40, 30}, {10, 10, 10, 10}, {-50, -50, 500, 500}, {100, 100, 200, 200}};
    for (const PrintRect& crop : rects) {
        for (int scale : {100, 50, 100000}) {
            const PrintOutcome out = printPicture(dir.file("p.pdf"), page, scale, crop);
            ASSERT_TRUE(out.printed) << out.error;
            EXPECT_EQ(pdfPages(dir.file("p.pdf")), 1);
        }
    }
    // Printing onto this sheet fails with the driver-problem message and no PDF output.
    const PrintOutcome none = printPicture(dir.file("n.pdf"), page, 100, {}, Sheet{0, 0, 300});
    EXPECT_FALSE(none.printed);
    EXPECT_EQ(none.error, "Printer driver problem....");
}

// saveFile is counted and answers with `answer`; every other dialog answers empty.
class FakeDialogs : public platform::Dialogs {
public:
    std::optional<std::string> answer;
    int saves = 0;
    std::optional<std::string> openFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<std::string> saveFile(const platform::FileDialogRequest&) override {
        ++saves;
        return answer;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return {};
    }
    std::optional<uint32_t> chooseColour(uint32_t) override { return {}; }
};

TEST(PrintSpooler, NumberedFilesInThePrintFolderAndLogged) {
    audio::test::TempDir dir;
    std::FILE* logFile = std::tmpfile();
    platform::EventLog log(logFile);
    // The temporary folder is given as the print folder, so each open makes the next numbered file
    // there, with no printer named.
    PrintSpooler spooler({dir.file(""), true, ""}, {&log, nullptr});
    for (int i = 1; i <= 2; ++i) {
        auto target = spooler.open();
        ASSERT_TRUE(target);
        EXPECT_EQ(std::filesystem::path(target->pdf).filename(),
                  i == 1 ? "print-001.pdf" : "print-002.pdf");
        EXPECT_TRUE(target->printer.empty());
        std::string error;
        EXPECT_TRUE(spooler.deliver(*target, "page", 1, error));
    }
    // Each delivery logs a JSON print event; the last line names the kind, the page count and the
    // file.
    EXPECT_NE(log.lastLine().find("\"event\":\"print\",\"kind\":\"page\",\"pages\":1,\"file\":"),
              std::string::npos)
        << log.lastLine();
    std::fclose(logFile);
}

TEST(PrintSpooler, WithoutAPrinterAPdfFileIsAskedFor) {
    // No CUPS scheduler answers at this address.
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    FakeDialogs dialogs;
    PrintSpooler spooler({"", true, ""}, {nullptr, &dialogs});
    EXPECT_EQ(spooler.systemPrinter(), "");
    // The first dialog has no answer, so open fails. The second call returns the chosen path, and
    // both calls count as saves.
    EXPECT_FALSE(spooler.open());  // cancelled
    dialogs.answer = "/tmp/chosen.pdf";
    auto target = spooler.open();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pdf, "/tmp/chosen.pdf");
    EXPECT_TRUE(target->printer.empty());
    EXPECT_EQ(dialogs.saves, 2);
    // No dialogs at all: the choice counts as cancelled.
    EXPECT_FALSE(PrintSpooler({"", false, ""}, {}).open());
}

}  // namespace
}  // namespace kvr::media
