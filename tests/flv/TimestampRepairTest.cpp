/*
 * Feeds lists of millisecond timestamps one by one through a repairer and compares everything that
 * comes out, covering times that must pass untouched, single damaged values and a lasting jump.
 */
#include <gtest/gtest.h>

#include <velmora/flv/TimestampRepair.h>

using velmora::flv::TimestampRepair;

TEST(TimestampRepairTest, Cases)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> input;
        std::vector<std::int64_t> expected;
    };
    // In the last case the jump is first held at 40. Once the new times have agreed for long
    // enough they are shifted instead: 500120 comes out as 80, 500040 less.
    const std::vector<Case> cases = {
        { "good times pass", { 0, 40, 80, 120 }, { 0, 40, 80, 120 } },
        { "small steps back pass (B-frames, interleaving)", { 0, 80, 40, 120 }, { 0, 80, 40, 120 } },
        { "slow slide shows pass", { 0, 5000, 10000, 15000 }, { 0, 5000, 10000, 15000 } },
        { "one damaged time is replaced", { 0, 40, 15401610, 120, 160 }, { 0, 40, 40, 120, 160 } },
        { "damage far negative", { 1000, 1040, -956299822, 1120 }, { 1000, 1040, 1040, 1120 } },
        { "two damaged times that disagree", { 0, 40, 900000, -900000, 160 }, { 0, 40, 40, 40, 160 } },
        { "a joined stream carries on", { 0, 40, 500000, 500040, 500080, 500120 }, { 0, 40, 40, 40, 40, 80 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // A new one for each case, since it remembers earlier times between calls.
        TimestampRepair repair;
        std::vector<std::int64_t> output;
        for (auto time : testCase.input)
            output.push_back(repair.repair(time));
        EXPECT_EQ(output, testCase.expected);
    }
}
