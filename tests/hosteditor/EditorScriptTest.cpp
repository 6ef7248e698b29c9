// The editor command's script: what is accepted, what is refused, and the file URIs of drops.
#include "EditorScript.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace vst3host;
using Kind = EditorStep::Kind;

// Which members of a step are filled depends on its kind: numbers holds the arguments in script
// order, text a path or typed words, keys a chord.
TEST(EditorScript, ParsesEveryStepOfAScript)
{
    std::vector<EditorStep> steps;
    std::string error;
    // Steps are split at semicolons with or without blanks around them. The blank before the
    // semicolon after é must not end up in the typed text, while those inside "440 Hz é" stay.
    ASSERT_TRUE(parseEditorScript("wait 200; click 120 40 right;key ctrl+shift+a ; type 440 Hz é ;"
                                  "drop /tmp/a b/ 7 c.scl 200 -10; shot out.png; resize 960 740; reopen 3;"
                                  "drag 1 2 3 4; wheel 5 6 -2; set 3 0.25; scale 1.5; key ctrl++; params;"
                                  "menu; menu 500",
                                  steps, error))
        << error;
    // A wrong count ends the test here, since the lines below index up to steps[15] without a
    // check.
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_EQ(steps[0].kind, Kind::Wait);
    EXPECT_EQ(steps[0].numbers, std::vector<double>{200});
    EXPECT_EQ(steps[1].kind, Kind::Click);
    EXPECT_EQ(steps[1].numbers, (std::vector<double>{120, 40}));
    // Buttons carry their X numbers: right is 3, and the drag further down, which names no button,
    // gets 1 for the left one.
    EXPECT_EQ(steps[1].button, 3u);
    // A chord becomes keysyms in the order written, the modifiers as their left-hand keys and the
    // key itself last.
    EXPECT_EQ(steps[2].keys, (std::vector<unsigned long>{XK_Control_L, XK_Shift_L, XK_a}));
    EXPECT_EQ(steps[3].text, "440 Hz é");
    EXPECT_EQ(steps[4].kind, Kind::Drop);
    EXPECT_EQ(steps[4].text, "/tmp/a b/ 7 c.scl"); // spaces and numbers inside a path stay in it
    // The last two words are the coordinates and the rest is the path, so the 7 in the middle is
    // not taken for one. A drop may have a negative position, here y = -10.
    EXPECT_EQ(steps[4].numbers, (std::vector<double>{200, -10}));
    EXPECT_EQ(steps[5].text, "out.png");
    EXPECT_EQ(steps[6].numbers, (std::vector<double>{960, 740}));
    EXPECT_EQ(steps[7].numbers, std::vector<double>{3});
    EXPECT_EQ(steps[8].numbers, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(steps[8].button, 1u);
    EXPECT_EQ(steps[9].numbers, (std::vector<double>{5, 6, -2}));
    EXPECT_EQ(steps[10].numbers, (std::vector<double>{3, 0.25}));
    EXPECT_EQ(steps[11].numbers, std::vector<double>{1.5});
    // The chord ctrl++ is cut at its first plus; the second one is the key, XK_plus.
    EXPECT_EQ(steps[12].keys, (std::vector<unsigned long>{XK_Control_L, XK_plus}));
    EXPECT_EQ(steps[13].kind, Kind::Params);
    EXPECT_EQ(steps[14].kind, Kind::Menu);
    EXPECT_EQ(steps[14].numbers, std::vector<double>{2000}); // the default wait
    EXPECT_EQ(steps[15].numbers, std::vector<double>{500});
}

// A refusal is a false result together with a message that has "bad step" in it; what steps holds
// afterwards is not checked.
TEST(EditorScript, RefusesMalformedSteps)
{
    // Besides wrong words and counts, the rows pin down ranges: 0 is too small for resize, reopen,
    // frames and menu, 20000 too large for resize, 9 for scale and 2 for a normalized value.
    const char* const bad[] = {
        "jump 1",          // unknown
        "wait",            // missing time
        "wait -1",         // negative
        "wait 1.5",        // milliseconds are whole
        "click 1",         // missing y
        "click 1 2 fourth",
        "move 1 2 3",
        "key ctrl+",       // modifier without key
        "key hyper+a",     // unknown modifier
        "key NoSuchKeyName",
        "key a b",
        "wheel 1 2 0",     // no notches
        "type",            // nothing to type
        "type \xC3",       // truncated UTF-8
        "type \xC0\x80",   // overlong NUL
        "type \xED\xA0\x80", // surrogate
        "drop 1 2",        // no path
        "drop /a.scl 1",   // one coordinate
        "shot",
        "resize 0 10",
        "resize 10 20000",
        "scale 9",
        "reopen 0",
        "set 0 2",         // normalized values are 0..1
        "set -1 0.5",
        "frames 0",
        "params 1",
        "menu 0",
        "menu soon",
        "menu 1 2",
        "midi",            // no bytes
        "midi 90 3C",      // a note-on cut short
        "midi 3C 40",      // data without a status
        "midi F0 7E 00",   // SysEx without its F7
        "midi F8",         // system real-time
        "midi 90 3C 80",   // a status byte where data belongs
        "midi 9 3C 40 100", // more than two hex digits
        "midi B0 07 zz",
        "sysex",
        "save",
        "load",
        "wait 10; click",  // a bad step after a good one
    };
    for (const char* script : bad) {
        // Fresh for each script, so that a message from the row before cannot pass for this one's.
        std::vector<EditorStep> steps;
        std::string error;
        EXPECT_FALSE(parseEditorScript(script, steps, error)) << script;
        EXPECT_NE(error.find("bad step"), std::string::npos) << script << ": " << error;
    }
}

TEST(EditorScript, MidiStepsHoldWholeMessagesAndStateStepsAPath)
{
    std::vector<EditorStep> steps;
    std::string error;
    // Hex bytes may be in either case and may have one digit, so "c0 5" gives 0xC0, 0x05.
    ASSERT_TRUE(parseEditorScript("midi B0 07 40 c0 5 f0 7e 00 08 01 F7 e0 00 40; sysex /tmp/a b.syx; save s.bin; "
                                  "load /tmp/s t.bin",
                                  steps, error))
        << error;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, Kind::Midi);
    // The step keeps one flat run of 14 bytes; the borders between messages come from
    // splitMidiMessages.
    const std::vector<unsigned char> bytes = {0xB0, 0x07, 0x40, 0xC0, 0x05, 0xF0, 0x7E, 0x00, 0x08,
                                              0x01, 0xF7, 0xE0, 0x00, 0x40};
    EXPECT_EQ(steps[0].bytes, bytes);
    std::vector<std::vector<unsigned char>> messages;
    ASSERT_TRUE(splitMidiMessages(steps[0].bytes, messages, error)) << error;
    // The status byte decides the length: B0 and E0 take two data bytes, C0 takes one, and F0 runs
    // on to its F7, giving 3 + 2 + 6 + 3 = 14 bytes.
    const std::vector<std::vector<unsigned char>> expected = {
        {0xB0, 0x07, 0x40}, {0xC0, 0x05}, {0xF0, 0x7E, 0x00, 0x08, 0x01, 0xF7}, {0xE0, 0x00, 0x40}};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(steps[1].kind, Kind::Sysex);
    EXPECT_EQ(steps[1].text, "/tmp/a b.syx");
    EXPECT_EQ(steps[2].kind, Kind::Save);
    EXPECT_EQ(steps[2].text, "s.bin");
    EXPECT_EQ(steps[3].kind, Kind::Load);
    EXPECT_EQ(steps[3].text, "/tmp/s t.bin");
}

TEST(EditorScript, DragsCarrySeveralFilesAndTexts)
{
    std::vector<EditorStep> steps;
    std::string error;
    ASSERT_TRUE(parseEditorScript("drop /tmp/a b.scl | c.kbm 10 20; dragenter text:hello there 5 6; dragleave", steps,
                                  error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    // dropItems cuts the text at the bar and trims the blanks beside it, but keeps the one inside
    // "a b.scl".
    EXPECT_EQ(dropItems(steps[0].text), (std::vector<std::string>{"/tmp/a b.scl", "c.kbm"}));
    EXPECT_EQ(steps[0].numbers, (std::vector<double>{10, 20}));
    EXPECT_EQ(steps[1].kind, Kind::DragEnter);
    // The text: prefix stays on the item, so a text can still be told from a path.
    EXPECT_EQ(dropItems(steps[1].text), std::vector<std::string>{"text:hello there"});
    EXPECT_EQ(steps[2].kind, Kind::DragLeave);
    // Refused are an empty item after or before a bar, a drag with nothing to carry, and an
    // argument to a step that takes none.
    for (const char* bad : {"drop a.scl|| 1 2", "drop |a.scl 1 2", "dragenter 1 2", "dragleave now"})
        EXPECT_FALSE(parseEditorScript(bad, steps, error)) << bad;
}

TEST(EditorScript, FileUrisEscapeWhatIsNotPlain)
{
    // Escaping goes byte by byte over the UTF-8: ü is C3 BC and becomes %C3%BC. The percent sign
    // itself turns into %25, or a reader would take it for the start of an escape. Slashes stay,
    // as they separate the folders.
    EXPECT_EQ(fileUri("/tmp/a b/t\xC3\xBCn%#?.scl"), "file:///tmp/a%20b/t%C3%BCn%25%23%3F.scl");
    EXPECT_EQ(fileUri("/plain/A-z_0.9~"), "file:///plain/A-z_0.9~");
}
