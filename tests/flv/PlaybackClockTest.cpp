#include <gtest/gtest.h>

#include <velmora/flv/PlaybackClock.h>

using velmora::flv::PlaybackClock;

TEST(PlaybackClockTest, FollowsTheSoundForwardButNeverRunsBackwards)
{
    PlaybackClock clock;
    clock.set(5.0);
    EXPECT_EQ(clock.now(), 5.0);
    clock.followAudio(7.0); // far ahead: taken at once
    EXPECT_EQ(clock.now(), 7.0);
    clock.followAudio(6.5); // behind: the clock waits rather than going back
    EXPECT_EQ(clock.now(), 7.0);
    clock.followAudio(7.5);
    EXPECT_EQ(clock.now(), 7.5);
    clock.set(1.0); // a seek may go anywhere
    EXPECT_EQ(clock.now(), 1.0);
    clock.setRunning(true);
    double before = clock.now();
    for (int i = 0; i < 1000; ++i) {
        double now = clock.now();
        ASSERT_GE(now, before);
        before = now;
    }
}
