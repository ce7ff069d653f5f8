#pragma once
#include <cstdint>
#include <vector>

#include "platform/process_list.h"

namespace fakes {

class FakeProcessList : public platform::ProcessList {
public:
    std::vector<std::uint32_t> pids;
    std::vector<std::uint32_t> same_user_processes() override { return pids; }
};

}  // namespace fakes
