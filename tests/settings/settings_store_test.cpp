/*
 * Checks the settings store: its design defaults, the limiting of written values, lookup by an
 * unknown name, change listeners (including one removed while a notification runs), and that the
 * typed keys and the definition table describe the same settings with the same kinds.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/core_error.h"
#include "settings/settings.h"
#include "settings/settings_by_name.h"

using namespace vellisk;

TEST(SettingsStore, HoldsDesignDefaultsAndLimitsValues) {
    Settings s;
    EXPECT_EQ(s.Number(setting::WorkSpeed), 500);
    EXPECT_TRUE(s.Flag(setting::AllowForDiameter));
    EXPECT_EQ(s.Choice(setting::GlobalOrder), 1);
    // A write above the setting's range is stored as the bound, so 5000 reads back as 1000.
    s.SetNumber(setting::WorkSpeed, 5000);
    EXPECT_EQ(s.Number(setting::WorkSpeed), 1000);
    // An unknown name throws CoreError instead of yielding a default.
    EXPECT_THROW(SettingsByName::Number(s, "NoSuchSetting"), CoreError);
    std::string changed;
    s.OnChange([&](const std::string& n) { changed = n; });
    s.SetFlag(setting::CutNegative, true);
    // The listener is given the setting's stored name, not the key's identifier.
    EXPECT_EQ(changed, "negatyw");
}

TEST(SettingsStore, AListenerRemovedDuringANotificationIsNotCalled) {
    Settings s;
    std::vector<std::string> calls;
    int second = 0;
    // `second` is captured by reference, so the first listener sees the id assigned to it
    // afterwards.
    const int first = s.AddListener([&](const std::string&) {
        calls.push_back("first");
        s.RemoveListener(second);  // as when a change closes the window that owns the second
    });
    second = s.AddListener([&](const std::string&) { calls.push_back("second"); });
    s.SetFlag(setting::CutNegative, true);
    // The second listener was registered but removed before its turn, so only the first ran.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    s.RemoveListener(first);
    // With both listeners gone, this change must call nothing and the count stays at one.
    s.SetFlag(setting::CutNegative, false);
    EXPECT_EQ(calls.size(), 1u);
}

// Every typed key names a setting of its own kind, and every setting has a key.
TEST(SettingsStore, TheTypedKeysAndTheDefinitionTableAgree) {
    std::set<std::string> keyed;
    for (const auto& key : setting::kAll) {
        SCOPED_TRACE(key.file);
        // insert reports false for a name already seen, which flags two keys sharing one setting.
        EXPECT_TRUE(keyed.insert(key.file).second) << "two keys for one setting";
        const SettingDefinition* def = Settings::FindDefinition(key.file);
        // ASSERT ends the test here so a missing definition is never dereferenced below.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->kind, key.kind);
    }
    // The reverse check: a definition without a typed key fails here.
    for (const auto& def : Settings::Definitions()) EXPECT_TRUE(keyed.contains(def.name)) << def.name;
    // A typed write is the write of that name.
    Settings s;
    s.SetNumber(setting::ToolDiameter, 6);
    s.SetFlag(setting::Polishing, true);
    s.SetChoice(setting::ProjectType, 1);
    EXPECT_EQ(s.Number(setting::ToolDiameter), 6);
    EXPECT_TRUE(s.Flag(setting::Polishing));
    EXPECT_EQ(s.Choice(setting::ProjectType), 1);
}
