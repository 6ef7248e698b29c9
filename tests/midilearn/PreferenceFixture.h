/*
 * Each case gets its own store: SetUp() installs it and keeps the one it displaced, and TearDown()
 * puts that one back while the fixture's store still exists. Derived tests seed and inspect raw
 * text through setStored() and stored(), under one application id.
 */
#pragma once
// A memory preference store installed for the process while a case runs, and the bundle
// resources of the source tree.
#include "Bundle.h"
#include "PreferenceStore.h"
#include "ZebGlobalPreferences.h"

#include <gtest/gtest.h>

#include <string>

class PreferenceFixture : public ::testing::Test {
protected:
    static constexpr const char* kApp = ZebGlobalPreferences::kApplicationId;

    void SetUp() override
    {
        previous = cf::installPreferenceStore(&store);
        cf::setResourcesFolderOverride(QUINTARA_RESOURCES_DIR);
    }
    void TearDown() override
    {
        cf::setResourcesFolderOverride({});
        cf::installPreferenceStore(previous);
    }

    std::string stored(const char* key)
    {
        // Stays in place when there is no value under the key, so a test can tell that from empty
        // text.
        std::string text = "<absent>";
        store.copyValue(kApp, key, text);
        return text;
    }
    void setStored(const char* key, const std::string& text) { store.setValue(kApp, key, text); }

    static std::string schemaResource()
    {
        std::string schema;
        EXPECT_TRUE(cf::readResource("defaults", "json", schema));
        return schema;
    }

    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previous = nullptr;
};
