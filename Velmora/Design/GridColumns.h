#pragma once

class QGridLayout;

namespace velmora::app {

// A set of equal, flexible grid columns (each at least `minimumWidth` wide,
// no maximum) with `spacing` between them.
struct GridColumns {
    int count;
    int minimumWidth;
    int spacing;

    // Gives the layout's first `count` columns equal stretch and the spacing.
    void applyTo(QGridLayout& layout) const;
};

// The column sets the statistics pages lay their tiles out in.
inline constexpr GridColumns twoColumns{2, 10, 16};
inline constexpr GridColumns threeColumns{3, 10, 10};

} // namespace velmora::app
