// `page_loaded`: a service page in the main window reports its load.
#include "pages/command_args.h"
#include "pages/command_bodies.h"
#include "pages/page_load.h"

namespace tavo {

AppCommandReply page_loaded_command(const AppCommandCall& call) {
    CommandArgs args(call.command, call.args);
    auto status = args.optional_u16("status");
    if (!status) return std::unexpected(status.error());
    if (call.label == "main") page_loaded(call.app, *status);
    return null_reply();
}

}  // namespace tavo
