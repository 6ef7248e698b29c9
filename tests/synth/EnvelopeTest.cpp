#include "Envelope.h"

#include <gtest/gtest.h>

namespace {

// An envelope at 44.1 kHz with the plug's release of 1 s, counting its ends.
struct EnvelopeFixture : ::testing::Test {
    Envelope envelope;
    int ends = 0;

    void SetUp() override
    {
        envelope.onEnd = [this] { ++ends; };
        envelope.setStageValue(Envelope::kRelease, 1.0);
    }
    void run(int samples)
    {
        for (int i = 0; i < samples; ++i)
            envelope.nextSample();
    }
};

} // namespace

TEST_F(EnvelopeFixture, StageTimingsAt44100)
{
    envelope.enterStage(Envelope::kAttack);
    run(441);
    EXPECT_EQ(envelope.getStage(), Envelope::kAttack);
    EXPECT_GT(envelope.getLevel(), 0.5);
    EXPECT_LT(envelope.getLevel(), 1.0);
    EXPECT_EQ(envelope.nextSample(), 1.0); // sample 442: full level, decay begins
    EXPECT_EQ(envelope.getStage(), Envelope::kDecay);

    run(440);
    EXPECT_EQ(envelope.getStage(), Envelope::kDecay);
    EXPECT_EQ(envelope.nextSample(), 1.0); // sustain 1.0: no audible decay
    EXPECT_EQ(envelope.getStage(), Envelope::kSustain);
    run(10000);
    EXPECT_EQ(envelope.getLevel(), 1.0);

    envelope.enterStage(Envelope::kRelease);
    run(44100);
    EXPECT_EQ(envelope.getStage(), Envelope::kRelease);
    EXPECT_NEAR(envelope.getLevel(), Envelope::minimumLevel, Envelope::minimumLevel * 0.01);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(envelope.nextSample(), 0.0); // sample 44101 ends it
    EXPECT_EQ(envelope.getStage(), Envelope::kOff);
    EXPECT_EQ(ends, 1);
}

TEST_F(EnvelopeFixture, ChangingTheReleaseTimeRescalesWhatIsLeft)
{
    envelope.enterStage(Envelope::kAttack);
    run(2000);
    envelope.enterStage(Envelope::kRelease);
    run(22050); // half of the 1 s release
    envelope.setStageValue(Envelope::kRelease, 2.0);
    run(44100); // what is left of 2 s: half of it
    EXPECT_EQ(envelope.getStage(), Envelope::kRelease);
    EXPECT_NEAR(envelope.getLevel(), Envelope::minimumLevel, Envelope::minimumLevel * 0.01);
    run(1);
    EXPECT_EQ(ends, 1);
}
