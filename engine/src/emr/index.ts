// The Send to EMR part of the engine: the visit whose note is sent, and the
// two service procedures whose answers are checked before they go back.
import { contract } from "../frame/contract";
import type { EmrContext, EmrHandlers } from "../frame/emr-bridge";
import { checkReply } from "../frame/reply-check";
import { visitRequest } from "./visit";

async function locate(body: unknown, context: EmrContext): Promise<unknown> {
  return checkReply(contract.emr.locate, await context.request("/api/v2/emr/locate", { json: body }));
}

async function verify(body: unknown, context: EmrContext): Promise<unknown> {
  return checkReply(contract.emr.verify, await context.request("/api/v2/emr/verify", { json: body }));
}

export const emrPart: EmrHandlers = {
  visit: (body, context) => visitRequest(body, context),
  locate,
  verify,
};
