// Installing services, the defaults, and the scripted implementations.
#include <gtest/gtest.h>

#include "MessageBox.h"
#include "ScriptedServices.h"

namespace {

// The requests are empty on purpose: with nothing installed, the services answer as if the user
// had cancelled, instead of waiting for input.
TEST(Services, DefaultsAnswerWithoutAPlatform)
{
    EXPECT_FALSE(appkit::popupMenuService().popup({}).chosen);
    EXPECT_FALSE(appkit::fileDialogService().run({}).accepted);
    EXPECT_EQ(appkit::dragService().startDrag({}), 0);
    EXPECT_TRUE(appkit::screenService().screens().empty());
    // relative paths, and so a leading "-", never reach another program
    EXPECT_FALSE(appkit::desktopService().openWithDefaultApp("-x"));
    EXPECT_FALSE(appkit::desktopService().openWithDefaultApp("relative/file"));
    const uint64_t a = appkit::clock().milliseconds();
    // Two readings may fall in the same millisecond, so equal values pass; only a step backwards
    // fails.
    EXPECT_GE(appkit::clock().milliseconds(), a);

    // The default alert prints title and text on stderr, one per line, so the capture has to start
    // before the call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(appkit::confirmBox("Title", "Sure?"));  // nobody answers: no
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nSure?\n");
}

TEST(Services, DefaultTextFieldIsTheEditModel)
{
    // Declared before the field and so destroyed after it, which keeps the pointer given to open
    // valid for as long as the field lives.
    struct Client : appkit::TextFieldClient {
        void textFieldChanged() override { ++changes; }
        void textFieldEnded(appkit::TextFieldEnd how) override { ended.push_back(how); }
        int changes = 0;
        std::vector<appkit::TextFieldEnd> ended;
    } client;
    appkit::TextFieldRequest request;
    request.text = "ab";
    auto field = appkit::textFieldService().open(request, &client);
    ASSERT_NE(field, nullptr);
    // Puts the caret behind "ab". A new edit model starts with its whole text selected, and typing
    // 'c' would then replace the text instead of extending it.
    field->setSelection(2, 2);
    EXPECT_TRUE(field->handleKey({'c', 0, 0}));
    EXPECT_EQ(field->getText(), "abc");
    EXPECT_TRUE(field->handleKey({0, VKEY_RETURN, 0}));
    // Only the typed character counts as a change; Return ends the edit without adding a second
    // one.
    EXPECT_EQ(client.changes, 1);
    EXPECT_EQ(client.ended, (std::vector<appkit::TextFieldEnd>{appkit::TextFieldEnd::Return}));
}

TEST(Services, ScriptedServicesAreInstalledForTheirLifetime)
{
    // Kept so that the last check can tell restoring the earlier service from installing some
    // other one.
    appkit::Clock* before = &appkit::clock();
    {
        appkit::ScriptedServices services;
        EXPECT_EQ(&appkit::clock(), &services.clock);
        EXPECT_EQ(&appkit::popupMenuService(), &services.popup);
        EXPECT_EQ(&appkit::textFieldService(), &services.textFields);
        EXPECT_EQ(&appkit::fileDialogService(), &services.fileDialog);
        EXPECT_EQ(&appkit::alertService(), &services.alerts);
        EXPECT_EQ(&appkit::dragService(), &services.drag);
        EXPECT_EQ(&appkit::cursorService(), &services.cursor);
        EXPECT_EQ(&appkit::screenService(), &services.screens);
        EXPECT_EQ(&appkit::desktopService(), &services.desktop);
        EXPECT_EQ(&appkit::modalPump(), &services.pump);
        {
            // Nested installs behave like a stack: when inner goes, the outer set must come back,
            // not the defaults.
            appkit::ScriptedServices inner;
            EXPECT_EQ(&appkit::clock(), &inner.clock);
        }
        EXPECT_EQ(&appkit::clock(), &services.clock);
    }
    EXPECT_EQ(&appkit::clock(), before);
}

// Three popups meet two queued answers: a choice, a cancel, then nothing. An empty queue answers
// like a cancel, and the request is recorded whatever the answer was.
TEST(Services, PopupAnswersFromItsQueueAndRecordsWhereItOpened)
{
    appkit::ScriptedServices services;
    services.popup.queueChoice({2, 1});
    services.popup.queueCancel();
    appkit::PopupMenuRequest request;
    request.x = 12;
    request.y = 34;
    request.items.resize(3);
    appkit::PopupMenuResult first = appkit::popupMenuService().popup(request);
    EXPECT_TRUE(first.chosen);
    EXPECT_EQ(first.path, (std::vector<int>{2, 1}));
    EXPECT_FALSE(appkit::popupMenuService().popup(request).chosen);
    EXPECT_FALSE(appkit::popupMenuService().popup(request).chosen);  // the queue is empty
    ASSERT_EQ(services.popup.opened.size(), 3u);
    EXPECT_EQ(services.popup.opened[0].x, 12);
    EXPECT_EQ(services.popup.opened[0].y, 34);
}

TEST(Services, AlertsAreRecordedAndMessageBoxesReachThem)
{
    appkit::ScriptedServices services;
    // One answer for two confirm boxes: the first takes true, the second finds the list used up
    // and gets false.
    services.alerts.confirmAnswers = {true};
    // With the hook cleared, message boxes go to the alert service. The hook set before is put
    // back below, since it would otherwise stay cleared for later tests.
    appkit::MessageBoxHook previous = appkit::setMessageBoxHook(nullptr);
    // The "%d" must arrive unchanged, which shows that the text is not used as a format string.
    appkit::messageBox("Quintara", "100%d done");
    EXPECT_TRUE(appkit::confirmBox("Q", "Replace?"));
    EXPECT_FALSE(appkit::confirmBox("Q", "Again?"));  // the default answer
    appkit::setMessageBoxHook(previous);
    ASSERT_EQ(services.alerts.shown.size(), 3u);
    EXPECT_EQ(services.alerts.shown[0].text, "100%d done");
    EXPECT_FALSE(services.alerts.shown[0].confirm);
    EXPECT_TRUE(services.alerts.shown[1].confirm);
}

TEST(Services, CursorCallsAreRecorded)
{
    appkit::ScriptedServices services;
    services.cursor.x = 300;
    services.cursor.y = 200;
    double x = 0, y = 0;
    appkit::cursorService().getPosition(x, y);
    EXPECT_EQ(x, 300);
    appkit::cursorService().hide();
    // The record drops the fraction rather than rounding: 10.7 is logged as 10, not 11.
    appkit::cursorService().warp(10.7, 20.2);
    appkit::cursorService().show();
    appkit::cursorService().setShape(nullptr, 8);
    EXPECT_EQ(services.cursor.calls, (std::vector<std::string>{"hide", "warp 10 20", "show", "shape 8"}));
    // The show after the hide must also reset the flag, not merely add an entry to the call list.
    EXPECT_FALSE(services.cursor.hidden);
}

TEST(Services, DesktopAndHelpAreRecorded)
{
    appkit::ScriptedServices services;
    EXPECT_TRUE(appkit::desktopService().openWithDefaultApp("/home/u/file.tun"));
    // Leaves no entry in either list checked below, so each of them holds exactly one string.
    appkit::desktopService().registerHelpBooks("/bundle");
    appkit::desktopService().openHelpAnchor("Book", "intro");
    EXPECT_EQ(services.desktop.opened, (std::vector<std::string>{"/home/u/file.tun"}));
    EXPECT_EQ(services.desktop.anchors, (std::vector<std::string>{"Book#intro"}));
}

} // namespace
