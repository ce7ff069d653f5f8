import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiError } from "../../src/frame/api-error";
import { apiRequest } from "../../src/frame/api-request";
import { emrRequest } from "../../src/frame/emr-bridge";
import { assistErrorText, emrErrorText } from "../../src/frame/error-text";
import { empty, FakeFetch, json, text } from "./support/fake-fetch";
import { PRODUCTION } from "./support/hosts";

test("apiRequest sends the page's cookies, no caching and JSON headers", async () => {
  const rows = [
    { name: "get", options: {}, method: "GET", body: undefined, contentType: undefined },
    { name: "json body posts", options: { json: { a: 1 } }, method: "POST", body: '{"a":1}', contentType: "application/json" },
    { name: "named method", options: { method: "PATCH", json: { b: 2 } }, method: "PATCH", body: '{"b":2}', contentType: "application/json" },
    { name: "falsy json still a body", options: { json: null }, method: "POST", body: "null", contentType: "application/json" },
  ];
  for (const row of rows) {
    const fake = new FakeFetch().on(`${row.method} /api/v2/x`, json({ ok: true })).install();
    const signal = new AbortController().signal;
    assert.deepEqual(await apiRequest(PRODUCTION, "/api/v2/x", { ...row.options, signal }), { ok: true }, row.name);
    const call = fake.calls[0]!;
    assert.equal(call.url, "https://api.tavo.test/api/v2/x", row.name);
    assert.equal(call.init.method, row.method, row.name);
    assert.equal(call.init.credentials, "include", row.name);
    assert.equal(call.init.cache, "no-store", row.name);
    assert.equal(call.init.signal, signal, row.name);
    assert.equal(call.init.body, row.body, row.name);
    const headers = call.init.headers as Record<string, string>;
    assert.equal(headers.Accept, "application/json", row.name);
    assert.equal(headers["Content-Type"], row.contentType, row.name);
  }
});

test("apiRequest reads replies and fails with the service's status and code", async () => {
  const rows: { name: string; reply: Response; result?: unknown; status?: number; code?: string }[] = [
    { name: "204 is null", reply: empty(204), result: null },
    { name: "200 JSON", reply: json([1, 2]), result: [1, 2] },
    { name: "error.code", reply: json({ error: { code: "NOT_FOUND", message: "x" } }, 404), status: 404, code: "NOT_FOUND" },
    { name: "body code", reply: json({ code: "RATE" }, 429), status: 429, code: "RATE" },
    { name: "error.code wins", reply: json({ error: { code: "A" }, code: "B" }, 400), status: 400, code: "A" },
    { name: "non-text code", reply: json({ error: { code: 7 } }, 400), status: 400, code: "" },
    { name: "unreadable body", reply: text("<html>", 502), status: 502, code: "" },
    { name: "empty body", reply: empty(500), status: 500, code: "" },
  ];
  for (const row of rows) {
    new FakeFetch().on("GET /p", row.reply).install();
    const outcome = await apiRequest(PRODUCTION, "/p").then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    if (row.status === undefined) {
      assert.deepEqual(outcome, { value: row.result }, row.name);
      continue;
    }
    assert.ok("error" in outcome && outcome.error instanceof ApiError, row.name);
    const error = (outcome as { error: ApiError }).error;
    assert.equal(error.name, "ApiError", row.name);
    assert.equal(error.status, row.status, row.name);
    assert.equal(error.code, row.code, row.name);
    assert.equal(error.message, `TAVO API ${row.status} ${row.code}`, row.name);
  }
});

test("an ApiError without a code ends its message with a blank", () => {
  assert.equal(new ApiError(500, "").message, "TAVO API 500 ");
});

test("apiRequest refuses addresses outside the API origin", async () => {
  const fake = new FakeFetch().install();
  for (const path of ["//evil.example/x", "https://evil.example/api", "http://api.tavo.test/x", "https://api.tavo.test:8443/x"]) {
    await assert.rejects(apiRequest(PRODUCTION, path), /outside the API origin/, path);
  }
  assert.equal(fake.calls.length, 0);
});

test("emrErrorText", () => {
  const long = "é".repeat(299) + "😀" + "tail";
  const rows: [string, number, unknown, string][] = [
    ["503", 503, null, "Send to EMR is not available for this account yet"],
    ["401", 401, null, "Sign in to TAVO first"],
    ["403", 403, { error: { message: "nope" } }, "Sign in to TAVO first"],
    ["404 message", 404, { error: { message: "Visit not found" } }, "Visit not found"],
    ["409 long message cut", 409, { error: { message: "x".repeat(500) } }, "x".repeat(300)],
    ["cut keeps a surrogate pair whole", 409, { error: { message: long } }, "é".repeat(299) + "😀"],
    ["409 without text message", 409, { error: { message: 12 } }, "TAVO API 409"],
    ["409 unreadable body", 409, null, "TAVO API 409"],
    ["404 message at the top only", 404, { message: "top" }, "TAVO API 404"],
    ["400 message ignored", 400, { error: { message: "bad" } }, "TAVO API 400"],
    ["500", 500, null, "TAVO API 500"],
  ];
  for (const [name, status, body, want] of rows) assert.equal(emrErrorText(status, body), want, name);
});

test("emrRequest reads the body only for 404 and 409, and reads 204 as JSON", async () => {
  const bodyRead: number[] = [];
  for (const status of [400, 404, 409, 503]) {
    let read = false;
    new FakeFetch()
      .on("GET /e", () => {
        const reply = json({ error: { message: "service words" } }, status);
        const original = reply.json.bind(reply);
        reply.json = () => ((read = true), original());
        return reply;
      })
      .install();
    await assert.rejects(emrRequest(PRODUCTION, "/e"));
    if (read) bodyRead.push(status);
  }
  assert.deepEqual(bodyRead, [404, 409]);

  new FakeFetch().on("POST /e", empty(204)).install();
  await assert.rejects(emrRequest(PRODUCTION, "/e", { json: {} }), SyntaxError);
  new FakeFetch().on("POST /e", json({ fine: true }, 201)).install();
  assert.deepEqual(await emrRequest(PRODUCTION, "/e", { json: {} }), { fine: true });
});

test("assistErrorText", () => {
  const rows: [string, unknown, string][] = [
    ["401", new ApiError(401, ""), "Sign in to TAVO first"],
    ["403", new ApiError(403, "FORBIDDEN"), "Learn mode is not on for this account"],
    ["404", new ApiError(404, ""), "TAVO does not have EMR Assist yet"],
    ["413", new ApiError(413, ""), "The EMR window is too large to send; make it smaller and try again"],
    ["429", new ApiError(429, ""), "Too many requests; wait a moment"],
    ["503", new ApiError(503, ""), "EMR Assist is not available right now"],
    ["500", new ApiError(500, "X"), "TAVO API 500"],
    ["other error", new TypeError("Failed to fetch"), "Failed to fetch"],
    ["string thrown", "boom", "request failed"],
    ["nothing thrown", undefined, "request failed"],
  ];
  for (const [name, failure, want] of rows) assert.equal(assistErrorText(failure), want, name);
});
