/*
 * Turns raw build values into the one application context, going from configuration to permission
 * table and stopping at the first value that does not parse. The result is kept in a process-wide
 * cell, so callers must build it before they read it and handle a null pointer until then.
 */
#include "pages/app_context.h"

#include <stdexcept>

#include "build_values.h"
#include "pages/embedded_assets.h"
#include "platform/once_cell.h"
#include "shell/version.h"

namespace tavo {
namespace {

platform::OnceCell<AppContext>& context_cell() {
    // Created on first use, so the order in which static objects are set up does not matter.
    static platform::OnceCell<AppContext> cell;
    return cell;
}

}  // namespace

std::expected<AppContext, std::string> generated_context(const ConfigInputs& inputs, const EmbeddedPages& pages) {
    auto config = make_app_config(inputs);
    if (!config) return std::unexpected(config.error());
    auto manifests = permission_manifests();
    auto grants = permission_grants(inputs.production_origin, inputs.staging_origin);
    // Resolved before the manifests are moved into the context below; after that move the list
    // would be empty.
    auto permissions = resolve_permission_table(manifests, grants);
    if (!permissions) return std::unexpected(permissions.error());
    return AppContext{std::move(*config), std::move(manifests), std::move(*permissions), pages, std::nullopt};
}

void build_app_context() {
    ConfigInputs inputs{app_version(), std::string(build::app_identifier), std::string(build::production_origin),
                        std::string(build::staging_origin), std::string(build::update_public_key)};
    auto context = generated_context(inputs, embedded::embedded_pages());
    if (!context) throw std::runtime_error(context.error());
    context_cell().set(std::move(*context));
}

const AppContext* app_context() { return context_cell().get(); }

}  // namespace tavo
