#include "emr/note_key.h"

#include <highwayhash/sip_hash.h>

#include <fmt/format.h>

#include "emr/sections.h"

namespace tavo {

std::string note_text_hash(std::string_view bytes) {
    std::string hashed(bytes);
    hashed.push_back('\xff');
    const highwayhash::HH_U64 key[2] = {0, 0};
    return fmt::format("{:x}", highwayhash::SipHash13(key, hashed.data(), hashed.size()));
}

std::string note_key(std::string_view text, const std::optional<std::string>& visit_id) {
    if (visit_id) return "visit:" + *visit_id;
    return "note:" + note_text_hash(normalize_note_text(text));
}

}  // namespace tavo
