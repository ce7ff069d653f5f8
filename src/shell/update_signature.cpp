/*
 * Decides whether downloaded bytes carry a valid signature for one given version.
 * verify_update_signature decodes the outer Base64, has the text split and length-checked by the
 * parser, and then makes its checks in order: key id, file signature, global signature, version.
 * The version is read from the trusted comment only after the global signature has held, so that
 * order must stay. The first failed step ends the work with its own error.
 */
#include "shell/update_signature.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "shell/update_version.h"

namespace tavo {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Decoded bytes are never more than the characters they came from, so a buffer of the text's size
// is enough. No characters are set to be ignored, so a space or line break inside the text makes
// it fail. The end pointer must reach the end of the text, otherwise trailing characters would go
// unnoticed.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The lines of the file, each ended by a line feed; the last one may lack it.
std::vector<std::string_view> split_lines(std::string_view text) {
    // A final line feed adds no empty line: "a\nb\n" and "a\nb" both give two lines, while "a\n\n"
    // gives "a" and an empty one.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Looks for a blank-separated token such as "version:1.2.3" and compares it as a version, not as
// text. A comment without such a token gives false, and so does one whose token does not parse.
bool names_version(std::string_view comment, std::string_view version) {
    auto wanted = parse_semver(version);
    if (!wanted) return false;
    constexpr std::string_view key = "version:";
    bool found = false;
    std::size_t i = 0;
    while (i < comment.size()) {
        while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < comment.size() && comment[i] != ' ' && comment[i] != '\t') ++i;
        std::string_view token = comment.substr(start, i - start);
        // Trailing blanks produce an empty token, which is skipped here like any other word.
        if (!token.starts_with(key)) continue;
        // Two version tokens are ambiguous; refuse rather than pick one.
        if (found) return false;
        auto named = parse_semver(token.substr(key.size()));
        if (!named || compare_semver(*named, *wanted) != std::strong_ordering::equal) return false;
        found = true;
    }
    return found;
}

}  // namespace

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
    auto refuse = [](std::string_view why) { return std::unexpected("the update signature " + std::string(why)); };
    auto lines = split_lines(text);
    // The count is exact, so even an extra blank line at the end is refused.
    if (lines.size() != 4) return refuse("does not have four lines");
    for (auto line : lines)
        if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos)
            return refuse("has a stray control character");
    if (!lines[0].starts_with(untrusted_prefix)) return refuse("has no untrusted comment line");
    if (!lines[2].starts_with(trusted_prefix)) return refuse("has no trusted comment line");

    auto sig = decode_base64(lines[1]);
    // The 74 bytes are 2 for the algorithm tag, 8 for the key id and 64 for the signature, which
    // is where the offsets 2 and 10 below come from.
    if (!sig || sig->size() != 74) return refuse("line is not a Base64 signature of 74 bytes");
    MinisignSignature out;
    // Only the case of the second letter tells the two forms apart, and it decides what the file
    // signature is checked against.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        out.prehashed = true;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        out.prehashed = false;
    else
        return refuse("uses an unknown algorithm");
    std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, out.signature.begin());
    // The prefix is cut off because the global signature covers only the text after it.
    out.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return refuse("has no Base64 global signature of 64 bytes");
    std::copy_n(global->begin(), 64, out.global_signature.begin());
    return out;
}

std::expected<void, std::string> verify_update_signature(const UpdatePublicKey& key,
                                                         std::string_view signature_base64,
                                                         std::span<const std::uint8_t> file,
                                                         std::string_view version) {
    // A negative result is the only failure; the library returns 1 when it was already started, so
    // repeated calls are fine.
    if (sodium_init() < 0) return std::unexpected(std::string("the signature library did not start"));
    auto file_text = decode_base64(signature_base64);
    if (!file_text) return std::unexpected(std::string("the update signature is not Base64"));
    // The view borrows from file_text, while the parsed result holds its own copies.
    auto sig = parse_minisign_signature(
        std::string_view(reinterpret_cast<const char*>(file_text->data()), file_text->size()));
    if (!sig) return std::unexpected(sig.error());
    // The key id only picks out a mismatch early with a clearer message; the signature checks
    // below are what prove the key.
    if (sig->key_id != key.key_id) return std::unexpected(std::string("the update is signed with another key"));

    // Starts as a failure value, so only a successful check can turn it into 0.
    int verified = -1;
    if (sig->prehashed) {
        // The signature covers this 64-byte digest instead of the file. The null key with length 0
        // makes it a plain, unkeyed hash.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(sig->signature.data(), digest.data(), digest.size(),
                                               key.public_key.data());
    } else {
        verified = crypto_sign_verify_detached(sig->signature.data(), file.data(), file.size(),
                                               key.public_key.data());
    }
    if (verified != 0) return std::unexpected(std::string("the update's signature does not match its bytes"));

    // The signed message is the 64 signature bytes followed directly by the comment: a
    // 20-character comment makes 84 bytes. This ties the comment to this one file signature.
    std::vector<unsigned char> global(sig->signature.begin(), sig->signature.end());
    global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(),
                                    key.public_key.data()) != 0)
        return std::unexpected(std::string("the update's trusted comment is not signed"));
    // Without this, a correctly signed file of an older release could be offered under a higher
    // version number.
    if (!names_version(sig->trusted_comment, version))
        return std::unexpected("the update's signature is not for version " + std::string(version));
    return {};
}

}  // namespace tavo
