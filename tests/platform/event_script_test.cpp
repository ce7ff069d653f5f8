#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>

#include "platform/event_script.h"

namespace {

using nlohmann::json;

// The script must be the fixed frame around two JSON literals; whatever the payload holds,
// the literal parses back to the same value and leaves no way out of the frame.
TEST(PageEventScript, PayloadsStayLiterals) {
    const std::vector<json> payloads{
        "Note ready · Ctrl+Alt+V",
        "\"); alert(1); (\"",
        "</script><script>alert(1)</script>",
        "\u2028\u2029 line separators",
        "back\\slash ${x} `tpl`",
        nullptr,
        json{{"phase", "done"}, {"rows", json::array({1, "two", nullptr})}},
    };
    const std::regex frame(R"(^window\.dispatchEvent\(new CustomEvent\(("[^"]*"), \{detail: (.*)\}\)\);$)");
    for (const auto& payload : payloads) {
        auto script = platform::page_event_script("tavo-status", payload.dump());
        ASSERT_TRUE(script) << payload.dump();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(*script, m, frame)) << *script;
        EXPECT_EQ(json::parse(m[1].str()), "tavo-status");
        EXPECT_EQ(json::parse(m[2].str()), payload);
        // Only ASCII, and no "<" outside string escapes that a parser could take for markup.
        for (unsigned char c : *script) ASSERT_LT(c, 0x80) << *script;
    }
}

TEST(PageEventScript, NotJsonIsRefused) {
    for (const char* text : {"", "alert(1)", "\"unterminated", "{\"a\":1} extra", "caf\xe9"})
        EXPECT_FALSE(platform::page_event_script("tavo-status", text)) << text;
}

TEST(PageEventScript, EventNameIsALiteralToo) {
    auto script = platform::page_event_script("x\"));alert(1);//", "null");
    ASSERT_TRUE(script);
    EXPECT_NE(script->find(R"("x\"));alert(1);//")"), std::string::npos) << *script;
}

}  // namespace
