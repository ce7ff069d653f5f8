#pragma once
// The running processes of the user this program runs as, as a capability of the Desktop port.
#include <cstdint>
#include <vector>

namespace platform {

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Ids of the processes that run under this program's user, this one included.
    virtual std::vector<std::uint32_t> same_user_processes() = 0;
};

}  // namespace platform
