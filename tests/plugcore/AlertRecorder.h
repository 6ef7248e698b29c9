#pragma once
// Records the message boxes the alert queue would show, in place of the platform's.
#include "Alerts.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using Shown = std::vector<std::pair<std::string, std::string>>; // (title, message)

class AlertRecorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = appkit::setMessageBoxHook(&record);
        Alerts::instance().showPending(); // whatever earlier tests left queued
        shown().clear();
        onShow() = nullptr;
    }
    void TearDown() override
    {
        onShow() = nullptr;
        appkit::setMessageBoxHook(previous);
    }

    // What the boxes showed since the fixture started (or since the last take).
    static Shown take() { return std::exchange(shown(), {}); }

    // Runs while a box is "open", after it was recorded.
    static std::function<void()>& onShow()
    {
        static std::function<void()> action;
        return action;
    }

private:
    static Shown& shown()
    {
        static Shown boxes;
        return boxes;
    }
    static void record(const char* title, const char* message)
    {
        shown().emplace_back(title, message);
        if (onShow())
            onShow()();
    }

    appkit::MessageBoxHook previous = nullptr;
};
