#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/startup_notification.h"

TEST(StartupId, TimeStampAfterTheMarker) {
    struct Case {
        const char* name;
        std::string id;
        std::optional<std::uint32_t> time;
    };
    const Case cases[] = {
        {"launcher form", "xfce4-panel/|usr|bin|tavo-desktop/1234-0-host_TIME98765", 98765u},
        {"digits end at the first other character", "a_TIME42-b", 42u},
        {"the first marker counts", "x_TIME7_TIME9", 7u},
        {"largest time stamp", "_TIME4294967295", 4294967295u},
        {"one past 32 bits", "_TIME4294967296", std::nullopt},
        {"very long number", "_TIME" + std::string(40, '9'), std::nullopt},
        {"no digits", "abc_TIME", std::nullopt},
        {"no marker", "abc-12345", std::nullopt},
        {"lower-case marker is not one", "abc_time123", std::nullopt},
        {"empty id", "", std::nullopt},
        {"bytes that are no text", std::string("\xff\xfe_TIME5\x80", 9), 5u},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::startup_id_time(c.id), c.time) << c.name;
}

TEST(StartupId, RemoveMessageEscapesWhatWouldSplitTheValue) {
    EXPECT_EQ(platform::startup_remove_message("launch_TIME5"), "remove: ID=launch_TIME5");
    EXPECT_EQ(platform::startup_remove_message(R"(a b"c\d)"), R"(remove: ID=a\ b\"c\\d)");
}
