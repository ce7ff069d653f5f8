#pragma once
// The key under which a note's confirmed patient is remembered: the visit when the note
// came with one, else a hash of the note's normalised text, so the same copied note sent
// again finds its patient.
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// SipHash-1-3 with both keys 0 over the bytes and one 0xFF byte, as lowercase hexadecimal
// without padding.
std::string note_text_hash(std::string_view bytes);

// "visit:{id}" with a visit id, else "note:{hash}" of `normalize_note_text(text)`.
std::string note_key(std::string_view text, const std::optional<std::string>& visit_id);

}  // namespace tavo
