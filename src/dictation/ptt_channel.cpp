/*
 * Wraps a command in a script and evaluates it in the engine page; the && makes it do nothing
 * while __tavoPtt is unset.
 */
#include "dictation/ptt_channel.h"

#include "dictation/engine_page.h"

namespace tavo {

std::string ptt_command_script(const nlohmann::ordered_json& command) {
    return "window.__tavoPtt&&window.__tavoPtt.command(" +
           command.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + ")";
}

bool send_ptt_command(const App& app, const nlohmann::ordered_json& command) {
    return eval_in_engine_page(app, ptt_command_script(command));
}

}  // namespace tavo
