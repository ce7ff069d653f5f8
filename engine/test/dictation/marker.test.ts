import { test } from "node:test";
import assert from "node:assert/strict";
import { parseDictationMarker } from "../../src/dictation/marker";

const line = (json: string) => `<!-- tavo:dictation ${json} -->`;

test("parseDictationMarker", () => {
  const aliases11 = JSON.stringify({ v: 1, aliases: Array.from({ length: 11 }, (_, i) => `a${i}`) });
  const rows: [string, string | null | undefined, object | null][] = [
    ["no text", null, null],
    ["other text", "Chest template", null],
    ["no closing", `<!-- tavo:dictation {"v":1}\nbody`, null],
    ["closing on a later line", `<!-- tavo:dictation {"v":1}\nx -->`, null],
    ["v 2", line('{"v":2}'), null],
    ["eleven aliases", line(aliases11), null],
    ["alias not text", line('{"v":1,"aliases":["a",2]}'), null],
    ["rules too long", line(JSON.stringify({ v: 1, rules: "r".repeat(4001) })), null],
    ["unreadable JSON", line("{v:1}"), null],
    ["not an object", line("[1]"), null],
    ["bare marker, no body", line('{"v":1}'), { aliases: [], body: "", rules: "", source: "dictation" }],
    ["body after the first line", `${line('{"v":1,"source":"conversation"}')}\nA\nB`, { aliases: [], body: "A\nB", rules: "", source: "conversation" }],
    ["other source reads as dictation", line('{"v":1,"source":"radio","extra":true}'), { aliases: [], body: "", rules: "", source: "dictation" }],
    ["aliases cleaned", line(JSON.stringify({ v: 1, aliases: [" Chest \t x-ray ", "chest X-RAY", "  ", "c".repeat(90)] })),
      { aliases: ["Chest x-ray", "c".repeat(80)], body: "", rules: "", source: "dictation" }],
    ["a marker line ending in CR LF is not a marker line", `${line('{"v":1}')}\r\nBody`, null],
    ["CR LF kept in the body", `${line('{"v":1}')}\nA\r\nB`, { aliases: [], body: "A\r\nB", rules: "", source: "dictation" }],
    ["aliases cut at 80 UTF-16 units", line(JSON.stringify({ v: 1, aliases: ["😀".repeat(41)] })),
      { aliases: ["😀".repeat(40)], body: "", rules: "", source: "dictation" }],
    ["rules line ends and trim", line(JSON.stringify({ v: 1, rules: "  a\r\nb\rc  " })), { aliases: [], body: "", rules: "a\nb\nc", source: "dictation" }],
  ];
  for (const [name, input, want] of rows) assert.deepEqual(parseDictationMarker(input), want, name);
});
