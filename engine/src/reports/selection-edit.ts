// A selection rewrite: the transcript is the instruction, the service rewrites
// the selection, and the result event carries what changed.
import type { SelectionEditReply, SelectionEditRequest } from "../frame/api-client";
import { isApiError } from "../frame/api-error";
import type { PttEvent } from "../frame/ptt-hook";
import { lineChangeSummary, wordDiff } from "./word-diff";

export interface SelectionEdit {
  id: number;
  selection: string;
  instruction: string;
  // The session's language as it holds it, "detect" included.
  language: string | null;
}

export async function runSelectionEdit(
  client: { editSelection(request: SelectionEditRequest): Promise<SelectionEditReply> },
  edit: SelectionEdit,
): Promise<PttEvent> {
  const { id, selection, instruction, language } = edit;
  const request: SelectionEditRequest = { text: selection, instruction };
  if (language) request.language = language;
  try {
    const answer = await client.editSelection(request);
    return {
      type: "result",
      id,
      kind: "edit",
      before: selection,
      after: answer.text,
      changed: answer.changed,
      blocked: answer.blocked,
      facts: answer.facts.map((f) => f.fact),
      summary: lineChangeSummary(selection, answer.text),
      diff: wordDiff(selection.trim(), answer.text.trim()),
    };
  } catch (error) {
    return { type: "error", id, code: isApiError(error) && error.status === 401 ? "signed-out" : "edit-failed" };
  }
}
