// The service-address rule over the table the pages' tests read too, and the status page's
// address.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "shell/status_page.h"
#include "shell/web_app.h"

namespace {

nlohmann::json address_rows() {
    std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "service_addresses.json");
    return nlohmann::json::parse(file).at("rows");
}

TEST(ServiceAddressTable, TheNativeRuleAgreesWithTheSharedTable) {
    auto rows = address_rows();
    ASSERT_GT(rows.size(), 20u);
    for (const auto& row : rows) {
        const auto text = row.at("url").get<std::string>();
        SCOPED_TRACE(text);
        auto address = tavo::parse_web_address(text);
        EXPECT_EQ(address && tavo::is_service_url(*address), row.at("service").get<bool>());
    }
}

TEST(StatusPageUrl, FormEncodedQueryInItsOrder) {
    struct Row {
        tavo::Environment environment;
        const char* target;
        std::optional<std::string_view> reason;
        const char* url;
    };
    const Row rows[] = {
        {tavo::Environment::Production, "https://prod.tavo.test", std::nullopt,
         "tavo-page://local/status.html?env=production&target=https%3A%2F%2Fprod.tavo.test"},
        {tavo::Environment::Staging, "https://app.tavo.test/visits?openNewVisit=true", "load",
         "tavo-page://local/status.html?env=staging&target=https%3A%2F%2Fapp.tavo.test%2Fvisits%3FopenNewVisit%3Dtrue"
         "&reason=load"},
        {tavo::Environment::Production, "https://prod.tavo.test/a b&c=d#e", "server-503",
         "tavo-page://local/status.html?env=production&target=https%3A%2F%2Fprod.tavo.test%2Fa+b%26c%3Dd%23e"
         "&reason=server-503"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tavo::status_page_url(row.environment, row.target, row.reason), row.url);
    }
}

}  // namespace
