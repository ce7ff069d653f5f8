// Whether the account may record visits (the "ready" event's `visit`): only with
// the web app's visit hook, and then on the staging host or with early access.
export const VISIT_EARLY_ACCESS = "desktop-visit";

export function visitModeFor(args: { hookPresent: boolean; staging: boolean; earlyAccess: readonly string[] }): boolean {
  return args.hookPresent && (args.staging || args.earlyAccess.includes(VISIT_EARLY_ACCESS));
}
