import { test } from "node:test";
import assert from "node:assert/strict";
import { engineConfigFor, isStagingHost } from "../../src/frame/config";
import { HOSTS } from "./support/hosts";

test("engineConfigFor compares the whole host exactly", () => {
  const staging = {
    apiBase: "https://api-staging.tavo.test",
    socketUrl: "https://api-staging.tavo.test",
    socketPath: "/socket",
    routing: true,
  };
  const production = { apiBase: "https://api.tavo.test", socketUrl: "https://api.tavo.test", socketPath: "/socket/a/", routing: true };
  const rows: [string, object | null][] = [
    ["prod.tavo.test", production],
    ["app.tavo.test", staging],
    ["PROD.tavo.test", null],
    ["prod.tavo.test.", null],
    ["www.prod.tavo.test", null],
    ["prod.tavo.test.evil.example", null],
    ["tavo.test", null],
    ["api.tavo.test", null],
    ["", null],
  ];
  for (const [host, want] of rows) assert.deepEqual(engineConfigFor(host, HOSTS), want, host);
});

test("only the staging host is noted as staging", () => {
  assert.equal(isStagingHost("app.tavo.test", HOSTS), true);
  assert.equal(isStagingHost("prod.tavo.test", HOSTS), false);
  assert.equal(isStagingHost("APP.tavo.test", HOSTS), false);
});
