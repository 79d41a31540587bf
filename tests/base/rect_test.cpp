// The stored rectangle: size, emptiness, union and inflation.
#include "base/rect.h"

#include <gtest/gtest.h>

using kvr::base::Rect;

TEST(Rect, SizeAndEmptiness) {
    const Rect r{10, 20, 30, 60};
    EXPECT_EQ(r.width(), 20);
    EXPECT_EQ(r.height(), 40);
    EXPECT_FALSE(r.empty());
    EXPECT_TRUE((Rect{5, 5, 5, 9}).empty());  // zero width
    EXPECT_TRUE((Rect{5, 9, 8, 2}).empty());  // bottom above top
}

TEST(Rect, UniteSkipsEmptyRectangles) {
    Rect dirty;
    dirty.unite(Rect{3, 3, 3, 10});  // empty: adds nothing
    EXPECT_TRUE(dirty.empty());
    dirty.unite(Rect{10, 20, 30, 40});
    EXPECT_EQ(dirty, (Rect{10, 20, 30, 40}));
    dirty.unite(Rect{-5, 25, 12, 50});
    EXPECT_EQ(dirty, (Rect{-5, 20, 30, 50}));
    dirty.unite(Rect{100, 100, 90, 200});
    EXPECT_EQ(dirty, (Rect{-5, 20, 30, 50}));
    EXPECT_EQ(dirty.inflated(1), (Rect{-6, 19, 31, 51}));
}
