// The full read of a synthetic project of about 50 MB (200 pages, 10,000 objects, 300 pictures
// of 1024 x 768, half as zlib blocks and half as JPEG files, 200 script blocks), measured beside
// the reference: zlib's uncompress of the same blocks (envelope included) plus libjpeg-turbo's
// decoding of the same JPEG files. A second run in a child process reports the reader's peak
// memory against its budget (uncompressed document + decoded pixels + 20 %).
//
//   build/doc-rel/bench/document/bench_document [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "document/writer/project_writer.h"

using namespace kvr::document;
namespace w = kvr::document::writer;

namespace {

constexpr int kPages = 200;
constexpr int kObjectsPerPage = 50;
constexpr int kZlibPictures = 150;  // picture 1 of the first objects
constexpr int kJpegPictures = 150;  // page backgrounds
constexpr int kWidth = 1024, kHeight = 768;

Picture syntheticPicture(uint32_t seed) {
    Picture p;
    p.width = kWidth;
    p.height = kHeight;
    p.rgb.resize(size_t(kWidth) * kHeight * 3);
    uint32_t state = seed * 747796405u + 1;
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if ((x & 7) == 0) state = state * 1103515245u + 12345u;
            uint8_t n = uint8_t((state >> 20) & 3);
            p.rgb[i++] = uint8_t((x + seed * 7) / 4 + n);
            p.rgb[i++] = uint8_t((y + seed * 3) / 3 + ((x >> 5) & 1) * 16);
            p.rgb[i++] = uint8_t(((x ^ y) >> 3) + n);
        }
    }
    return p;
}

struct Corpus {
    std::vector<uint8_t> document;
    std::vector<std::vector<uint8_t>> zlibBlocks;  // the envelope's stream first
    std::vector<uint32_t> zlibSizes;
    std::vector<std::vector<uint8_t>> jpegs;
    uint64_t innerSize = 0;
    uint64_t pixelBytes = 0;
    std::string path;
};

Corpus& corpus() {
    static Corpus c = [] {
        Corpus c;
        Project p;
        p.settings.title = "Benchmark";
        int picture = 0;
        for (int pg = 0; pg < kPages; ++pg) {
            Page page;
            page.pageName = "Page " + std::to_string(pg + 1);
            page.enterScript.append({99, "", "visits=visits+1", "", "", 0, 0, {}, ""});
            if (pg < kJpegPictures) page.background = syntheticPicture(uint32_t(1000 + pg));
            for (int o = 0; o < kObjectsPerPage; ++o) {
                ObjectRecord obj;
                obj.kind = (o % 3 == 0) ? 3 : (o % 3 == 1 ? 1 : 11);
                obj.name = "Object " + std::to_string(pg) + "_" + std::to_string(o);
                obj.text = "Some text of object " + std::to_string(o);
                obj.rect = {o * 10, o * 5, o * 10 + 100, o * 5 + 40};
                if (obj.kind == 3 && picture < kZlibPictures)
                    obj.picture(1) = syntheticPicture(uint32_t(picture++));
                page.objects.push_back(std::move(obj));
            }
            p.pages.push_back(std::move(page));
        }
        w::WriteOptions options;
        options.objectPictures = w::ObjectPictureForm::Zlib;
        options.pagePictures = w::PagePictureForm::Jpeg;
        options.jpegQuality = 85;
        w::WriteOptions plain = options;
        plain.envelope = w::EnvelopeForm::Plain;
        std::vector<uint8_t> inner = w::writeProject(p, plain);
        c.innerSize = inner.size();
        c.document = w::wrapEnvelope(std::span<const uint8_t>(inner).subspan(16), 27,
                                     w::EnvelopeForm::Compressed);
        // The reference's blocks: the envelope stream, the same picture streams, the same JPEGs.
        c.zlibBlocks.push_back(w::zlibCompress(inner));
        c.zlibSizes.push_back(uint32_t(inner.size()));
        for (const Page& page : p.pages) {
            for (const ObjectRecord& o : page.objects) {
                if (o.picture(1).empty()) continue;
                c.zlibBlocks.push_back(w::zlibCompress(o.picture(1).rgb));
                c.zlibSizes.push_back(uint32_t(o.picture(1).rgb.size()));
                c.pixelBytes += o.picture(1).rgb.size();
            }
            if (!page.background.empty()) {
                c.jpegs.push_back(w::encodeJpeg(page.background, 85));
                c.pixelBytes += page.background.rgb.size();
            }
        }
        c.path = "/tmp/kvr_bench_document_" + std::to_string(getpid()) + ".kvp";
        std::ofstream out(c.path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(c.document.data()),
                  std::streamsize(c.document.size()));
        return c;
    }();
    return c;
}

void decodeJpegReference(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& rgb) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t row = size_t(cinfo.output_width) * 3;
    rgb.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = rgb.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void BM_ReadProject(benchmark::State& state) {
    Corpus& c = corpus();
    ReadOptions options;
    for (auto _ : state) {
        Project project;
        ReadResult r = ReadDocumentFile(c.path, options, project);
        if (r.failed || project.pages.size() != kPages) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(project);
    }
    state.counters["documentMB"] = double(c.innerSize) / 1e6;
    state.counters["pixelMB"] = double(c.pixelBytes) / 1e6;
}

void runReference(Corpus& c) {
    // The same work the reader must do at the least: read the file, inflate, decode.
    std::ifstream in(c.path, std::ios::binary);
    std::vector<uint8_t> file(c.document.size());
    in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
    std::vector<std::vector<uint8_t>> outputs;
    outputs.reserve(c.zlibBlocks.size() + c.jpegs.size());
    for (size_t i = 0; i < c.zlibBlocks.size(); ++i) {
        std::vector<uint8_t> out(c.zlibSizes[i]);
        uLongf size = out.size();
        uncompress(out.data(), &size, c.zlibBlocks[i].data(), uLong(c.zlibBlocks[i].size()));
        outputs.push_back(std::move(out));
    }
    for (const auto& j : c.jpegs) {
        std::vector<uint8_t> rgb;
        decodeJpegReference(j, rgb);
        outputs.push_back(std::move(rgb));
    }
    benchmark::DoNotOptimize(outputs);
}

void runRead(Corpus& c) {
    Project project;
    ReadOptions options;
    ReadResult r = ReadDocumentFile(c.path, options, project);
    if (r.failed || project.pages.size() != kPages) std::abort();
    benchmark::DoNotOptimize(project);
}

void BM_Reference(benchmark::State& state) {
    Corpus& c = corpus();
    for (auto _ : state) runReference(c);
}

// Read and reference alternately in the same iterations, so that both see the same machine;
// `ratio` compares CPU time (goal at most 1.15), `wallRatio` elapsed time (goal at most 0.6 on
// two cores).
void BM_ReadOverReference(benchmark::State& state) {
    Corpus& c = corpus();
    double readCpu = 0, refCpu = 0, readWall = 0, refWall = 0;
    auto seconds = [](clockid_t clock) {
        timespec t;
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    auto cpuSeconds = [&] { return seconds(CLOCK_PROCESS_CPUTIME_ID); };
    auto wallSeconds = [&] { return seconds(CLOCK_MONOTONIC); };
    int64_t round = 0;
    for (auto _ : state) {
        // Which one runs second matters (it meets the memory the first one gave back), so the
        // order alternates from one iteration to the next.
        for (int step = 0; step < 2; ++step) {
            bool read = (step == 0) == (round % 2 == 0);
            double t0 = cpuSeconds(), w0 = wallSeconds();
            if (read)
                runRead(c);
            else
                runReference(c);
            (read ? readCpu : refCpu) += cpuSeconds() - t0;
            (read ? readWall : refWall) += wallSeconds() - w0;
        }
        ++round;
    }
    state.counters["readCpuMs"] = readCpu * 1000 / double(state.iterations());
    state.counters["referenceCpuMs"] = refCpu * 1000 / double(state.iterations());
    state.counters["ratio"] = readCpu / refCpu;
    // Pictures are decoded on every core while the records are read: the wall-clock ratio is
    // the figure users feel (the reference runs on one thread).
    state.counters["wallRatio"] = readWall / refWall;
}

// Peak memory of one read, in a fresh process (this program run with --read-once), which
// reports its own high-water mark of resident memory.
void BM_ReadPeakMemory(benchmark::State& state) {
    Corpus& c = corpus();
    double peakKb = 0;
    for (auto _ : state) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            state.SkipWithError("no /proc/self/exe");
            break;
        }
        self[n] = 0;
        std::string command = std::string(self) + " --read-once " + c.path;
        FILE* child = popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%lf", &peakKb) != 1)
            state.SkipWithError("child read failed");
        if (child && pclose(child) != 0) state.SkipWithError("child read failed");
    }
    double budget = (double(c.innerSize) + double(c.pixelBytes)) * 1.2 / 1e6;
    state.counters["peakMB"] = peakKb * 1024 / 1e6;
    state.counters["budgetMB"] = budget;
    state.counters["fileMB"] = double(c.document.size()) / 1e6;
}

BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOverReference)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0) {
        Project project;
        ReadOptions options;
        ReadResult r = ReadDocumentFile(argv[2], options, project);
        // VmHWM: this process's peak resident memory in kB.
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) std::printf("%s\n", line.c_str() + 6);
        return r.failed ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(corpus().path.c_str());
    return 0;
}
