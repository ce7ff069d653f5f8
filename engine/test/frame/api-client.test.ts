import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiError } from "../../src/frame/api-error";
import { apiClient } from "../../src/frame/api-client";
import { ReplyCheckError } from "../../src/frame/reply-check";
import { FakeFetch, json } from "./support/fake-fetch";
import { PRODUCTION } from "./support/hosts";

const ID1 = "5f0c2b1e-8d4a-4c3b-9a2e-1f2e3d4c5b6a";
const ID2 = "6a1d3c2f-9e5b-4d4c-8b3f-2a3f4e5d6c7b";
const ID3 = "7b2e4d3a-0f6c-4e5d-9c4a-3b4a5f6e7d8c";

function template(id: string, name: string, optionalText: string | null) {
  return { public_id: id, name, headers: [], optionalText, isDefault: false, createdAt: "2024-01-01T00:00:00Z" };
}

const marker = (json: object, body = "Body") => `<!-- tavo:dictation ${JSON.stringify(json)} -->\n${body}`;

test("templates reads every page by cursor and keeps the marked ones in order", async () => {
  const fake = new FakeFetch()
    .on(
      "GET /api/v2/templates?limit=100&kind=dictation",
      json({
        items: [
          template(ID1.toUpperCase(), "Chest", marker({ v: 1, aliases: ["CXR"], rules: "r" }, "Lungs: [clear]")),
          template(ID2, "Unmarked", "just text"),
        ],
        nextCursor: ID3.toUpperCase(),
      }),
    )
    .on(
      `GET /api/v2/templates?limit=100&kind=dictation&cursor=${ID3}`,
      json({ items: [template(ID3, "SOAP", marker({ v: 1, source: "conversation" }, ""))], nextCursor: null }),
    )
    .install();
  const templates = await apiClient(PRODUCTION).templates();
  assert.deepEqual(fake.paths(), [
    "GET /api/v2/templates?limit=100&kind=dictation",
    `GET /api/v2/templates?limit=100&kind=dictation&cursor=${ID3}`,
  ]);
  assert.deepEqual(templates, [
    { id: ID1, name: "Chest", aliases: ["CXR"], body: "Lungs: [clear]", rules: "r", source: "dictation" },
    { id: ID3, name: "SOAP", aliases: [], body: "", rules: "", source: "conversation" },
  ]);
});

test("templates fails on a bad page and on a cursor given twice", async () => {
  new FakeFetch()
    .on("GET /api/v2/templates?limit=100&kind=dictation", json({ items: [], nextCursor: ID1 }))
    .on(`GET /api/v2/templates?limit=100&kind=dictation&cursor=${ID1}`, json({ items: [template("not-a-uuid", "x", null)], nextCursor: null }))
    .install();
  await assert.rejects(apiClient(PRODUCTION).templates(), (e: unknown) => e instanceof ReplyCheckError && /items\.0\.public_id/.test(e.message));

  new FakeFetch()
    .on("GET /api/v2/templates?limit=100&kind=dictation", json({ items: [], nextCursor: ID1 }))
    .on(`GET /api/v2/templates?limit=100&kind=dictation&cursor=${ID1}`, json({ items: [], nextCursor: ID1 }))
    .install();
  await assert.rejects(apiClient(PRODUCTION).templates(), /page it gave before/);
});

test("checked replies that do not match their schema fail the operation", async () => {
  const client = apiClient(PRODUCTION);
  const guard = { pass: true, missing: [], unexpected: [], duplicated: [], format: false };
  const fill = { report: "r", changedLines: [0], guard, route: "primary", model: "m", durationMilliseconds: 5 };
  const rows: { name: string; route: string; reply: unknown; call: () => Promise<unknown>; ok: boolean }[] = [
    { name: "fill ok, notStated defaults", route: "POST /api/v2/dictation-reports", reply: fill, call: () => client.fill({ template: "t", dictation: "d", continuing: false }), ok: true },
    { name: "fill bad route", route: "POST /api/v2/dictation-reports", reply: { ...fill, route: "other" }, call: () => client.fill({ template: "t", dictation: "d", continuing: false }), ok: false },
    { name: "fill negative duration", route: "POST /api/v2/dictation-reports", reply: { ...fill, durationMilliseconds: -1 }, call: () => client.fill({ template: "t", dictation: "d", continuing: false }), ok: false },
    { name: "translate missing text", route: "POST /api/v2/dictation-translations", reply: { translated: true, language: null, durationMilliseconds: 1 }, call: () => client.translate({ text: "x" }), ok: false },
    { name: "edit facts default", route: "POST /api/v2/selection-edits", reply: { text: "t", changed: true, blocked: false, durationMilliseconds: 1 }, call: () => client.editSelection({ text: "a", instruction: "b" }), ok: true },
    { name: "edit blocked not bool", route: "POST /api/v2/selection-edits", reply: { text: "t", changed: true, blocked: "no", durationMilliseconds: 1 }, call: () => client.editSelection({ text: "a", instruction: "b" }), ok: false },
    { name: "languages", route: "GET /api/v2/settings/options", reply: { visitRetentionPeriods: [], transcriptionLanguages: [{ id: 1, name: "English", code: "eng" }], styles: [], formats: [] }, call: () => client.languages(), ok: true },
    { name: "languages id not integer", route: "GET /api/v2/settings/options", reply: { visitRetentionPeriods: [], transcriptionLanguages: [{ id: 1.5, name: "English", code: null }], styles: [], formats: [] }, call: () => client.languages(), ok: false },
    { name: "macros not a list", route: "GET /api/v2/macros", reply: { items: {} }, call: () => client.macros(), ok: false },
    { name: "route path off its slot", route: "POST /api/v2/transcription-routes", reply: { reservationId: "r", generation: 1, slot: "a", path: "/socket/b/", expiresAt: "t" }, call: () => client.route(), ok: false },
  ];
  for (const row of rows) {
    new FakeFetch().on(row.route, json(row.reply)).install();
    const outcome = await row.call().then(() => "ok", (e: unknown) => e);
    if (row.ok) assert.equal(outcome, "ok", row.name);
    else assert.ok(outcome instanceof ReplyCheckError, `${row.name}: ${String(outcome)}`);
  }

  new FakeFetch().on("POST /api/v2/dictation-reports", json(fill)).install();
  const reply = await client.fill({ template: "t", dictation: "d", continuing: false });
  assert.deepEqual(reply.guard.notStated, []);
});

test("fill is sent once more without the language when the service answers 400", async () => {
  const request = { template: "t", dictation: "d", continuing: false, language: "spa" };
  const good = { report: "r", changedLines: [], guard: { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] }, route: "fallback", model: "m", durationMilliseconds: 1 };
  const rows: { name: string; request: object; answers: Response[]; bodies: object[]; ok: boolean }[] = [
    { name: "400 with language", request, answers: [json({ error: { code: "BAD_REQUEST" } }, 400), json(good)], bodies: [request, { template: "t", dictation: "d", continuing: false }], ok: true },
    { name: "400 twice", request, answers: [json({}, 400), json({}, 400)], bodies: [request, { template: "t", dictation: "d", continuing: false }], ok: false },
    { name: "400 without language", request: { template: "t", dictation: "d", continuing: true }, answers: [json({}, 400), json(good)], bodies: [{ template: "t", dictation: "d", continuing: true }], ok: false },
    { name: "500 with language", request, answers: [json({}, 500), json(good)], bodies: [request], ok: false },
  ];
  for (const row of rows) {
    const fake = new FakeFetch().on("POST /api/v2/dictation-reports", ...row.answers).install();
    const outcome = await apiClient(PRODUCTION).fill(row.request as never).then(() => "ok", (e: unknown) => e);
    assert.deepEqual(fake.calls.map((c) => c.body), row.bodies, row.name);
    if (row.ok) assert.equal(outcome, "ok", row.name);
    else assert.ok(outcome instanceof ApiError, row.name);
  }
});

test("me reads its members one by one", async () => {
  const rows: [string, unknown, object][] = [
    ["full", { email: "a@b.c", public_id: "acc", earlyAccess: ["x", 3, "y"], preferences: { transcriptionLanguageId: 4, dictationStyle: "verbatim" } },
      { email: "a@b.c", accountId: "acc", earlyAccess: ["x", "y"], transcriptionLanguageId: 4, dictationStyle: "verbatim" }],
    ["odd types", { email: 1, public_id: null, earlyAccess: "x", preferences: { transcriptionLanguageId: "4", dictationStyle: "loud" } },
      { email: "", accountId: "", earlyAccess: [], transcriptionLanguageId: null, dictationStyle: "smart" }],
    ["not an object", [1], { email: "", accountId: "", earlyAccess: [], transcriptionLanguageId: null, dictationStyle: "smart" }],
  ];
  for (const [name, reply, want] of rows) {
    new FakeFetch().on("GET /api/v2/me", json(reply)).install();
    assert.deepEqual(await apiClient(PRODUCTION).me(), want, name);
  }
});

test("macros keep the items with a name and details", async () => {
  new FakeFetch()
    .on("GET /api/v2/macros", json({ items: [
      { public_id: ID1, name: "  Normal chest ", section: null, details: "Lungs clear." },
      { public_id: ID2, name: " ", section: null, details: "x" },
      { public_id: ID3, name: "Empty", section: "s", details: "  " },
      { public_id: ID3, name: null, section: null, details: "y" },
    ] }))
    .install();
  assert.deepEqual(await apiClient(PRODUCTION).macros(), [{ name: "Normal chest", text: "Lungs clear." }]);
});

test("save creates or updates, with the id as one path segment", async () => {
  const report = { title: "T", report: "R", dictations: ["d"], templatePublicId: ID1 };
  const fake = new FakeFetch()
    .on("POST /api/v2/dictated-reports", json({ public_id: "new" }, 201))
    .on("PUT /api/v2/dictated-reports/a%2Fb%3Fc", json({ public_id: "a/b?c" }))
    .install();
  const client = apiClient(PRODUCTION);
  assert.equal(await client.save(report), "new");
  assert.equal(await client.save(report, "a/b?c"), "a/b?c");
  assert.deepEqual(fake.paths(), ["POST /api/v2/dictated-reports", "PUT /api/v2/dictated-reports/a%2Fb%3Fc"]);
  assert.deepEqual(fake.calls[1]!.body, report);
});

test("realtimeToken needs a non-empty token", async () => {
  const rows: [unknown, string | null][] = [[{ token: "tok" }, "tok"], [{ token: "" }, null], [{ token: 5 }, null], [null, null]];
  for (const [reply, want] of rows) {
    const fake = new FakeFetch().on("POST /api/auth/realtime-token", json(reply)).install();
    const outcome = await apiClient(PRODUCTION).realtimeToken().then((t) => t, (e: unknown) => e);
    assert.deepEqual(fake.calls[0]!.body, {});
    if (want !== null) assert.equal(outcome, want);
    else assert.ok(outcome instanceof ApiError && outcome.status === 401 && outcome.code === "NO_TOKEN", JSON.stringify(reply));
  }
});

test("route asks for nothing without routing", async () => {
  const fake = new FakeFetch()
    .on("POST /api/v2/transcription-routes", json({ reservationId: "r1", generation: 2, slot: "b", path: "/socket/b/", expiresAt: "soon" }))
    .install();
  assert.equal(await apiClient({ ...PRODUCTION, routing: false }).route(), null);
  assert.equal(fake.calls.length, 0);
  assert.deepEqual(await apiClient(PRODUCTION).route(), { path: "/socket/b/", reservationId: "r1" });
  assert.deepEqual(fake.calls[0]!.body, {});
});

test("setDictationStyle patches the preference", async () => {
  const fake = new FakeFetch().on("PATCH /api/v2/me/preferences", json({})).install();
  await apiClient(PRODUCTION).setDictationStyle("verbatim");
  assert.deepEqual(fake.calls[0]!.body, { dictationStyle: "verbatim" });
});
