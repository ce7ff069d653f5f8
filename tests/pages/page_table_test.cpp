#include "pages/page_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pages/embedded_assets.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

const fs::path source_root = fs::path(TAVO_TEST_DATA_DIR) / ".." / "..";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A brotli stream that stores `text` (at most 64 KiB) as it is (RFC 7932: window bits 16,
// one uncompressed meta-block, then an empty last meta-block).
std::vector<unsigned char> stored_brotli(std::string_view text) {
    if (text.empty()) return {0x06};
    std::uint32_t header = static_cast<std::uint32_t>(text.size() - 1) << 4 | 1u << 20;
    std::vector<unsigned char> out{static_cast<unsigned char>(header), static_cast<unsigned char>(header >> 8),
                                   static_cast<unsigned char>(header >> 16)};
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0x03);
    return out;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A small table of our own, in sorted key order as the build writes it.
class FixtureTable {
public:
    FixtureTable(Files files, std::vector<std::string_view> hashes = {},
                 std::vector<PageHashList> lists = {})
        : hashes_(std::move(hashes)), lists_(std::move(lists)) {
        std::sort(files.begin(), files.end());
        for (auto& [key, text] : files) {
            keys_.push_back(key);
            stored_.push_back(stored_brotli(text));
            plain_.push_back(text.size());
        }
        for (std::size_t i = 0; i < keys_.size(); ++i) files_.push_back({keys_[i], stored_[i], plain_[i]});
    }
    EmbeddedPages pages() const { return {files_, hashes_, lists_}; }
    // Cuts one stored stream short, as a damaged build would.
    void damage(std::size_t index) {
        stored_[index].resize(stored_[index].size() / 2);
        files_[index].stored = stored_[index];
    }

private:
    std::vector<std::string> keys_;
    std::vector<std::vector<unsigned char>> stored_;
    std::vector<std::size_t> plain_;
    std::vector<PageFile> files_;
    std::vector<std::string_view> hashes_;
    std::vector<PageHashList> lists_;
};

constexpr std::string_view policy = "default-src 'self'; script-src 'self'; style-src 'self'";
constexpr std::string_view hash_a = "'sha256-AAAA'";
constexpr std::string_view inline_hash = "'sha256-BBBB'";
const std::string_view status_extra[] = {inline_hash};

TEST(PageTable, ServesByNameWithFallbacks) {
    FixtureTable fixture(Files{{"/index.html", "<html><head></head>settings</html>"},
                          {"/status.html", "<head>status</head>"},
                          {"/app.js", "js"},
                          {"/guide/index.html", "<head>guide</head>"}});
    struct Case {
        std::string name, path, key;
    };
    const std::vector<Case> cases = {
        {"exact name", "/app.js", "/app.js"},
        {"name without .html", "/status", "/status.html"},
        {"folder name", "/guide", "/guide/index.html"},
        {"empty name", "/", "/index.html"},
        {"no path at all", "", "/index.html"},
        {"missing name", "/missing.css", "/index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = serve_page(fixture.pages(), policy, c.path);
        ASSERT_EQ(page.status, PageStatus::served);
        EXPECT_EQ(page.key, c.key);
    }
}

TEST(PageTable, MissingNameWithoutSettingsPageIsNotFound) {
    FixtureTable fixture(Files{{"/status.html", "<head></head>"}, {"/app.js", "js"}});
    EXPECT_EQ(serve_page(fixture.pages(), policy, "/missing.js").status, PageStatus::not_found);
    EXPECT_EQ(serve_page(fixture.pages(), policy, "/").status, PageStatus::not_found);
    // Keys are exact: no case folding, no path tricks.
    EXPECT_EQ(serve_page(fixture.pages(), policy, "/APP.js").status, PageStatus::not_found);
    EXPECT_EQ(serve_page(fixture.pages(), policy, "/../app.js").status, PageStatus::not_found);
}

TEST(PageTable, LocalRequestsByAddress) {
    FixtureTable fixture(Files{{"/status.html", "<head></head>status"}, {"/tray-hint.js", "hint"}});
    struct Case {
        std::string name, url;
        PageStatus status;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"plain", "tavo-page://local/tray-hint.js", PageStatus::served, "/tray-hint.js"},
        {"query ignored", "tavo-page://local/status.html?env=staging&target=https%3A%2F%2Fx&reason=load",
         PageStatus::served, "/status.html"},
        {"fragment ignored", "tavo-page://local/status.html#top", PageStatus::served, "/status.html"},
        {"percent-encoded name", "tavo-page://local/tray%2Dhint.js", PageStatus::served, "/tray-hint.js"},
        {"other host", "tavo-page://evil/status.html", PageStatus::not_found, ""},
        {"host with port", "tavo-page://local:81/status.html", PageStatus::not_found, ""},
        {"host with userinfo", "tavo-page://x@local/status.html", PageStatus::not_found, ""},
        {"other scheme", "https://local/status.html", PageStatus::not_found, ""},
        {"bad escape", "tavo-page://local/status%zz.html", PageStatus::not_found, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = serve_local_request(fixture.pages(), policy, c.url);
        EXPECT_EQ(page.status, c.status);
        EXPECT_EQ(page.key, c.key);
    }
}

TEST(PageTable, ContentTypesByExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html;charset=utf-8"},   {"/app.js", "text/javascript;charset=utf-8"},
        {"/style.css", "text/css;charset=utf-8"},     {"/tray-win.png", "image/png"},
        {"/logo.svg", "image/svg+xml"},               {"/data.json", "application/json"},
        {"/notes.txt", "text/plain;charset=utf-8"},   {"/blob.bin", "application/octet-stream"},
        {"/no-extension", "application/octet-stream"}, {"/app.js.map", "application/octet-stream"},
    };
    for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(PageTable, HtmlPagesCarryTheirPolicyOtherFilesStayAsStored) {
    const std::string html = "<!doctype html>\n<html><head><title>x</title></head><body></body></html>\n";
    const std::string script = "(function () {\r\n  x();\r\n})();\r\n";
    PageHashList lists[] = {{"/status.html", status_extra}};
    FixtureTable fixture(Files{{"/status.html", html}, {"/index.html", html}, {"/app.js", script}}, {hash_a},
                         {std::begin(lists), std::end(lists)});

    auto status = serve_page(fixture.pages(), policy, "/status.html");
    ASSERT_EQ(status.status, PageStatus::served);
    EXPECT_EQ(status.body,
              "<!doctype html>\n<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
              "'self'; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'; style-src 'self'\"><title>x</title></head>"
              "<body></body></html>\n");
    // Another page gets the script hashes but not the status page's own list.
    auto index = serve_page(fixture.pages(), policy, "/index.html");
    EXPECT_NE(index.body.find("script-src 'self' 'sha256-AAAA';"), std::string::npos) << index.body;
    EXPECT_EQ(index.body.find("BBBB"), std::string::npos);
    // Scripts are served byte for byte, CR LF included.
    EXPECT_EQ(serve_page(fixture.pages(), policy, "/app.js").body, script);
}

TEST(PageTable, PolicyElementIsTheFirstChildOfHead) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"P &amp; &quot;q&quot;\">";
    struct Case {
        std::string name, html, expected;
    };
    const std::vector<Case> cases = {
        {"head with attributes", "<html><HEAD lang=\"a>b\"><link></HEAD></html>",
         "<html><HEAD lang=\"a>b\">" + meta + "<link></HEAD></html>"},
        {"head inside a comment is skipped", "<!-- <head> --><html><head></head></html>",
         "<!-- <head> --><html><head>" + meta + "</head></html>"},
        {"no head", "<!DOCTYPE html><html><body>x</body></html>", "<!DOCTYPE html><html>" + meta + "<body>x</body></html>"},
        {"bare text", "hello", meta + "hello"},
        {"head after a header-like tag", "<html><headx></headx><head></head></html>",
         "<html>" + meta + "<headx></headx><head></head></html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insert_policy_meta(c.html, "P & \"q\""), c.expected);
    }
}

TEST(PageTable, DamagedEntryIsReportedNotServed) {
    FixtureTable fixture(Files{{"/app.js", std::string(4000, 'x') + "tail"}});
    fixture.damage(0);
    auto page = serve_page(fixture.pages(), policy, "/app.js");
    EXPECT_EQ(page.status, PageStatus::damaged);
    EXPECT_EQ(page.error, "the embedded file /app.js is damaged");
    EXPECT_TRUE(page.body.empty());
}

// Expected values from `openssl dgst -sha256 -binary | base64` of the LF text.
TEST(PageTable, ScriptHashIsOfTheLfText) {
    const std::string lf_hash = "'sha256-kRFp3arxRq/1OfWMJsSJrzuJLf8P4oPBwmTGWuWqWaI='";
    EXPECT_EQ(script_hash_source("a\r\nb\r\n"), lf_hash);
    EXPECT_EQ(script_hash_source("a\nb\n"), lf_hash);
    EXPECT_EQ(script_hash_source("a\r\nb\r\n").size(), 53u);
    // A lone CR is part of the text.
    EXPECT_NE(script_hash_source("a\rb\r"), lf_hash);
}

bool page_kind(const fs::path& name) {
    auto kind = name.extension();
    return kind == ".html" || kind == ".js" || kind == ".css" || kind == ".svg" || kind == ".png";
}

// The build step's table: every page file of ui/ is there and decompresses to its source
// bytes; pages configured from ui/templates are there too; the page tests' package files
// beside them are not.
TEST(EmbeddedPages, EveryUiFileRoundTrips) {
    auto pages = embedded::embedded_pages();
    std::set<std::string> expected;
    for (const auto& entry : fs::directory_iterator(source_root / "ui")) {
        auto name = entry.path().filename().string();
        if (name.starts_with(".") || !page_kind(name) || !entry.is_regular_file()) continue;
        expected.insert("/" + name);
        SCOPED_TRACE(name);
        const PageFile* file = find_page_file(pages, "/" + name);
        ASSERT_NE(file, nullptr);
        auto plain = decompress_page_file(*file);
        ASSERT_TRUE(plain.has_value()) << plain.error();
        EXPECT_EQ(*plain, read_file(entry.path()));
    }
    if (fs::exists(source_root / "ui" / "templates")) {
        for (const auto& entry : fs::directory_iterator(source_root / "ui" / "templates")) {
            fs::path configured = entry.path().stem();  // "status.js.in" → "status.js"
            if (entry.path().extension() != ".in" || !page_kind(configured)) continue;
            expected.insert("/" + configured.string());
            const PageFile* file = find_page_file(pages, "/" + configured.string());
            ASSERT_NE(file, nullptr) << configured;
            EXPECT_TRUE(decompress_page_file(*file).has_value()) << configured;
        }
    }
    std::set<std::string> in_table;
    for (const auto& file : pages.files) in_table.insert(std::string(file.key));
    EXPECT_EQ(in_table, expected);
    EXPECT_EQ(find_page_file(pages, "/package.json"), nullptr);
    EXPECT_TRUE(std::is_sorted(pages.files.begin(), pages.files.end(),
                               [](const PageFile& a, const PageFile& b) { return a.key < b.key; }));
}

TEST(EmbeddedPages, HashesAndListsFollowTheFiles) {
    auto pages = embedded::embedded_pages();
    std::multiset<std::string> expected_hashes, html_keys, listed;
    for (const auto& file : pages.files) {
        std::string key(file.key);
        if (key.ends_with(".js")) expected_hashes.insert(script_hash_source(*decompress_page_file(file)));
        if (key.ends_with(".html")) html_keys.insert(key);
    }
    std::multiset<std::string> hashes(pages.script_hashes.begin(), pages.script_hashes.end());
    EXPECT_EQ(hashes, expected_hashes);
    EXPECT_FALSE(hashes.empty());
    for (const auto& list : pages.page_hashes) {
        listed.insert(std::string(list.key));
        EXPECT_TRUE(list.sources.empty()) << list.key;
    }
    EXPECT_EQ(listed, html_keys);
}

TEST(EmbeddedPages, SharedFilesKeepTheirLineEnds) {
    for (std::string key : {"/tavo-tokens.css", "/tray-hint.js", "/logo.svg"}) {
        SCOPED_TRACE(key);
        const PageFile* file = find_page_file(embedded::embedded_pages(), key);
        ASSERT_NE(file, nullptr);
        std::string text = *decompress_page_file(*file);
        std::size_t lines = 0, crlf = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            ++lines;
            if (i > 0 && text[i - 1] == '\r') ++crlf;
        }
        EXPECT_GT(lines, 0u);
        EXPECT_EQ(crlf, lines);
    }
}

TEST(EmbeddedPages, PlainCopiesBesideTheTable) {
    auto tray = embedded::tray_picture_png();
    EXPECT_EQ(std::string(tray.begin(), tray.end()), read_file(source_root / "ui" / "tray-win.png"));
    EXPECT_EQ(embedded::engine_bundle_text(), read_file(TAVO_ENGINE_BUNDLE_PATH));
}

}  // namespace
}  // namespace tavo
