// State: the plug-in's bank chunk through the host's streams.
#include "WrapFixture.h"

#include <cstring>

namespace {

using vst3host::MemoryStream;

// SetUp gives each test one instance, and a test that calls make() again goes on with a new one,
// so state bytes have to be held outside the plug-in.
class WrapState : public WrapTest {
protected:
    void SetUp() override { make(); }

    // Returns its own copy of the bytes, which outlives both the local stream and a later make().
    // The check is an EXPECT because ASSERT macros only work in functions returning void.
    std::vector<uint8_t> saved()
    {
        MemoryStream stream;
        EXPECT_EQ(wrap->getState(&stream), kResultOk);
        return stream.bytes();
    }

    static void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        // Shifts by 24, 16, 8 and 0, so the value 8 becomes 0, 0, 0, 8. The vector must already
        // hold four bytes from the given position; nothing grows it.
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
};

TEST_F(WrapState, SavedStateRestoresIntoAFreshInstance)
{
    plug->setParameter(2, 0.75f);
    plug->setParameter(1, 2.0f / 3.0f);
    std::vector<uint8_t> state = saved();
    ASSERT_FALSE(state.empty());

    make();
    // Without this guard a setState that did nothing could still pass, if 0.75 happened to be the
    // new instance's own value.
    ASSERT_NE(plug->getParameter(2), 0.75f);
    MemoryStream stream(state);
    ASSERT_EQ(wrap->setState(&stream), kResultOk);
    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.75f);
    EXPECT_FLOAT_EQ(plug->getParameter(1), 2.0f / 3.0f);
    // Saving again must give identical bytes, which also covers state that the two parameter
    // checks don't look at.
    EXPECT_EQ(saved(), state);
}

TEST_F(WrapState, ReadsFromTheStreamsPositionToItsEnd)
{
    plug->setParameter(2, 0.4f);
    std::vector<uint8_t> state = saved();
    make();
    // A host stream that holds something else before the state, already read past.
    std::vector<uint8_t> bytes = {'h', 'o', 's', 't', '!'};
    bytes.insert(bytes.end(), state.begin(), state.end());
    MemoryStream stream(bytes);
    int64 position = 0;
    // Position 5 is the first byte after "host!", where the saved state begins.
    ASSERT_EQ(stream.seek(5, IBStream::kIBSeekSet, &position), kResultOk);
    ASSERT_EQ(wrap->setState(&stream), kResultOk);
    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.4f);
}

TEST_F(WrapState, HeadersInFrontOfTheChunkAreStripped)
{
    plug->setParameter(2, 0.3f);
    std::vector<uint8_t> chunk = saved();
    make();

    // "VstW" (length 8, version 1), then a bank header whose size is the chunk's.
    std::vector<uint8_t> bytes(16 + 160, 0);
    // The tag and length take 8 bytes, and the length of 8 covers the rest of this header, so the
    // next one starts at byte 16.
    std::memcpy(bytes.data(), "VstW", 4);
    putBigEndian(bytes, 4, 8);
    putBigEndian(bytes, 8, 1);
    std::memcpy(bytes.data() + 16, "CcnK", 4);
    std::memcpy(bytes.data() + 16 + 8, "FBCh", 4);
    // The size fills bytes 172 to 175, the last four of the 176 header bytes, so the chunk follows
    // it directly.
    putBigEndian(bytes, 16 + 156, static_cast<uint32_t>(chunk.size()));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    MemoryStream wrapped(bytes);
    ASSERT_EQ(wrap->setState(&wrapped), kResultOk);
    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.3f);

    // A "VstW" length that points past the end refuses the state.
    putBigEndian(bytes, 4, static_cast<uint32_t>(bytes.size()));
    MemoryStream broken(bytes);
    EXPECT_EQ(wrap->setState(&broken), kResultFalse);
}

TEST_F(WrapState, NothingReadableIsAFailure)
{
    MemoryStream empty;
    EXPECT_EQ(wrap->setState(&empty), kResultFalse);
    MemoryStream garbage(std::vector<uint8_t>{'n', 'o', 't', ' ', 'j', 's', 'o', 'n', 0});
    EXPECT_EQ(wrap->setState(&garbage), kResultFalse);
    MemoryStream brokenZip(std::vector<uint8_t>{'Z', 'I', 'P', ' ', 1, 2, 3, 4});
    EXPECT_EQ(wrap->setState(&brokenZip), kResultFalse);
    // A missing stream is reported as an invalid argument, unlike a stream whose content can't be
    // used.
    EXPECT_EQ(wrap->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(wrap->getState(nullptr), kInvalidArgument);

    // A stream already at its end.
    MemoryStream atEnd(saved());
    int64 position = 0;
    atEnd.seek(0, IBStream::kIBSeekEnd, &position);
    EXPECT_EQ(wrap->setState(&atEnd), kResultFalse);
}

TEST_F(WrapState, RestoredWhileProcessing)
{
    // Hosts restore state while the instance is active and processing.
    setup();
    plug->setParameter(2, 0.9f);
    std::vector<uint8_t> state = saved();
    // Moves the value away from the saved 0.9, so that only the restore can bring it back.
    plug->setParameter(2, 0.1f);
    ASSERT_EQ(run(64), kResultOk);
    MemoryStream stream(state);
    ASSERT_EQ(wrap->setState(&stream), kResultOk);
    ASSERT_EQ(run(64), kResultOk);
    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.9f);
    // One render for each run call: the restore between them neither renders nor swallows a block.
    EXPECT_EQ(plug->renders.size(), 2u);
}

} // namespace
