/*
 * Checks how the values fixed at build time become the app's configuration, and that bad ones are
 * refused with an exact message. Most tests start from one set of valid inputs, change a value and
 * pass it to the parser or to the whole context builder, so the same fault can be seen at both
 * levels. The update key travels as Base64 around a complete minisign key file, which is why the
 * helpers load such a file and encode it again. The last test needs a process in which the shared
 * context has not been built yet.
 */
#include "pages/app_context.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pages/embedded_assets.h"
#include "pages/update_key.h"

namespace tavo {
namespace {

// Standard Base64 with padding. The length libsodium gives includes a terminating NUL, so the
// 113-byte key file needs 153 bytes here and leaves 152 characters.
std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// The public key file that Debian's minisign wrote (113 bytes; its secret half was discarded).
std::string test_key_file() {
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty string, which the size check in ReadsMinisignsOwnFile reports.
    std::ifstream in(std::filesystem::path(TAVO_TEST_DATA_DIR) / "minisign-test.pub", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Valid values in the order the struct declares them. Each caller gets its own copy and may change
// it freely.
ConfigInputs inputs() {
    return {"0.2.53", "app.tavo.desktop", "https://prod.tavo.test", "https://app.tavo.test", ""};
}

// Both origins from the inputs must appear in connect-src and nowhere else; scripts may come only
// from the app's own pages.
TEST(AppConfig, PolicyTextOfTheLocalPages) {
    auto config = make_app_config(inputs());
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->content_security_policy,
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
              "connect-src 'self' ipc: tavo-ipc://local https://prod.tavo.test https://app.tavo.test");
}

TEST(AppConfig, IdentityPackageAndPlugins) {
    auto in = inputs();
    // The real key file, so that the updater's key is parsed here and not just carried along as
    // text.
    in.update_public_key = base64(test_key_file());
    auto config = make_app_config(in);
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->product_name, "TAVO Desktop");
    EXPECT_EQ(config->binary_name, "tavo-desktop");
    EXPECT_EQ(config->version, "0.2.53");
    EXPECT_EQ(config->identifier, "app.tavo.desktop");
    EXPECT_EQ(config->package.name, "TAVO Desktop");
    EXPECT_EQ(config->package.version.major, 0u);
    EXPECT_EQ(config->package.version.minor, 2u);
    EXPECT_EQ(config->package.version.patch, 53u);
    EXPECT_EQ(config->package.description, "TAVO Desktop: open TAVO from the EMR and paste finished notes into it");
    EXPECT_EQ(config->frontend_dist, "../ui");
    // The dump is compared as one string, so the order of the keys counts too. The key goes in as
    // the Base64 text it came as, not in its parsed form.
    EXPECT_EQ(config->plugins.dump(),
              "{\"deep-link\":{\"desktop\":{\"schemes\":[\"tavo\"]}},\"updater\":{\"pubkey\":\"" + in.update_public_key +
                  "\",\"requireSignedVersion\":true,\"windows\":{\"installMode\":\"passive\"}}}");
    // 113 bytes make 38 groups of three, the last one padded, at 4 characters each: 152.
    EXPECT_EQ(config->updater.pubkey.size(), 152u);
    ASSERT_TRUE(config->updater.key.has_value());
}

TEST(AppConfig, SemanticVersions) {
    struct Case {
        std::string text;
        bool ok;
    };
    // The refused rows cover leading zeros (also in a numeric pre-release part, "-01"), empty
    // pre-release parts ("-" and "a..b"), a wrong count of numbers, stray characters, and a number
    // too large for 64 bits. A hyphen inside a pre-release part is allowed, as in "alpha-1".
    const std::vector<Case> cases = {
        {"0.2.53", true},     {"1.0.0-rc.1", true}, {"1.0.0+build.7", true}, {"1.0.0-alpha-1+x", true},
        {"0.2", false},       {"0.2.53.1", false},  {"00.2.53", false},      {"0.02.53", false},
        {"0.2.x", false},     {"v0.2.53", false},   {"0.2.53-", false},      {"0.2.53-01", false},
        {"0.2.53-a..b", false}, {"", false},         {" 0.2.53", false},      {"0.2.99999999999999999999", false},
    };
    for (const auto& c : cases) {
        auto version = parse_semantic_version(c.text);
        EXPECT_EQ(version.has_value(), c.ok) << "\"" << c.text << "\"";
        // The error is read only when there is one. A bad text that was wrongly accepted has
        // already failed the line above.
        if (!c.ok && !version) {
            EXPECT_EQ(version.error(), "the version \"" + c.text + "\" is not a semantic version");
        }
    }
    // Both parts are stored without the "-" or "+" that introduces them.
    auto pre = parse_semantic_version("1.2.3-rc.1+b5");
    ASSERT_TRUE(pre.has_value());
    EXPECT_EQ(pre->pre_release, "rc.1");
    EXPECT_EQ(pre->build, "b5");
}

TEST(UpdateKey, ReadsMinisignsOwnFile) {
    std::string file = test_key_file();
    ASSERT_EQ(file.size(), 113u);  // Debian's minisign; the byte count itself is not checked
    auto key = parse_update_public_key(base64(file));
    ASSERT_TRUE(key.has_value()) << key.error();
    // minisign prints the key id as a little-endian number in the comment line.
    std::string id_hex;
    // Walking the bytes from last to first turns the stored little-endian order into the printed
    // one: bytes 01 02 would print as 0201. The high half of each byte comes first, in capitals,
    // to match the file's comment line.
    for (auto it = key->key_id.rbegin(); it != key->key_id.rend(); ++it) {
        static constexpr char hex[] = "0123456789ABCDEF";
        id_hex += hex[*it >> 4];
        id_hex += hex[*it & 15];
    }
    EXPECT_NE(file.find("minisign public key " + id_hex + "\n"), std::string::npos) << id_hex;
}

TEST(UpdateKey, RefusesWhatIsNotAKeyFile) {
    std::string comment = "untrusted comment: minisign public key 0000000000000000\n";
    // A well-formed key line before encoding: 2 letters for the algorithm, 8 bytes of key id and
    // 32 of key, 42 in all. The filler bytes show that only the layout is checked.
    std::string key_bytes = "Ed" + std::string(8, '\x01') + std::string(32, '\x02');
    struct Case {
        std::string name, text, error_part;
    };
    // Each row spoils one thing and leaves the rest valid, so that the intended check is the one
    // that answers. The row "empty key line" does have a second line, and so gets past "no second
    // line" to fail on its length. "ED" for "Ed" shows that the case of the letters matters.
    const std::vector<Case> cases = {
        {"not base64", "%%%", "not Base64"},
        {"one line", base64(comment.substr(0, comment.size() - 1)), "no second line"},
        {"empty key line", base64(comment + "\n"), "42-byte"},
        {"no comment", base64("comment\n" + base64(key_bytes) + "\n"), "untrusted comment"},
        {"key line not base64", base64(comment + "***\n"), "key line is not Base64"},
        {"short key", base64(comment + base64(key_bytes.substr(0, 41)) + "\n"), "42-byte"},
        {"other algorithm", base64(comment + base64("ED" + key_bytes.substr(2)) + "\n"), "not an Ed25519"},
        {"third line", base64(comment + base64(key_bytes) + "\nextra\n"), "more than two lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = parse_update_public_key(c.text);
        // Stops the test here if the key was accepted, as there would be no error to read below.
        ASSERT_FALSE(key.has_value());
        EXPECT_NE(key.error().find(c.error_part), std::string::npos) << key.error();
    }
    // CR LF line ends and no final line end are fine.
    EXPECT_TRUE(parse_update_public_key(base64("untrusted comment: k\r\n" + base64(key_bytes))).has_value());
}

// Values of the build that do not parse stop the context, and so the program (status 101).
TEST(AppContext, BadBuildValuesFailTheContext) {
    struct Case {
        std::string name;
        ConfigInputs inputs;
        std::string error;
    };
    // Applies one change to a fresh copy of the valid inputs, so a row's error can come only from
    // that change.
    auto with = [](auto change) {
        auto in = inputs();
        change(in);
        return in;
    };
    // The context passes on the parser's own message. For the address and the key it puts a prefix
    // in front that says which build value was wrong.
    const std::vector<Case> cases = {
        {"version", with([](ConfigInputs& in) { in.version = "0.2"; }), "the version \"0.2\" is not a semantic version"},
        {"address pattern", with([](ConfigInputs& in) { in.production_origin = "https://prod.tavo.test:x"; }),
         "address pattern \"https://prod.tavo.test:x/*\": the port must be digits"},
        {"update key", with([](ConfigInputs& in) { in.update_public_key = "AAAA"; }),
         "update public key: the key file has no second line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = generated_context(c.inputs, embedded::embedded_pages());
        ASSERT_FALSE(context.has_value());
        EXPECT_EQ(context.error(), c.error);
    }
}

// The first check holds only while nothing in this process has built the context, so a test that
// calls build_app_context must not run before this one.
TEST(AppContext, BuiltOnceFromTheBuildAndKept) {
    EXPECT_EQ(app_context(), nullptr);
    build_app_context();
    const AppContext* first = app_context();
    ASSERT_NE(first, nullptr);
    // The number of allowed entries in the build's permissions. It has to be changed here whenever
    // an entry is added or removed.
    EXPECT_EQ(first->permissions.allowed.size(), 25u);
    EXPECT_FALSE(first->pages.files.empty());
    EXPECT_FALSE(first->default_window_icon.has_value());
    build_app_context();
    // The same address, not just equal content: a second build leaves the first object in place,
    // so pointers taken earlier stay valid.
    EXPECT_EQ(app_context(), first);
}

}  // namespace
}  // namespace tavo
