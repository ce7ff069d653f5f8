// Spoken punctuation entries and the word sets of the capital-lowering rule.
// Spoken forms are written as a clinician says them; they are folded when
// the entry lists are built.

export type PunctuationKind = "punct" | "layout";

export interface EntrySpec {
  forms: string[];
  out: string;
  kind: PunctuationKind;
  before?: string;
  after?: string;
  heading?: boolean;
}

const P = "punct";
const L = "layout";

export const ENGLISH_ENTRIES: EntrySpec[] = [
  { forms: ["comma"], out: ",", kind: P },
  { forms: ["full stop", "full-stop"], out: ".", kind: P },
  { forms: ["semicolon", "semi colon", "semi-colon"], out: ";", kind: P },
  { forms: ["question mark"], out: "?", kind: P },
  { forms: ["exclamation mark", "exclamation point"], out: "!", kind: P },
  {
    forms: ["period"], out: ".", kind: P,
    before:
      "a, an, the, this, that, these, those, each, every, any, no, same, whole, entire, her, his, my, their, our, your, its, last, first, second, third, next, previous, prior, menstrual, week, day, month, year, hour, minute, time, trial, waiting, washout, grace, incubation, recovery, observation, refractory, postoperative, post-operative, postpartum, post-partum, perioperative, neonatal, follow-up, short, long, brief, extended, prolonged, symptom-free, asymptomatic, heavy, missed, light, irregular, painful, latent, silent, window, study, treatment, healing, initial, reporting, test, transition, rest",
    after: "of, was, were, is, has, had, lasted, lasting, started, began, ended, since, pain, cramps, flow, bleeding",
  },
  {
    forms: ["colon"], out: ":", kind: P, heading: true,
    before:
      "the, a, an, his, her, their, its, sigmoid, rectosigmoid, ascending, descending, transverse, right, left, proximal, distal, entire, whole, redundant, spastic, irritable, of, in, into, distended, normal, remaining, residual, mid",
    after:
      "cancer, cancers, polyp, polyps, mass, masses, wall, resection, carcinoma, adenocarcinoma, and, was, is, were, are, appears, appeared, showed, shows, cleanse, cleansing, prep, biopsy, biopsies, lesion, lesions, mucosa",
  },
  { forms: ["new paragraph", "next paragraph"], out: "\n\n", kind: L },
  { forms: ["new line", "next line", "newline"], out: "\n", kind: L },
  {
    forms: ["open paren", "open parenthesis", "open parentheses", "open bracket", "open brackets", "left paren", "left parenthesis", "left bracket"],
    out: "(", kind: L,
  },
  {
    forms: ["close paren", "close parenthesis", "close parentheses", "close bracket", "close brackets", "closed bracket", "closed paren", "right paren", "right parenthesis", "right bracket"],
    out: ")", kind: L,
  },
  { forms: ["hyphen"], out: "-", kind: L },
  { forms: ["dash"], out: " - ", kind: L },
];

export const FRENCH_ENTRIES: EntrySpec[] = [
  { forms: ["virgule"], out: ",", kind: P },
  { forms: ["point virgule", "point-virgule"], out: ";", kind: P },
  { forms: ["point d'interrogation"], out: "?", kind: P },
  { forms: ["point d'exclamation"], out: "!", kind: P },
  { forms: ["point final"], out: ".", kind: P },
  { forms: ["point à la ligne"], out: ".\n", kind: P },
  {
    forms: ["point"], out: ".", kind: P,
    before: "le, un, ce, cet, du, au, de, chaque, premier, dernier, bon, mauvais, seul",
    after: "de, du, des, a, sur",
  },
  { forms: ["deux points", "deux-points"], out: ":", kind: P, heading: true, before: "les, des, de, ces, ses, sur, en, a", after: "de, du" },
  {
    forms: ["2 points"], out: ":", kind: P, heading: true,
    before: "les, des, de, ces, ses, sur, en, a, avec, score, echelle, glasgow, apgar, perdu, gagne, plus, moins",
    after: "de, du, a, et",
  },
  { forms: ["nouvelle ligne", "retour à la ligne"], out: "\n", kind: L },
  { forms: ["nouveau paragraphe"], out: "\n\n", kind: L },
  {
    forms: ["ouvrez la parenthèse", "ouvrir la parenthèse", "ouvre la parenthèse", "ouvrez parenthèse", "ouvrir parenthèse", "parenthèse ouvrante"],
    out: "(", kind: L,
  },
  {
    forms: ["fermez la parenthèse", "fermer la parenthèse", "ferme la parenthèse", "fermez parenthèse", "fermer parenthèse", "parenthèse fermante"],
    out: ")", kind: L,
  },
  { forms: ["tiret"], out: " - ", kind: L },
];

export const SPANISH_ENTRIES: EntrySpec[] = [
  { forms: ["punto y coma"], out: ";", kind: P },
  { forms: ["signo de interrogación", "cierre de interrogación", "cerrar interrogación"], out: "?", kind: P },
  { forms: ["signo de exclamación", "cierre de exclamación", "cerrar exclamación"], out: "!", kind: P },
  { forms: ["punto y seguido", "punto final"], out: ".", kind: P },
  { forms: ["punto y aparte"], out: ".\n", kind: P },
  {
    forms: ["coma"], out: ",", kind: P,
    before: "en, un, el, del, de, estado, profundo",
    after: "inducido, profundo, diabetico, hepatico, etilico, barbiturico",
  },
  {
    forms: ["punto"], out: ".", kind: P,
    before: "un, el, este, ese, cada, ningun, al, del, de, en, primer, buen, mal",
    after: "de, del, en, a, al, y",
  },
  { forms: ["dos puntos"], out: ":", kind: P, heading: true, before: "los, de, unos", after: "de, del" },
  {
    forms: ["2 puntos"], out: ":", kind: P, heading: true,
    before: "los, de, unos, en, con, escala, glasgow, apgar, puntuacion, perdio, gano, mas, menos",
    after: "de, del, a, y",
  },
  { forms: ["nueva línea", "nuevo renglón", "siguiente línea"], out: "\n", kind: L },
  { forms: ["nuevo párrafo"], out: "\n\n", kind: L },
  { forms: ["abrir paréntesis", "abre paréntesis", "abra paréntesis"], out: "(", kind: L },
  { forms: ["cerrar paréntesis", "cierra paréntesis", "cierre paréntesis"], out: ")", kind: L },
  { forms: ["guion", "guión"], out: " - ", kind: L },
];

export const PORTUGUESE_ENTRIES: EntrySpec[] = [
  { forms: ["vírgula"], out: ",", kind: P },
  { forms: ["ponto e vírgula"], out: ";", kind: P },
  { forms: ["ponto de interrogação"], out: "?", kind: P },
  { forms: ["ponto de exclamação"], out: "!", kind: P },
  { forms: ["ponto final"], out: ".", kind: P },
  { forms: ["ponto parágrafo"], out: ".\n\n", kind: P },
  {
    forms: ["ponto"], out: ".", kind: P,
    before: "um, o, este, esse, cada, nenhum, do, no, de, em, primeiro, bom, ao",
    after: "de, do, da, em, no, na, e",
  },
  { forms: ["dois pontos"], out: ":", kind: P, heading: true, before: "os, de, uns", after: "de, do, da" },
  {
    forms: ["2 pontos"], out: ":", kind: P, heading: true,
    before: "os, de, uns, em, com, escore, escala, glasgow, apgar, nota, pontuacao, perdeu, ganhou, mais, menos, cerca, aproximadamente",
    after: "de, do, da, a, e",
  },
  { forms: ["nova linha", "próxima linha"], out: "\n", kind: L },
  { forms: ["novo parágrafo", "próximo parágrafo"], out: "\n\n", kind: L },
  { forms: ["abre parênteses", "abrir parênteses", "abre parêntese", "abrir parêntese"], out: "(", kind: L },
  { forms: ["fecha parênteses", "fechar parênteses", "fecha parêntese", "fechar parêntese"], out: ")", kind: L },
  { forms: ["travessão"], out: " - ", kind: L },
  { forms: ["hífen"], out: "-", kind: L },
];

export function wordSet(list: string): Set<string> {
  return new Set(list.split(",").map((w) => w.trim()).filter((w) => w.length > 0));
}

export const NAME_WORDS = wordSet(
  "grace, hope, faith, joy, mark, frank, jack, bill, dawn, april, june, august, smith, ruby, holly, ivy, iris, heather, daisy, lily, penny, sandy, carol, victor, dean, patience",
);

export const NAME_LEAD_WORDS = wordSet(
  "will, may, rose, march, pat, sue, rob, art, drew, chase, miles, rich, ray, gene, guy, sunny",
);

export const JOIN_WORDS = wordSet(
  "and, or, but, nor, which, who, whom, whose, with, without, including, presenting, radiating, associated, secondary, due, because, of, than, versus, plus, whereas",
);

export const FUNCTION_WORDS = wordSet(
  "a, an, the, of, to, and, or, but, with, without, for, from, in, on, at, by, as, than, his, her, their, its, my, your, our, this, that, these, those, is, are, was, were, be, been, has, have, had, very, no, not, into, onto, over, under, about, including",
);

export const ABBREVIATIONS = wordSet("dr, mr, mrs, ms, st, vs, etc, jr, sr, approx");

export const COMMON_WORDS = wordSet(
  "a, an, the, this, that, these, those, each, every, any, some, no, all, both, either, neither, another, other, such, me, my, mine, you, your, yours, he, him, his, she, her, hers, it, its, we, us, our, ours, they, them, their, theirs, myself, yourself, himself, herself, itself, ourselves, themselves, who, whom, whose, which, what, whatever, whichever, about, above, across, after, against, along, among, around, as, at, before, behind, below, beneath, beside, besides, between, beyond, by, despite, down, during, except, for, from, in, inside, into, like, near, of, off, on, onto, out, outside, over, past, per, since, than, through, throughout, till, to, toward, towards, under, until, up, upon, via, with, within, without, and, or, but, nor, so, yet, because, although, though, while, whereas, if, unless, whether, then, also, plus, versus, including, especially, not, only, just, even, still, already, again, ever, never, always, often, sometimes, usually, rarely, very, quite, too, more, most, less, least, much, many, few, several, is, am, are, was, were, be, been, being, has, have, had, having, do, does, did, done, doing, will, would, shall, should, can, could, may, might, must, get, gets, got, getting, go, goes, went, going, come, comes, came, make, makes, made, take, takes, took, taken, give, gives, gave, given, see, seen, saw, say, says, said, feel, feels, felt, seem, seems, seemed, appear, appears, appeared, become, becomes, became, remain, remains, remained, continue, continues, continued, start, started, stop, stopped, report, reports, reported, note, noted, notes, show, shows, showed, shown, find, found, reveal, reveals, revealed, starts, began, begin, begins, use, uses, used, using, need, needs, needed, want, wants, wanted, help, helps, helped, improve, improves, improved, worsen, worsens, worsened, worsening, improving, persist, persists, persisted, presenting, presents, presented, present, complains, complaining, complained, denies, denied, deny, endorses, endorsed, endorse, describes, described, describing, admits, admitted, states, stated, radiating, radiates, radiated, associated, secondary, due, consistent, likely, possibly, probably, unlikely, patient, patients, pain, history, blood, pressure, heart, rate, normal, abnormal, left, right, bilateral, chest, abdomen, abdominal, back, neck, head, leg, legs, arm, arms, knee, hip, shoulder, foot, feet, hand, hands, eye, eyes, ear, ears, throat, nose, skin, lungs, lung, breath, breathing, shortness, cough, fever, chills, nausea, vomiting, diarrhea, constipation, headache, dizziness, fatigue, weakness, swelling, rash, bleeding, discharge, acute, chronic, mild, moderate, severe, intermittent, constant, sharp, dull, new, recent, prior, previous, current, daily, weekly, twice, once, times, today, yesterday, tomorrow, week, weeks, day, days, month, months, year, years, hour, hours, minute, minutes, ago, morning, evening, night, exam, examination, vitals, vital, signs, temperature, weight, height, oxygen, saturation, pulse, medication, medications, dose, doses, tablet, tablets, mg, follow, follow-up, return, clinic, visit, plan, assessment, diagnosis, treatment, therapy, surgery, procedure, test, tests, labs, imaging, results, result, positive, negative, stable, unchanged, clear, soft, tender, nontender, regular, irregular, well, good, poor, fair, yes, none, mother, father, family, social, smoking, alcohol, side, sides, upper, lower, mid, middle, liver, spleen, kidney, kidneys, bladder, gallbladder, pancreas, bowel, stomach, thyroid, prostate, uterus, spine, findings, impression, evidence, symptoms, discussed, advised, recommend, recommended",
);
