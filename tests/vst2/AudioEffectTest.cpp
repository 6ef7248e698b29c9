/*
 * Checks the AudioEffectX layer from both sides of the VST2 boundary. The AudioEffect tests act as
 * a host: they call the effect through its AEffect record or its dispatcher and read what the
 * TestEffect and TestEditor stubs noted down. The AudioEffectHost tests go the other way and call
 * the effect's own helpers, then look at what reached a RecordingHost. A null callback stands for
 * having no host at all, which the effect has to survive with neutral answers.
 */
#include "AudioEffectX.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Editor stub that notes what the dispatcher delivers. It leaves opening and closing to the base
// class, so isOpen() in the tests reports the base's own bookkeeping.
class TestEditor : public AEffEditor {
public:
    using AEffEditor::AEffEditor;
    bool getRect(ERect** r) override
    {
        *r = &rect;
        // The dispatcher is expected to pass this on as 1, against 0 when there is no editor.
        return true;
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& key) override
    {
        lastKey = key;
        return true;
    }
    ERect rect{0, 0, 370, 480};
    int idles = 0;
    VstKeyCode lastKey{};
};

// Effect stub whose overrides either store their arguments or return a value computed from them,
// so a swapped or lost argument changes a number that a test compares.
class TestEffect : public AudioEffectX {
public:
    explicit TestEffect(audioMasterCallback host) : AudioEffectX(host, 3, 2) {}
    void processReplacing(float**, float**, VstInt32 frames) override { renderedFrames += frames; }
    void setParameter(VstInt32 index, float value) override { lastSet = {index, value}; }
    // No range check: index 2 gives 0.5 although the effect has only two parameters.
    float getParameter(VstInt32 index) override { return 0.25f * static_cast<float>(index); }
    // suspend and resume append to one string, so a test sees their order as well as that they
    // ran.
    void suspend() override { log += "suspend "; }
    void resume() override { log += "resume "; }
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        *data = chunk;
        // Different answers for the two cases, so the caller can tell which value of isPreset
        // arrived.
        return isPreset ? 1 : 2;
    }
    // strcmp must not get a null pointer, so the dispatcher has to stop a null text before it
    // comes here.
    VstInt32 canDo(const char* text) override { return std::strcmp(text, "bypass") == 0 ? 1 : -1; }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void*, float opt) override
    {
        return index + value + static_cast<VstIntPtr>(opt);
    }

    VstInt32 renderedFrames = 0;
    // Index -1 marks that no parameter has been set yet.
    std::pair<VstInt32, float> lastSet{-1, 0.0f};
    std::string log;
    char chunk[4] = {1, 2, 3, 4};
};

} // namespace

// Calls go through the function pointers in the record, as a host makes them, and must end up in
// the TestEffect overrides.
TEST(AudioEffect, RecordCarriesCountsFlagsAndEntryPoints)
{
    TestEffect effect(nullptr);
    effect.isSynth(true);
    effect.canMono(true);
    effect.canDoubleReplacing(true);
    // Set and then cleared again: the flags are compared for equality below, so a bit that stayed
    // behind would fail the test.
    effect.canDoubleReplacing(false);
    // The first character lands in the highest byte: Z, Q, N, T are 5A, 51, 4E, 54, which gives
    // the 0x5A514E54 expected below.
    effect.setUniqueID(fourCharCode("ZQNT"));
    AEffect* record = effect.getAeffect();

    EXPECT_EQ(record->magic, kEffectMagic);
    EXPECT_EQ(record->object, &effect);
    EXPECT_EQ(record->numPrograms, 3);
    EXPECT_EQ(record->numParams, 2);
    EXPECT_EQ(record->uniqueID, 0x5A514E54);
    EXPECT_EQ(record->flags, effFlagsIsSynth | effFlagsCanMono);

    record->setParameter(record, 1, 0.5f);
    EXPECT_EQ(effect.lastSet, std::make_pair(1, 0.5f));
    EXPECT_EQ(record->getParameter(record, 2), 0.5f);
    record->processReplacing(record, nullptr, nullptr, 64);
    EXPECT_EQ(effect.renderedFrames, 64);
    EXPECT_EQ(record->dispatcher(record, effCanDo, 0, 0, const_cast<char*>("bypass"), 0.0f), 1);
}

// Each opcode carries its argument in a different slot (index, value, ptr or opt), and these calls
// pin down which slot feeds which virtual.
TEST(AudioEffect, DispatcherReachesTheVirtualOperations)
{
    TestEffect effect(nullptr);

    // With three programs the valid numbers are 0 to 2, so 3 is the first one that must be refused
    // and leave program 2 selected.
    effect.dispatcher(effSetProgram, 0, 2, nullptr, 0.0f);
    EXPECT_EQ(effect.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 2);
    effect.dispatcher(effSetProgram, 0, 3, nullptr, 0.0f); // out of range
    EXPECT_EQ(effect.getProgram(), 2);

    // The sample rate travels in the float argument, the block size in the integer value.
    effect.dispatcher(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);
    effect.dispatcher(effSetBlockSize, 0, 512, nullptr, 0.0f);
    EXPECT_EQ(effect.getBlockSize(), 512);

    // Value 0 means suspend and 1 means resume.
    effect.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);
    EXPECT_EQ(effect.log, "suspend resume ");

    // The opcode takes the address of a pointer. The effect hands out its own memory, so the
    // pointer must equal effect.chunk itself; index 1 asks for the preset and index 0 for the
    // bank.
    void* data = nullptr;
    EXPECT_EQ(effect.dispatcher(effGetChunk, 1, 0, &data, 0.0f), 1);
    EXPECT_EQ(data, effect.chunk);
    EXPECT_EQ(effect.dispatcher(effGetChunk, 0, 0, &data, 0.0f), 2);
    // The stub adds its arguments, so 10 + 20 + 3 = 33 shows that all three came through.
    EXPECT_EQ(effect.dispatcher(effVendorSpecific, 10, 20, nullptr, 3.0f), 33);
    EXPECT_EQ(effect.dispatcher(effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(effect.dispatcher(9999, 0, 0, nullptr, 0.0f), 0);
}

// The zero also shows that the overrides were not reached: TestEffect::getChunk would have
// answered 2 and written through the null pointer, and canDo would have compared a null string.
TEST(AudioEffect, TextAndPointerOpcodesIgnoreANullPointer)
{
    TestEffect effect(nullptr);
    for (VstInt32 opcode : {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                            effGetParamName, effGetChunk, effSetChunk, effProcessEvents, effGetProgramNameIndexed,
                            effGetInputProperties, effGetOutputProperties, effGetEffectName, effGetVendorString,
                            effGetProductString, effCanDo})
        EXPECT_EQ(effect.dispatcher(opcode, 0, 0, nullptr, 0.0f), 0) << "opcode " << opcode;
}

TEST(AudioEffect, EditorOpcodesReachTheEditorWhenThereIsOne)
{
    TestEffect effect(nullptr);
    ERect* rect = nullptr;
    // Without an editor these opcodes must answer 0.
    EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 0);
    EXPECT_EQ(effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f), 0);

    auto* editor = new TestEditor(&effect);
    effect.setEditor(editor); // owned by the effect from here on
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);

    EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect, &editor->rect);
    // The test needs only some non-null parent pointer, so the address of a local will do.
    int parent = 0;
    EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 1);
    EXPECT_TRUE(editor->isOpen());
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor->idles, 1);
    // The character goes in as index, the virtual key as value and the modifiers as the float,
    // which must turn back into the same integer.
    EXPECT_EQ(effect.dispatcher(effEditKeyDown, 'a', VKEY_TAB, nullptr, MODIFIER_SHIFT), 1);
    EXPECT_EQ(editor->lastKey.character, 'a');
    EXPECT_EQ(editor->lastKey.virt, VKEY_TAB);
    EXPECT_EQ(editor->lastKey.modifier, MODIFIER_SHIFT);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(editor->isOpen());
}

// Runs one helper per row and compares the single host call it makes, field by field, with the
// expected one.
TEST(AudioEffectHost, QueriesSendTheirOpcodes)
{
    // Declared before the effect, so that the callback already has a live host during the effect's
    // constructor and still has one during its destructor.
    RecordingHost host;
    TestEffect effect(RecordingHost::callback);
    VstEvents events{};

    struct Case {
        const char* what;
        std::function<void()> call;
        HostCall expected;
    };
    // The slots are the point of this table: a filter for the time info goes in value, a window's
    // width in index and its height in value, and wantEvents() sends 1 when called without an
    // argument.
    const Case cases[] = {
        {"automate", [&] { effect.setParameterAutomated(1, 0.75f); }, {audioMasterAutomate, 1, 0, nullptr, 0.75f}},
        {"begin edit", [&] { effect.beginEdit(2); }, {audioMasterBeginEdit, 2, 0, nullptr, 0.0f}},
        {"end edit", [&] { effect.endEdit(2); }, {audioMasterEndEdit, 2, 0, nullptr, 0.0f}},
        {"want events", [&] { effect.wantEvents(); }, {audioMasterWantMidi, 0, 1, nullptr, 0.0f}},
        {"time", [&] { effect.getTimeInfo(kVstTempoValid); }, {audioMasterGetTime, 0, kVstTempoValid, nullptr, 0.0f}},
        {"events", [&] { effect.sendVstEventsToHost(&events); }, {audioMasterProcessEvents, 0, 0, &events, 0.0f}},
        {"io changed", [&] { effect.ioChanged(); }, {audioMasterIOChanged, 0, 0, nullptr, 0.0f}},
        {"update display", [&] { effect.updateDisplay(); }, {audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f}},
        {"idle", [&] { effect.masterIdle(); }, {audioMasterIdle, 0, 0, nullptr, 0.0f}},
        {"size window", [&] { effect.sizeWindow(480, 370); }, {audioMasterSizeWindow, 480, 370, nullptr, 0.0f}},
        {"process level", [&] { effect.getCurrentProcessLevel(); },
         {audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f}},
        {"vendor specific", [&] { effect.hostVendorSpecific(fourCharCode("prch"), 3, nullptr, 0.0f); },
         {audioMasterVendorSpecific, fourCharCode("prch"), 3, nullptr, 0.0f}},
    };
    for (const Case& c : cases) {
        // Drops calls from the effect's constructor and from the previous row, so that the count
        // below belongs to this row alone.
        host.clear();
        c.call();
        // An assertion rather than an expectation, because calls[0] does not exist when nothing
        // was recorded.
        ASSERT_EQ(host.calls.size(), 1u) << c.what;
        const HostCall& got = host.calls[0];
        EXPECT_EQ(got.opcode, c.expected.opcode) << c.what;
        EXPECT_EQ(got.index, c.expected.index) << c.what;
        EXPECT_EQ(got.value, c.expected.value) << c.what;
        EXPECT_EQ(got.ptr, c.expected.ptr) << c.what;
        EXPECT_EQ(got.opt, c.expected.opt) << c.what;
    }
    EXPECT_EQ(effect.lastSet, std::make_pair(1, 0.75f)); // automate also set the value
}

TEST(AudioEffectHost, AnswersComeFromTheHost)
{
    RecordingHost host;
    TestEffect effect(RecordingHost::callback);
    // Differs from the fake's default of realtime, so the answer cannot be right by accident.
    host.processLevel = kVstProcessLevelOffline;
    host.timeInfo.tempo = 140.0;
    host.product = "Ableton Live";

    EXPECT_EQ(effect.getCurrentProcessLevel(), kVstProcessLevelOffline);
    ASSERT_NE(effect.getTimeInfo(0), nullptr);
    EXPECT_EQ(effect.getTimeInfo(0)->tempo, 140.0);

    // Hosts fill the text but answer 0: the text is what counts.
    char text[kVstMaxHostStrLen];
    EXPECT_TRUE(effect.getHostProductString(text));
    EXPECT_STREQ(text, "Ableton Live");
    // The buffer still holds the product name from the call before, so an empty text shows that it
    // was overwritten.
    EXPECT_FALSE(effect.getHostVendorString(text));
    EXPECT_STREQ(text, "");

    // The fake copies at most kVstMaxHostStrLen - 1 characters and adds no terminator when the
    // text is longer, so the helper has to make sure that the string ends inside the buffer.
    host.product = std::string(300, 'x'); // longer than any buffer
    EXPECT_TRUE(effect.getHostProductString(text));
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(kVstMaxHostStrLen - 1));
}

TEST(AudioEffectHost, WithoutAHostEveryQueryIsNeutral)
{
    TestEffect effect(nullptr);
    char text[kVstMaxHostStrLen];
    VstEvents events{};
    // The value must reach setParameter even when there is nobody to tell about it.
    effect.setParameterAutomated(0, 0.5f);
    EXPECT_EQ(effect.lastSet, std::make_pair(0, 0.5f));
    EXPECT_FALSE(effect.beginEdit(0));
    EXPECT_EQ(effect.getTimeInfo(0), nullptr);
    EXPECT_FALSE(effect.sendVstEventsToHost(&events));
    EXPECT_EQ(effect.getCurrentProcessLevel(), kVstProcessLevelUnknown);
    // The buffer was not initialised, so the empty string checked next has to come from this call.
    EXPECT_FALSE(effect.getHostProductString(text));
    EXPECT_STREQ(text, "");
}
