/*
 * Tests TGauge's range rules. A minimum set above the maximum, or a maximum set below the minimum,
 * raises EInvalidArgument naming the allowed range and leaves minimum, maximum and progress as
 * they were. A change that is taken pulls the progress into the new range, and a progress outside
 * the range is clamped to its nearer end. Percent is checked as the truncated share of progress
 * over the range, including the full int range, and Text adds a percent sign.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/job/gauge.h"

using namespace varnel;

namespace {

struct RangeCase {
    const char* name;
    // prepare runs first and is not expected to throw; change is the one call whose refusal, if
    // any, is caught and checked.
    std::function<void(TGauge&)> prepare;
    std::function<void(TGauge&)> change;
    // Compared with the whole message of the EInvalidArgument that change raises.
    const char* refusal;  // nullptr when the change is taken
    // The values the gauge must hold afterwards, whether the change was taken or refused.
    int minValue, maxValue, progress;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class GaugeRange : public testing::TestWithParam<RangeCase> {};

TEST_P(GaugeRange, TakesOrRefusesAndKeepsValues) {
    const RangeCase& c = GetParam();
    TGauge gauge;
    c.prepare(gauge);
    if (c.refusal == nullptr) {
        c.change(gauge);
    } else {
        try {
            c.change(gauge);
            // Reached only if change returns without throwing, which fails a case that expects a
            // refusal.
            FAIL() << "the change was taken";
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.Message(), c.refusal);
        }
    }
    // Checked on both paths, so a refused change must leave the prepared values in place.
    EXPECT_EQ(gauge.MinValue(), c.minValue);
    EXPECT_EQ(gauge.MaxValue(), c.maxValue);
    EXPECT_EQ(gauge.Progress(), c.progress);
}

const auto kNothing = [](TGauge&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeRange,
    testing::Values(RangeCase{"MaxBelowMin", kNothing, [](TGauge& g) { g.SetMaxValue(-1); },
                              "Value must be between 1 and 2147483647", 0, 100, 0},
                    RangeCase{"MinAboveMax", kNothing, [](TGauge& g) { g.SetMinValue(101); },
                              "Value must be between -2147483647 and 99", 0, 100, 0},
                    RangeCase{"MinEqualMaxTaken", kNothing, [](TGauge& g) { g.SetMinValue(100); },
                              nullptr, 100, 100, 100},
                    RangeCase{"MaxAtLowestEnd",
                              [](TGauge& g) {
                                  // The minimum goes down to INT_MIN first so that the maximum can
                                  // follow it. With both at INT_MIN, raising the minimum to 0 is
                                  // refused, and the refusal names bounds that lie beyond int.
                                  g.SetMinValue(INT_MIN);
                                  g.SetMaxValue(INT_MIN);
                              },
                              [](TGauge& g) { g.SetMinValue(0); },
                              "Value must be between -2147483647 and -2147483649", INT_MIN, INT_MIN,
                              INT_MIN},
                    RangeCase{"MinAtHighestEnd",
                              [](TGauge& g) {
                                  // The maximum rises to INT_MAX first so that the minimum can
                                  // follow it there.
                                  g.SetMaxValue(INT_MAX);
                                  g.SetMinValue(INT_MAX);
                              },
                              [](TGauge& g) { g.SetMaxValue(0); },
                              "Value must be between 2147483648 and 2147483647", INT_MAX, INT_MAX,
                              INT_MAX},
                    RangeCase{"ProgressAboveMax", kNothing, [](TGauge& g) { g.SetProgress(101); },
                              nullptr, 0, 100, 100},
                    RangeCase{"ProgressBelowMin", kNothing, [](TGauge& g) { g.SetProgress(-5); },
                              nullptr, 0, 100, 0},
                    RangeCase{"MaxPullsProgressDown", [](TGauge& g) { g.SetProgress(80); },
                              [](TGauge& g) { g.SetMaxValue(50); }, nullptr, 0, 50, 50},
                    RangeCase{"MinPullsProgressUp", [](TGauge& g) { g.SetProgress(20); },
                              [](TGauge& g) { g.SetMinValue(30); }, nullptr, 30, 100, 30}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(GaugePercent, TruncatedShareOfTheRange) {
    struct Case {
        int minValue, maxValue, progress, percent;
    };
    // Each row is minimum, maximum, progress and expected percent. For example, 1048320 of 1048576
    // is 99.98%, truncated to 99, and -1 in the full int range is just under half, so 49.
    const std::vector<Case> cases = {
        {0, 0, 0, 0},                      // empty range
        {0, 1048576, 1048320, 99},         // never rounded up
        {0, 3, 2, 66},                     //
        {-100, 100, 0, 50},                //
        {INT_MIN, INT_MAX, INT_MAX, 100},  // the widest range
        {INT_MIN, INT_MAX, -1, 49},        //
    };
    for (const Case& c : cases) {
        TGauge gauge;
        // Raising the maximum first lets the row's minimum be set whatever it is, before the
        // maximum is brought down to the row's value.
        gauge.SetMaxValue(INT_MAX);
        gauge.SetMinValue(c.minValue);
        gauge.SetMaxValue(c.maxValue);
        gauge.SetProgress(c.progress);
        EXPECT_EQ(gauge.Percent(), c.percent)
            << c.minValue << ".." << c.maxValue << " at " << c.progress;
    }
}

TEST(GaugePercent, TextCarriesTheSuffix) {
    TGauge gauge;
    // In the default 0..100 range a progress of 47 is 47 percent, and Text appends "%".
    gauge.SetProgress(47);
    EXPECT_EQ(gauge.Text(), "47%");
}

}  // namespace
