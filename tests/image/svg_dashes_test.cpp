// Dashed outlines in converted metafiles: the outline bound of each shape, and the budget that
// turns dashes of absurdly long outlines solid.
#include "image/svg_dashes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kvr::image {
namespace {

constexpr double pi = std::numbers::pi;

TEST(SvgDashes, OutlineLengthOfEachShape) {
    struct Case {
        const char* tag;
        double length;
    } cases[] = {
        {R"(<rect x="5" y="5" width="10" height="-20" />)", 60},
        {R"(<circle cx="0" cy="0" r="1"/>)", 2 * pi},
        {R"(<ellipse cx="9" cy="9" rx="3" ry="-5" />)", 10 * pi},
        {R"(<line x1="0" y1="0" x2="3" y2="4"/>)", 5},
        {R"(<polyline points="0,0 3,4 3,10" />)", 11},
        {R"(<polygon points="0,0 3,0 3,4" />)", 12},
        {R"(<path d="M 0,0 L 3,4 Z " />)", 10},
        {R"(<path d="M 0,0 3,4 6,8" />)", 10},  // pairs after a move draw lines
        {R"(<path d="m 1,1 l 3,4 h 2 v -1" />)", 8},
        {R"(<path d="M0 0 C 1,0 1,0 1,1" />)", 2},  // the control polygon bounds the curve
        {R"(<path d="M 0,0 A 1,1 0 0 1 2,0" />)", 4 * pi},
        {R"(<path d="M 0,0 L 3,4 X 100,100" />)", 5},  // an unknown command ends the path
        {R"(<path fill="red" d = 'M 0,0 L +3,4' />)", 5},
        {R"(<rect width="1e400" height="1" />)", 2},  // out of range reads as nothing
    };
    for (const Case& c : cases) {
        const auto length = svgOutlineLength(c.tag);
        ASSERT_TRUE(length) << c.tag;
        EXPECT_NEAR(*length, c.length, 1e-9) << c.tag;
    }
    EXPECT_FALSE(svgOutlineLength(R"(<g stroke-dasharray="1,1">)"));
    EXPECT_FALSE(svgOutlineLength(R"(<text x="1">)"));
}

TEST(SvgDashes, OnlyOutlinesPastTheBudgetTurnSolid) {
    const std::string small =
        R"(<rect x="0" y="0" width="49" height="30" stroke-dasharray="1.0000,1.0000" />)";
    // The outline of a converted metafile whose ellipse reaches a hundred million units.
    const std::string huge =
        R"(<ellipse cx="67108939" cy="134217773" rx="-67108839" ry="134217743" )"
        R"(fill="#FF0000" stroke-dasharray="1.0000,1.0000" stroke-linecap="round" />)";
    std::size_t solid = 99;

    EXPECT_EQ(limitSvgDashes("<svg>" + small + "</svg>", kMaxSvgDashes, &solid),
              "<svg>" + small + "</svg>");
    EXPECT_EQ(solid, 0u);

    EXPECT_EQ(limitSvgDashes("<svg>" + small + huge + "</svg>", kMaxSvgDashes, &solid),
              "<svg>" + small +
                  R"(<ellipse cx="67108939" cy="134217773" rx="-67108839" ry="134217743" )"
                  R"(fill="#FF0000"  stroke-linecap="round" /></svg>)");
    EXPECT_EQ(solid, 1u);

    // The budget counts across shapes: 79 dashes fit once, not twice. An odd pattern repeats
    // to make one period.
    const std::string twice = small + small;
    EXPECT_EQ(limitSvgDashes(twice, 100, &solid).find("stroke-dasharray"),
              small.find("stroke-dasharray"));
    EXPECT_EQ(solid, 1u);
    limitSvgDashes(R"(<line x1="0" y1="0" x2="300" y2="0" stroke-dasharray="2" />)", 74, &solid);
    EXPECT_EQ(solid, 1u);
    limitSvgDashes(R"(<line x1="0" y1="0" x2="300" y2="0" stroke-dasharray="2" />)", 75, &solid);
    EXPECT_EQ(solid, 0u);

    // A group carrying a pattern cannot be measured; text and quotes with '>' pass through.
    EXPECT_EQ(limitSvgDashes(R"(<g stroke-dasharray="1,1"><text a=">">x</text></g>)", 1e9, &solid),
              R"(<g ><text a=">">x</text></g>)");
    EXPECT_EQ(solid, 1u);
}

}  // namespace
}  // namespace kvr::image
