// Checks a service reply against the output schema of its contract procedure.
import type { AnyContractProcedure } from "@orpc/contract";

export class ReplyCheckError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ReplyCheckError";
  }
}

interface Issue {
  readonly message: string;
  readonly path?: ReadonlyArray<PropertyKey | { readonly key: PropertyKey }> | undefined;
}

function issuePath(issue: Issue): string {
  const parts = (issue.path ?? []).map((part) => String(typeof part === "object" ? part.key : part));
  return parts.length ? parts.join(".") : "the top";
}

// The checked (and shaped) reply; a reply that does not match fails with the
// first problem found.
export async function checkReply(procedure: AnyContractProcedure, reply: unknown): Promise<unknown> {
  const schema = procedure["~orpc"].outputSchema;
  if (!schema) return reply;
  const result = await schema["~standard"].validate(reply);
  if (result.issues) {
    const first = result.issues[0];
    const detail = first ? `${first.message} at ${issuePath(first)}` : "no detail";
    throw new ReplyCheckError(`TAVO answered in an unexpected form: ${detail}`);
  }
  return result.value;
}
