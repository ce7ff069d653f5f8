// A fake service for the report side: fills answer with the template text,
// then the dictation; every request is recorded; answers can be held.
import type { DictationTemplate, FillReply, FillRequest, SavedReport, TranslateReply, TranslateRequest } from "../../src/frame/api-client";
import type { ReportClient } from "../../src/reports/dictation-report";

export const CHEST_CT: DictationTemplate = {
  id: "0b6e2f1a-4c3d-4e5f-8a9b-1c2d3e4f5a6b", name: "Chest CT", aliases: ["CT chest"], body: "Lungs: [lungs]\nNodules: [nodules]", rules: "Use mm.",
};
export const KNEE: DictationTemplate = { id: "1c7f3a2b-5d4e-4f6a-9b0c-2d3e4f5a6b7c", name: "Knee MRI", aliases: [], body: "Knee: []", rules: "" };
export const SOAP: DictationTemplate = {
  id: "2d8a4b3c-6e5f-4a7b-8c1d-3e4f5a6b7c8d", name: "SOAP note", aliases: [], body: "S: []\nO: []", rules: " ", source: "conversation",
};

interface Held<T> {
  release(): void;
  fail(error: unknown): void;
  readonly promise: Promise<T>;
}

function held<T>(answer: () => T): Held<T> {
  let release!: () => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    release = () => resolve(answer());
    fail = reject;
  });
  return { release, fail, promise };
}

export class FakeReportService implements ReportClient {
  fills: FillRequest[] = [];
  saves: { body: SavedReport; id: string | null }[] = [];
  translations: TranslateRequest[] = [];
  fillFails: unknown = null;
  saveFails: unknown = null;
  holdFills = false;
  holdSaves = false;
  heldFills: Held<FillReply>[] = [];
  heldSaves: Held<string | null>[] = [];
  translateAs: string | null = null;
  reportSuffix = "";
  guard: FillReply["guard"] = { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] };
  private ids = 0;
  now = 0;

  answer(input: FillRequest): FillReply {
    return {
      report: `${input.template}\n${input.dictation}${this.reportSuffix}`,
      changedLines: [1], guard: this.guard, route: "primary", model: "fake", durationMilliseconds: 5,
    };
  }

  async fill(input: FillRequest): Promise<FillReply> {
    this.fills.push(input);
    this.now += 7;
    if (this.fillFails) throw this.fillFails;
    if (!this.holdFills) return this.answer(input);
    const h = held(() => this.answer(input));
    this.heldFills.push(h);
    return h.promise;
  }

  async translate(request: TranslateRequest): Promise<TranslateReply> {
    this.translations.push(request);
    return { text: this.translateAs ?? request.text, translated: this.translateAs !== null, language: null, durationMilliseconds: 3 };
  }

  async save(body: SavedReport, id?: string | null): Promise<string | null> {
    this.saves.push({ body, id: id ?? null });
    if (this.saveFails) throw this.saveFails;
    const answer = () => id ?? `report-${++this.ids}`;
    if (!this.holdSaves) return answer();
    const h = held(answer);
    this.heldSaves.push(h);
    return h.promise;
  }
}
