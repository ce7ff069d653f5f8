#pragma once
// The fill plan: located targets turned into the boxes the fill works through, each with the
// text of the sections that go into it.
#include <optional>
#include <string_view>
#include <vector>

#include "emr/locate_records.h"

namespace tavo {

// The first section with exactly this key, or none.
std::optional<SendSection> find_send_section(const std::vector<SendSection>& sections, std::string_view key);

// One entry per box, in the note order of its first section. A section is planned from its
// first "paste" target only; without a box or a click point it gets no entry. A box that
// overlaps an earlier one by more than 0.6 (intersection over union) joins it.
std::vector<FillTarget> plan_fill(const std::vector<SendSection>& sections, const std::vector<Target>& targets,
                                  bool strip_headings);

}  // namespace tavo
