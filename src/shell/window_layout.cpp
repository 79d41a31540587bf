#include "shell/window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace kvr::shell {

Size displayModeSize(int index) {
    switch (index) {
    case 1: return {800, 600};
    case 2: return {960, 720};
    case 3: return {1024, 768};
    default: return {640, 480};
    }
}

DisplayModeDecision decideDisplayMode(int change, bool force, int index, Size screen) {
    DisplayModeDecision d;
    if (!change) return d;
    d.target = displayModeSize(index);
    if (screen.width == d.target.width) {
        d.clearSetting = true;
    } else if (force || screen.width >= d.target.width) {
        d.switchMode = true;
    } else {
        d.clearSetting = true;
    }
    return d;
}

Placement placeWindow(Size screen, Size window, std::optional<Point> remembered) {
    Placement p;
    Point centred{(screen.width - window.width) / 2, (screen.height - window.height) / 2};
    if (remembered && remembered->x >= 0 && remembered->y >= 0) {
        p.position = *remembered;
    } else {
        p.position = centred;
    }
    if (p.position.x == 0 && p.position.y == 0) p.deferred = true;
    return p;
}

ShapeRegion maskRegion(int width, int height, const std::vector<uint8_t>& bytes) {
    ShapeRegion region;
    if (width <= 0 || height <= 0) return region;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            auto inside = [&](int px) {
                size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(px);
                return i < bytes.size() && bytes[i] < 250;
            };
            if (!inside(x)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < width && inside(x)) ++x;
            region.push_back(platform::Rect{start, y, x, y + 1});
        }
    }
    return region;
}

ShapeRegion polygonRegion(const std::vector<Point>& points, Size limit) {
    ShapeRegion region;
    if (points.empty() || limit.width <= 0 || limit.height <= 0) return region;
    // Per row, a sorted set of covered columns as [start, end) runs.
    std::map<int, std::vector<std::pair<int, int>>> rows;
    auto addSpan = [&](int y, int x0, int x1) {
        if (y < 0 || y >= limit.height) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, limit.width);
        if (x0 < x1) rows[y].emplace_back(x0, x1);
    };
    const size_t n = points.size();
    int minY = points[0].y, maxY = points[0].y;
    for (const Point& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    minY = std::max(minY, 0);
    maxY = std::min(maxY, limit.height - 1);
    // Interior: pixel centres inside by the even-odd rule.
    std::vector<double> xs;
    for (int y = minY; y <= maxY; ++y) {
        double cy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % n];
            if (a.y == b.y) continue;
            bool up = (a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy);
            if (!up) continue;
            xs.push_back(a.x + (cy - a.y) * static_cast<double>(b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            int x0 = static_cast<int>(std::ceil(xs[k] - 0.5));
            int x1 = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
            addSpan(y, x0, x1);
        }
    }
    // Outline: every edge stepped in unit steps from one corner to the next.
    for (size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % n];
        long dx = static_cast<long>(b.x) - a.x, dy = static_cast<long>(b.y) - a.y;
        long steps = std::max(std::labs(dx), std::labs(dy));
        // Edges far outside the window only add pixels that are clipped away.
        steps = std::min(steps, 4L * (limit.width + limit.height) + 4);
        for (long s = 0; s <= steps; ++s) {
            double t = steps ? static_cast<double>(s) / steps : 0.0;
            int x = static_cast<int>(std::lround(a.x + dx * t));
            int y = static_cast<int>(std::lround(a.y + dy * t));
            addSpan(y, x, x + 1);
        }
    }
    for (auto& [y, spans] : rows) {
        std::sort(spans.begin(), spans.end());
        int start = spans[0].first, end = spans[0].second;
        for (size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first <= end) {
                end = std::max(end, spans[k].second);
            } else {
                region.push_back(platform::Rect{start, y, end, y + 1});
                start = spans[k].first;
                end = spans[k].second;
            }
        }
        region.push_back(platform::Rect{start, y, end, y + 1});
    }
    return region;
}

std::vector<uint32_t> paintBackdrop(Size screen, uint32_t colour, int mode,
                                    const BackdropPicture& picture) {
    size_t count = static_cast<size_t>(std::max(screen.width, 0)) *
                   static_cast<size_t>(std::max(screen.height, 0));
    std::vector<uint32_t> out(count, mode == 2 ? 0 : colourToPixel(colour));
    bool hasPicture = picture.rgb && picture.width > 0 && picture.height > 0;
    if (!hasPicture || count == 0) return out;
    auto px = [&](int x, int y) {
        const uint8_t* p = picture.rgb + (static_cast<size_t>(y) * picture.width + x) * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    auto put = [&](int x, int y, uint32_t v) {
        if (x >= 0 && y >= 0 && x < screen.width && y < screen.height)
            out[static_cast<size_t>(y) * screen.width + x] = v;
    };
    if (mode == 2) {
        for (int y = 0; y < screen.height; ++y) {
            int sy = static_cast<int>(static_cast<int64_t>(y) * picture.height / screen.height);
            for (int x = 0; x < screen.width; ++x) {
                int sx = static_cast<int>(static_cast<int64_t>(x) * picture.width / screen.width);
                out[static_cast<size_t>(y) * screen.width + x] = px(sx, sy);
            }
        }
        return out;
    }
    int cols = 1, rowsN = 1;
    if (mode == 1) {
        cols = (screen.width + picture.width + 1) / picture.width;
        rowsN = (screen.height + picture.height + 1) / picture.height;
    }
    for (int r = 0; r < rowsN; ++r)
        for (int c = 0; c < cols; ++c)
            for (int y = 0; y < picture.height; ++y) {
                int dy = r * picture.height + y;
                if (dy >= screen.height) break;
                for (int x = 0; x < picture.width; ++x) {
                    int dx = c * picture.width + x;
                    if (dx >= screen.width) break;
                    put(dx, dy, px(x, y));
                }
            }
    return out;
}

}  // namespace kvr::shell
