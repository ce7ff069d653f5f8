#pragma once
// The minisign signature of an update: parsed exactly (four lines, Base64, lengths,
// algorithm tags) and checked with libsodium against the build's key. Both the prehashed
// form ("ED", BLAKE2b-512 of the file) and the legacy form ("Ed", the file itself) are
// accepted; the key id must be the key's, the global signature over the signature and the
// trusted comment must hold, and the trusted comment must name the offered version.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "pages/update_key.h"

namespace tavo {

struct MinisignSignature {
    bool prehashed = true;
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<unsigned char, 64> global_signature{};
};

// The text of a .minisig file.
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view file_text);

// `signature_base64`: the Base64 text of the whole .minisig file, as the manifest carries it.
std::expected<void, std::string> verify_update_signature(const UpdatePublicKey& key,
                                                         std::string_view signature_base64,
                                                         std::span<const std::uint8_t> file,
                                                         std::string_view version);

}  // namespace tavo
