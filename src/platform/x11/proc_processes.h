#pragma once
// Processes as /proc shows them.
#include "platform/windows.h"

namespace platform::x11 {

class ProcProcesses final : public Processes {
public:
    std::uint32_t own_process_id() override;
    // /proc/PID/exe; an executable replaced since it started loses the " (deleted)" mark.
    std::optional<std::string> image_path(std::uint32_t pid) override;
};

}  // namespace platform::x11
