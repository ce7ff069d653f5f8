/*
 * Holds one process-wide atomic flag, false until the watch sets it.
 */
#include "settings/key_hook_state.h"

namespace tavo {

std::atomic<bool>& hook_running() {
    static std::atomic<bool> running{false};
    return running;
}

}  // namespace tavo
