// Radiology template match from a spoken study name: terms normalised
// across English, Portuguese, Spanish and French, modalities kept apart.
import { foldText } from "../text/fold";
import { above, atLeast, roundScore } from "./decimal";
import { TemplateLike, templateBody, templateNames } from "./template";

export const MODALITY_TERMS: ReadonlySet<string> = new Set(["us", "ct", "mr", "xr", "nm", "mammo", "fluoro"]);

const SYNONYMS: Record<string, string> = {};
function synonyms(term: string, words: string) {
  for (const w of words.split(",")) SYNONYMS[w.trim()] = term;
}
synonyms("us", "ultrasound, ultrasonography, sonogram, sonography, sono, us, echo, ultrassom, ultrassonografia, ultrasonografia, ecografia, echographie, usg");
synonyms("ct", "ct, cat, tomography, tomografia, tomodensitometrie, tc, tac");
synonyms("mr", "mri, mr, ressonancia, resonancia, irm, rm");
synonyms("xr", "xr, xray, radiograph, radiographs, film, films, radiografia, radiographie, rx");
synonyms("nm", "nm, nuclear");
synonyms("mammo", "mammogram, mammography, mammo, mamografia, mammographie");
synonyms("fluoro", "fluoroscopy");
synonyms("abdo", "abdomen, abdominal, abdo, abdome");
synonyms("pelvic", "pelvis, pelvic, pelve, pelvica, pelvico, pelvien, pelvienne");
synonyms("renal", "kidney, kidneys, renal, rim, rins, rinon, rinones, rein, reins");
synonyms("bladder", "bladder, urinary, bexiga, vejiga, vessie, urinaria, urinarias, urinario, urinarios, urinaire, urinaires");
synonyms("prostate", "prostate, prostatic, prostata, prostatica");
synonyms("transrectal", "transrectal, trus, endorectal, transretal, transrectale, endorretal");
synonyms("transvaginal", "transvaginal, endovaginal, tv");
synonyms("thyroid", "thyroid, tireoide, tiroides, tireoidea, thyroide");
synonyms("neck", "neck, pescoco, cuello, cou");
synonyms("breast", "breast, breasts, mama, mamas, sein, seins");
synonyms("liver", "liver, hepatic, figado, higado, foie");
synonyms("gallbladder", "gallbladder, biliary, vesicula, vesicule");
synonyms("ruq", "ruq");
synonyms("scrotal", "scrotal, scrotum, testicular, testes, testis, escroto, escrotal, testiculo, testiculos");
synonyms("obstetric", "obstetric, obstetrical, ob, pregnancy, fetal, obstetrica, obstetrico, obstetricale");
synonyms("carotid", "carotid, carotids, carotida, carotidas, carotide, carotides");
synonyms("venous", "venous, dvt");
synonyms("arterial", "arterial");
synonyms("chest", "chest, thorax, thoracic, lung, lungs, torax");
synonyms("head", "head, brain, cranio, craneo, crane, cerebro");
synonyms("spine", "spine, lumbar, cervical, thoracolumbar, coluna, columna, rachis");
synonyms("male", "male");
synonyms("female", "female");
synonyms("uterus", "uterus, utero");
synonyms("ovary", "ovaries, ovary, ovarian, ovarios, ovario, ovaire, ovaires");
synonyms("aorta", "aorta, aortic");
synonyms("appendix", "appendix, apendice, appendice");
for (const w of ["soft", "tissue", "hip", "shoulder", "knee"]) synonyms(w, w);

export const STUDY_STOP_WORDS: ReadonlySet<string> = new Set(
  ("and, of, the, a, an, with, without, w, wo, for, to, in, on, study, exam, examination, scan, imaging, report, template, templates, my, use, normal, standard, usual, complete, limited, routine, left, right, bilateral, bilat, lt, rt, only, views, view, doppler, color, assessment, findings, interpretation, impression, technique, clinical, indication, comparison, date, exams, visibility, clarity, regions, free, fluid, tree, lower, quadrants, de, da, do, das, dos, del, du, des, e, y, et, el, la, le, les, los, las, com, con, avec, sem, sin, sans, por, para, pour, meu, minha, mi, mon, ma, exame, examen, estudo, estudio, etude, modelo, modelos, plantilla, plantillas, modele, modeles, laudo, informe, esquerdo, esquerda, direito, direita, izquierdo, izquierda, derecho, derecha, gauche, droit, droite, total, completo, completa, complet")
    .split(",").map((w) => w.trim()),
);

// Whole-word replacements, in this order, before the text is split.
const REPLACEMENTS: [RegExp, string][] = [
  [/(?<![a-z0-9])u\s*\/\s*s(?![a-z0-9])/g, " us "],
  [/(?<![a-z0-9])x(?:\s|-)?rays?(?![a-z0-9])/g, " xr "],
  [/(?<![a-z0-9])k\.?\s?u\.?\s?b(?![a-z0-9])/g, " renal bladder "],
  [/(?<![a-z0-9])kidneys?,?\s+ureters?,?\s+(?:and\s+)?bladder(?![a-z0-9])/g, " renal bladder "],
  [/(?<![a-z0-9])right\s+upper\s+quadrant(?![a-z0-9])/g, " ruq "],
  [/[^a-z0-9]+/g, " "],
];

export function templateTerms(text: string): string[] {
  let t = foldText(typeof text === "string" ? text : "");
  for (const [pattern, replacement] of REPLACEMENTS) t = t.replace(pattern, replacement);
  const terms: string[] = [];
  for (const word of t.split(" ")) {
    if (word.length < 2 || /^[0-9]+$/.test(word) || STUDY_STOP_WORDS.has(word)) continue;
    const term = Object.prototype.hasOwnProperty.call(SYNONYMS, word) ? SYNONYMS[word] : word;
    if (!terms.includes(term)) terms.push(term);
  }
  return terms;
}

export function templateTermWeights(template: TemplateLike): Map<string, number> {
  const weights = new Map<string, number>();
  const give = (text: string, weight: number) => {
    for (const term of templateTerms(text)) weights.set(term, Math.max(weights.get(term) ?? 0, weight));
  };
  for (const name of templateNames(template)) give(name, 1);
  const lines = templateBody(template).split(/\r?\n|\r/).map((l) => l.trim()).filter((l) => l !== "");
  if (lines.length > 0) give(lines[0].replace(/\[[^\]]*\]/g, " "), 1);
  for (const line of lines.slice(1)) {
    const rest = line.replace(/^[-•*.)0-9\s]+/, "");
    const label = /^([^:[\]]{2,40}):/.exec(rest);
    if (label) give(label[1], 0.6);
  }
  return weights;
}

export interface StudyMatch<T extends TemplateLike = TemplateLike> {
  template: T;
  score: number;
}

export function matchTemplateBySpeech<T extends TemplateLike>(
  speech: string,
  templates: readonly T[],
  threshold: number,
): StudyMatch<T> | undefined {
  const terms = templateTerms(speech);
  const modalities = terms.filter((t) => MODALITY_TERMS.has(t));
  const others = terms.filter((t) => !MODALITY_TERMS.has(t));
  if (modalities.length === 0 && others.length === 0) return undefined;
  let best: T | undefined;
  let bestScore = 0;
  let runnerUp = 0;
  for (const template of Array.isArray(templates) ? templates : []) {
    if (!template || typeof template !== "object") continue;
    const weights = templateTermWeights(template);
    let score = others.length > 0 ? others.reduce((sum, t) => sum + (weights.get(t) ?? 0), 0) / others.length : 0.3;
    const own = [...weights.keys()].filter((t) => MODALITY_TERMS.has(t));
    if (modalities.length > 0 && own.length > 0) {
      score = modalities.some((m) => own.includes(m)) ? score + 0.1 : score * 0.3;
    }
    if (best === undefined || above(score, bestScore)) {
      if (best !== undefined) runnerUp = bestScore;
      best = template;
      bestScore = score;
    } else if (above(score, runnerUp)) {
      runnerUp = score;
    }
  }
  if (best === undefined || !atLeast(bestScore, threshold) || !atLeast(bestScore - runnerUp, 0.05)) return undefined;
  return { template: best, score: roundScore(bestScore) };
}
