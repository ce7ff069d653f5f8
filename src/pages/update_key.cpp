#include "pages/update_key.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace tavo {
namespace {

std::expected<std::string, std::string> base64_decode(std::string_view text) {
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::unexpected(std::string("not Base64"));
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

}  // namespace

std::expected<UpdatePublicKey, std::string> parse_update_public_key(std::string_view base64_text) {
    auto refuse = [](std::string_view why) { return std::unexpected("update public key: " + std::string(why)); };
    auto file = base64_decode(base64_text);
    if (!file) return refuse("the text is not Base64");
    std::string_view text = *file;
    auto first_end = text.find('\n');
    if (first_end == std::string_view::npos) return refuse("the key file has no second line");
    std::string_view comment = text.substr(0, first_end);
    if (comment.substr(0, 18) != "untrusted comment:") return refuse("the first line is not an untrusted comment");
    std::string_view rest = text.substr(first_end + 1);
    auto second_end = rest.find('\n');
    std::string_view key_line = rest.substr(0, second_end);
    if (!key_line.empty() && key_line.back() == '\r') key_line.remove_suffix(1);
    if (second_end != std::string_view::npos) {
        std::string_view after = rest.substr(second_end + 1);
        if (!std::all_of(after.begin(), after.end(), [](char c) { return c == '\n' || c == '\r'; }))
            return refuse("the key file has more than two lines");
    }
    auto key = base64_decode(key_line);
    if (!key) return refuse("the key line is not Base64");
    if (key->size() != 42) return refuse("the key line does not hold a 42-byte key");
    if (key->substr(0, 2) != "Ed") return refuse("the key is not an Ed25519 key");
    UpdatePublicKey parsed;
    std::copy_n(key->begin() + 2, 8, parsed.key_id.begin());
    std::copy_n(key->begin() + 10, 32, parsed.public_key.begin());
    return parsed;
}

}  // namespace tavo
