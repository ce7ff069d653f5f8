#pragma once
// The public half of the update-signing key, as the updater configuration carries it: the
// Base64 text of a minisign public-key file (an untrusted-comment line, then the Base64 of
// the algorithm tag "Ed", the 8-byte key id and the 32-byte Ed25519 key).
#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace tavo {

struct UpdatePublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> public_key{};
};

// The error says what is wrong with the text; the file's byte count is not checked, only
// its two lines.
std::expected<UpdatePublicKey, std::string> parse_update_public_key(std::string_view base64_text);

}  // namespace tavo
