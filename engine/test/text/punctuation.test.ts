import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { applySpokenPunctuation, lowerIfCommon } from "../../src/text/punctuation";
import { COMMON_WORDS } from "../../src/text/punctuation-tables";

type Row = [input: string | string[], want: string, language?: string];

function run(rows: Row[]) {
  for (const [input, want, language] of rows) {
    assert.equal(applySpokenPunctuation(input, language), want, `${JSON.stringify(input)} (${language ?? "none"})`);
  }
}

describe("spoken punctuation, English", () => {
  test("marks and their spacing", () => run([
    ["pain comma nausea", "pain, nausea"],
    ["comma pain", "pain"],
    ["pain semicolon nausea question mark", "pain; nausea?"],
    ["pain semi-colon nausea exclamation point", "pain; nausea!"],
    ["stable full stop next visit", "stable. Next visit"],
    ["stable comma period", "stable."],
    ["stable period comma", "stable."],
    ["pain dash severe", "pain - severe"],
    ["follow hyphen up", "follow-up"],
    ["pain open paren left side close paren", "pain (left side)"],
    ["pain open bracket left close bracket comma nausea", "pain (left), nausea"],
  ]));

  test("layout words", () => run([
    ["one new paragraph new paragraph two", "one\n\nTwo"],
    ["history new line exam next line plan", "history\nExam\nPlan"],
    ["stable period new paragraph plan", "stable.\n\nPlan"],
    ["Hello. new line world", "Hello\nWorld"],
  ]));

  test("guarded words stay words in their ordinary use", () => run([
    ["last period was two weeks ago", "last period was two weeks ago"],
    ["the sigmoid colon was normal", "the sigmoid colon was normal"],
    ["a two-week period of rest", "a two-week period of rest"],
    ["her period started yesterday", "her period started yesterday"],
    ["colon cancer screening", "colon cancer screening"],
  ]));

  test("guarded words become marks where the context says so", () => run([
    ["no acute distress period", "no acute distress."],
    ["impression colon normal study", "impression: normal study"],
    ["stable period new line plan", "stable.\nPlan"],
    ["stable period comma", "stable."],
    ["pain, period", "pain."],
    ["plan colon", "plan:"],
  ]));

  test("a guarded period mid-segment with no clue stays a word", () => run([
    ["He saw Dr. Brown period Then left", "He saw Dr. Brown period Then left"],
    ["the patient has a long history colon of reflux and more words here", "the patient has a long history colon of reflux and more words here"],
  ]));

  test("the recogniser's own sentence marks are dropped and capitals lowered", () => run([
    [["The patient is stable.", "No acute distress."], "The patient is stable no acute distress"],
    [["The patient is stable.", "Which is good."], "The patient is stable which is good"],
    [["Pain was severe.", "Smith reported comma Smith was seen"], "Pain was severe Smith reported, Smith was seen"],
    ["seen by Dr. Smith", "seen by Dr. Smith"],
    ["pain comma. next", "pain, next"],
  ]));

  test("names and kept capitals", () => run([
    [["Seen by Grace.", "Hope is here."], "Seen by Grace Hope is here"],
    [["Stable.", "Will Smith called."], "Stable Will Smith called"],
    [["Stable.", "Will return tomorrow."], "Stable will return tomorrow"],
    // a surname that is also a dictionary word, used mid-sentence elsewhere
    [["Referred by Dr Baker.", "Baker agrees."], "Referred by Dr Baker Baker agrees"],
    [["Stable.", "Baker agrees."], "Stable baker agrees"],
  ]));
});

describe("spoken punctuation, own languages", () => {
  test("French", () => run([
    ["douleur virgule nausée point à la ligne examen normal", "douleur, nausée.\nExamen normal", "fra"],
    ["Impression deux points normal", "Impression: normal", "fra"],
    ["ouvrez la parenthèse gauche fermez la parenthèse", "(gauche)", "fra"],
    ["Glasgow 2 points", "Glasgow 2 points", "fra"],
    ["Résultat 2 points", "Résultat:", "fra"],
    ["le point de ponction est propre", "le point de ponction est propre", "fra"],
    ["stable point Il rentre", "stable. Il rentre", "fra"],
    ["douleur point d'interrogation", "douleur?", "fra"],
    ["douleur point d’exclamation", "douleur!", "fra"],
    [["Le patient est stable.", "Pas de détresse."], "Le patient est stable. Pas de détresse.", "fr-CA"],
  ]));

  test("French decimal comma between numbers stays a word", () => run([
    ["deux virgule cinq milligrammes", "deux virgule cinq milligrammes", "fra"],
    ["2 virgule 5", "2 virgule 5", "fra"],
    ["douleur virgule trois jours", "douleur, trois jours", "fra"],
    ["deux virgule un", "deux, un", "fra"],
  ]));

  test("Spanish", () => run([
    ["estado de coma", "estado de coma", "spa"],
    ["coma diabetico", "coma diabetico", "spa"],
    ["dolor coma", "dolor,", "spa"],
    ["paciente estable punto y aparte sin dolor", "paciente estable.\nSin dolor", "spa"],
    ["presión dos puntos normal", "presión: normal", "spa"],
    ["abre paréntesis derecho cierra paréntesis", "(derecho)", "spa"],
    ["dolor punto y coma náuseas", "dolor; náuseas", "es"],
  ]));

  test("Portuguese", () => run([
    ["paciente estável vírgula sem dor ponto final", "paciente estável, sem dor.", "por"],
    ["o ponto de inserção está limpo", "o ponto de inserção está limpo", "por"],
    ["conclusão dois pontos normal", "conclusão: normal", "por"],
    ["dor ponto parágrafo exame normal", "dor.\n\nExame normal", "por"],
    ["dois vírgula cinco", "dois vírgula cinco", "pt-BR"],
    ["dor hífen leve", "dor-leve", "por"],
  ]));

  test("English entries still apply in own-language mode", () => run([
    ["dolor comma náuseas", "dolor, náuseas", "spa"],
  ]));
});

describe("lowerIfCommon", () => {
  test("rules by mode", () => {
    const rows: [string, Parameters<typeof lowerIfCommon>[1], string][] = [
      ["The", {}, "the"],
      ["Pneumonia", {}, "pneumonia"],
      ["Tables", {}, "tables"],
      ["Grace", {}, "Grace"],
      ["Will", { beforeName: true }, "Will"],
      ["Will", {}, "will"],
      ["Metformin", {}, "Metformin"],
      ["Monday", {}, "Monday"],
      ["Baker", { keep: new Set(["baker"]) }, "Baker"],
      ["NASA", {}, "NASA"],
      ["Pneumonia", { language: "fra" }, "Pneumonia"],
      ["The", { language: "spa" }, "the"],
    ];
    for (const [word, opts, want] of rows) assert.equal(lowerIfCommon(word, opts), want, `${word} ${JSON.stringify({ ...opts, keep: undefined })}`);
  });

  test("the common words table holds 485 words", () => {
    assert.equal(COMMON_WORDS.size, 485);
  });
});
