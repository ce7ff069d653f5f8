/*
 * Checks which minisign signatures are accepted for an update. Each table case receives two
 * signers, ours and another, and returns a signature file with the bytes offered beside it; the
 * test encodes the file in Base64 and verifies it against our public key and the expected version.
 * Acceptance needs our key, matching bytes, a signed trusted comment and that exact version as a
 * token in the comment. The signers are made once per suite, so the cases create their signatures
 * when they run and not when the table is built.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "minisign_fixture.h"
#include "pages/update_key.h"
#include "shell/update_signature.h"

namespace {

using testing_minisign::base64;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Replaces line `index` of a .minisig file.
std::string with_line(const std::string& file, int index, const std::string& line) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        auto end = file.find('\n', start);
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
    }
    lines.at(static_cast<std::size_t>(index)) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

struct Signatures : ::testing::Test {
    static inline std::filesystem::path folder;
    static inline std::unique_ptr<testing_minisign::Signer> signer;
    static inline std::unique_ptr<testing_minisign::Signer> other;

    static void SetUpTestSuite() {
        folder = testing_minisign::temp_folder("tavo-update-signature");
        signer = std::make_unique<testing_minisign::Signer>(folder / "ours");
        other = std::make_unique<testing_minisign::Signer>(folder / "other");
    }
    static void TearDownTestSuite() {
        signer.reset();
        other.reset();
        std::filesystem::remove_all(folder);
    }

    // Uses EXPECT because ASSERT returns without a value and does not compile in a function that
    // has a result. If parsing fails, the test is already marked failed and the fallback only lets
    // it go on.
    tavo::UpdatePublicKey key() {
        auto parsed = tavo::parse_update_public_key(signer->public_key_text());
        EXPECT_TRUE(parsed.has_value());
        return parsed.value_or(tavo::UpdatePublicKey{});
    }
};

// The literal is split after \x7f because the escape would otherwise take the following E as
// another hex digit. The explicit length is 1 + 19 = 20 characters, and the padding brings the
// program to 3020 bytes.
const std::string program = std::string("\x7f" "ELF the new program", 20) + std::string(3000, 'x');

struct SignatureCase {
    const char* name;
    // Makes the .minisig file text and the bytes offered with it.
    std::function<std::pair<std::string, std::string>(const testing_minisign::Signer& ours,
                                                      const testing_minisign::Signer& other)>
        make;
    const char* version;
    const char* error_part;  // empty: accepted
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

// The cases that must pass come first. Those passing true to sign() cover the legacy form, in
// which the file itself is signed and not its hash. A version must match as a whole token, with
// tabs and spaces as separators: "version:0.2.54-rc.1" would pass a prefix test and
// "oldversion:0.2.54" a substring test, yet both must fail.
const SignatureCase signature_cases[] = {
    {"Prehashed", [](auto& s, auto&) { return std::pair{s.sign(program, "version:0.2.54"), program}; }, "0.2.54", ""},
    {"Legacy", [](auto& s, auto&) { return std::pair{s.sign(program, "version:0.2.54", true), program}; }, "0.2.54",
     ""},
    {"VersionAmongOtherTokens",
     [](auto& s, auto&) { return std::pair{s.sign(program, "timestamp:1767225600\tversion:0.2.54 file:x"), program}; },
     "0.2.54", ""},
    {"TamperedFile",
     [](auto& s, auto&) {
         std::string changed = program;
         // Index 100 lies in the padding, so one bit turns an 'x' into a 'y' and the length stays
         // the same.
         changed[100] ^= 1;
         return std::pair{s.sign(program, "version:0.2.54"), changed};
     },
     "0.2.54", "does not match"},
    {"TamperedFileLegacy",
     [](auto& s, auto&) { return std::pair{s.sign(program, "version:0.2.54", true), program + "!"}; }, "0.2.54",
     "does not match"},
    {"TamperedTrustedComment",
     [](auto& s, auto&) {
         // The program and its signature still fit each other, but the global signature was made
         // over the comment naming 0.2.53. This keeps an older signed program from being passed
         // off as a newer version.
         return std::pair{with_line(s.sign(program, "version:0.2.53"), 2, "trusted comment: version:0.2.54"), program};
     },
     "0.2.54", "trusted comment is not signed"},
    {"OtherKey", [](auto&, auto& o) { return std::pair{o.sign(program, "version:0.2.54"), program}; }, "0.2.54",
     "another key"},
    {"OtherKeyWithOurKeyId",
     [](auto& s, auto& o) {
         // The other key's signature relabelled with our key id must still fail.
         std::string ours = s.sign(program, "version:0.2.54");
         std::string theirs = o.sign(program, "version:0.2.54");
         // Returns line n counted from 0, by skipping n newlines.
         auto line = [](const std::string& f, int n) {
             std::size_t at = 0;
             for (int i = 0; i < n; ++i) at = f.find('\n', at) + 1;
             return f.substr(at, f.find('\n', at) - at);
         };
         // The decoded line is 74 bytes long: 2 for the algorithm, 8 for the key id and 64 for the
         // signature. The buffers of 80 leave some room.
         std::vector<unsigned char> a(80), b(80);
         std::size_t la = 0, lb = 0;
         sodium_base642bin(a.data(), a.size(), line(ours, 1).c_str(), line(ours, 1).size(), nullptr, &la, nullptr,
                           sodium_base64_VARIANT_ORIGINAL);
         sodium_base642bin(b.data(), b.size(), line(theirs, 1).c_str(), line(theirs, 1).size(), nullptr, &lb,
                           nullptr, sodium_base64_VARIANT_ORIGINAL);
         // Skips the 2 algorithm bytes and replaces just the 8 bytes of the key id. The key id
         // check then passes, and the signature itself has to be what fails.
         std::copy_n(a.begin() + 2, 8, b.begin() + 2);
         std::string relabelled = base64(std::string(b.begin(), b.begin() + 74));
         return std::pair{with_line(theirs, 1, relabelled), program};
     },
     "0.2.54", "does not match"},
    {"SignedForAnotherVersion", [](auto& s, auto&) { return std::pair{s.sign(program, "version:0.2.55"), program}; },
     "0.2.54", "not for version 0.2.54"},
    {"SignedForAPreRelease",
     [](auto& s, auto&) { return std::pair{s.sign(program, "version:0.2.54-rc.1"), program}; }, "0.2.54",
     "not for version"},
    {"VersionOnlyAsPartOfAToken",
     [](auto& s, auto&) { return std::pair{s.sign(program, "oldversion:0.2.54"), program}; }, "0.2.54",
     "not for version"},
    {"NoVersion", [](auto& s, auto&) { return std::pair{s.sign(program, "timestamp:1"), program}; }, "0.2.54",
     "not for version"},
    {"Truncated",
     [](auto& s, auto&) {
         std::string file = s.sign(program, "version:0.2.54");
         // Cuts the final newline and 19 characters off the last line. The file still has four
         // lines, so the error concerns the global signature and not the line count.
         return std::pair{file.substr(0, file.size() - 20), program};
     },
     "0.2.54", "global signature"},
    {"ThreeLines",
     [](auto& s, auto&) {
         std::string file = s.sign(program, "version:0.2.54");
         // The search starts before the final newline and so finds the one that ends the third
         // line. Keeping that one leaves three complete lines.
         return std::pair{file.substr(0, file.rfind('\n', file.size() - 2) + 1), program};
     },
     "0.2.54", "four lines"},
    {"UnknownAlgorithm",
     [](auto& s, auto&) {
         std::string file = s.sign(program, "version:0.2.54");
         // Steps over the untrusted comment line to the first character of the signature line,
         // where the algorithm bytes are encoded.
         auto at = file.find('\n') + 1;
         // "RU" is the Base64 start of "ED"/"Ed"; "QU" decodes to "A…".
         file[at] = 'Q';
         return std::pair{file, program};
     },
     "0.2.54", "unknown algorithm"},
    {"CarriageReturns",
     [](auto& s, auto&) {
         std::string file = s.sign(program, "version:0.2.54");
         std::string crlf;
         // Doubles each line end into "\r\n". The carriage returns are not stripped, so the file
         // is refused even though its signature was valid before.
         for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return std::pair{crlf, program};
     },
     "0.2.54", "control character"},
};

struct Signature : Signatures, ::testing::WithParamInterface<SignatureCase> {};

TEST_P(Signature, AcceptsOnlyOurKeysSignatureOfTheOfferedVersion) {
    const SignatureCase& c = GetParam();
    auto [file, offered] = c.make(*signer, *other);
    // The file's own signature lines are Base64 already; the outer layer is the form in which the
    // manifest carries the whole file.
    auto checked = tavo::verify_update_signature(key(), base64(file), bytes_of(offered), c.version);
    if (std::string(c.error_part).empty()) {
        // The text after << is evaluated only when the check fails, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(checked.has_value()) << checked.error();
    } else {
        ASSERT_FALSE(checked.has_value());
        EXPECT_NE(checked.error().find(c.error_part), std::string::npos) << checked.error();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Signature, ::testing::ValuesIn(signature_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blank and the "!" are outside the Base64 alphabet, so this fails at the outer layer, before
// there is a signature file to read.
TEST_F(Signatures, RefusesASignatureTextThatIsNotBase64) {
    auto checked = tavo::verify_update_signature(key(), "not base64!", bytes_of(program), "0.2.54");
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), "the update signature is not Base64");
}

}  // namespace
