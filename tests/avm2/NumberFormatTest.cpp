/*
 * Checks how the Vm turns numbers into text: the shortest digits that read back as the same
 * double, with an exponent from 1e21 upwards and below 1e-6.
 */
#include "../../engine/swf/avm2/src/Vm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora::swf::avm2 {
namespace {

TEST(NumberFormat, ShortestRoundTripInPlainOrExponentForm)
{
    const std::pair<double, const char*> cases[] = {
        { 0.1 + 0.2, "0.30000000000000004" },
        { 1e21, "1e+21" },
        { 123456789012345680000.0, "123456789012345680000" },
        { 1e-6, "0.000001" },
        { 1.5e-7, "1.5e-7" },
        { -0.0, "0" },
        { 5e-324, "5e-324" },
        { std::nan(""), "NaN" },
        { -INFINITY, "-Infinity" },
        { 255, "255" },
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(Vm::formatNumber(value), text) << text;
    // Negative numbers keep a minus sign in front of their digits.
    EXPECT_EQ(Vm::formatNumberRadix(255, 16), "ff");
    EXPECT_EQ(Vm::formatNumberRadix(-8, 2), "-1000");
}

}
}
