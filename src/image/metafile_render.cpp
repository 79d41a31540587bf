// Drawing a metafile: libemf2svg converts the records to SVG, librsvg draws the SVG with cairo,
// stretched from its own size to the target size; coverage is then made all or nothing, as the
// desktop's metafile player draws without smoothing.
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "image/metafile.h"
#include "image/svg_dashes.h"

namespace kvr::image {

namespace {

// Each deleter hands one C resource to std::unique_ptr (the converter's output, the rsvg handle,
// the cairo surface and context), so every early return in renderMetafile releases what was made
// so far.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Stores the reason only when the caller asked for one, and yields no raster, so each failure in
// renderMetafile is a single return.
std::optional<MetafileRaster> fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

// The converter's SVG for the metafile, or empty.
std::string toSvg(std::span<const std::uint8_t> bytes) {
    std::string copy(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    generatorOptions options{};
    // options.nameSpace points at this local array, which lives until emf2svg has returned.
    char nameSpace[] = "";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    char* out = nullptr;
    std::size_t outLength = 0;
    const int ok = emf2svg(copy.data(), copy.size(), &out, &outLength, &options);
    // The output is owned before the checks below, so std::free runs on every path, including a
    // failed conversion that still set `out`.
    std::unique_ptr<char, FreeDeleter> owned(out);
    // A zero result, no buffer or no bytes all count as no conversion; renderMetafile turns the
    // empty string into its failure.
    if (ok == 0 || out == nullptr || outLength == 0) return {};
    std::string svg(out, outLength);
    // Shapes without smoothed edges, as the desktop draws them.
    if (const std::size_t root = svg.find("<svg "); root != std::string::npos)
        svg.insert(root + 5, "shape-rendering=\"crispEdges\" ");
    // Dotted outlines of shapes far larger than the picture would keep cairo busy for minutes.
    return limitSvgDashes(svg);
}

}  // namespace

std::optional<MetafileRaster> renderMetafile(std::span<const std::uint8_t> bytes,
                                             std::int32_t width, std::int32_t height,
                                             std::string* error) {
    // The area is multiplied in 64 bits: 4096 × 4096 = 16,777,216 is accepted, 4097 × 4096 is
    // refused. Sizes of zero or below are refused before the product.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxMetafilePixels)
        return fail(error, "drawing size out of range");
    std::size_t length = 0;
    // The check also yields the length, so only the bytes up to and including the end-of-file
    // record reach the converter, and anything after it is ignored.
    if (std::string reason = checkMetafile(bytes, &length); !reason.empty())
        return fail(error, reason);
    const std::string svg = toSvg(bytes.first(length));
    if (svg.empty()) return fail(error, "the metafile does not convert");

    GError* gerror = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
    // The error is freed whether or not a handle came back; only the handle decides the outcome.
    if (gerror != nullptr) g_error_free(gerror);
    if (!handle) return fail(error, "the converted picture does not load");
    double svgWidth = 0, svgHeight = 0;
    // Both sizes must be positive because they divide the target size below; `!(x > 0)` also
    // rejects NaN.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svgWidth, &svgHeight) ||
        !(svgWidth > 0) || !(svgHeight > 0))
        return fail(error, "the metafile has no size");

    // A new image surface starts fully transparent, so pixels the SVG never touches keep alpha 0
    // and end up not drawn.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // cairo returns an error surface rather than null, so only its status shows a failure.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fail(error, "no memory for the drawing");
    {
        // The inner scope destroys the context before the surface is flushed and read.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        // The SVG is stretched without keeping its aspect: a 200 × 100 SVG drawn at 400 × 50 gets
        // scales 2 and 0.5.
        cairo_scale(cr.get(), width / svgWidth, height / svgHeight);
        const RsvgRectangle viewport{0, 0, svgWidth, svgHeight};
        gerror = nullptr;
        const gboolean drawn =
            rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror);
        if (gerror != nullptr) g_error_free(gerror);
        if (!drawn) return fail(error, "the converted picture does not draw");
    }
    cairo_surface_flush(surface.get());

    MetafileRaster out;
    out.width = width;
    out.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    out.pixels.assign(count, 0);
    out.drawn.assign(count, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Rows may be padded, so each row is found by the stride and not by width × 4.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (std::int32_t y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];  // premultiplied 0xAARRGGBB
            const std::uint32_t a = p >> 24;
            // Alpha below 128 counts as not drawn: the pixel stays 0 and its drawn flag stays 0,
            // which makes coverage all or nothing.
            if (a < 128) continue;
            // Undoes the premultiplication with rounding: for a = 128 and c = 64, (64 × 255 + 64)
            // / 128 = 128. Since a ≥ 128 here there is no division by zero, and min caps the
            // result at 255.
            auto channel = [&](int shift) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
            };
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Packs 0x00RRGGBB; alpha is dropped because the drawn flag already records coverage.
            out.pixels[i] = channel(16) << 16 | channel(8) << 8 | channel(0);
            out.drawn[i] = 1;
        }
    }
    return out;
}

}  // namespace kvr::image
