// Word tables of template picking from speech, as folded words.
function words(list: string): string[] {
  return list.split(",").map((w) => w.trim()).filter((w) => w !== "");
}

function wordSet(list: string): Set<string> {
  return new Set(words(list));
}

// Group word -> spoken forms.
export const NAME_SYNONYM_GROUPS: [string, string][] = [
  ["us", "ultrasound, sonogram, sono, ultrassom, ultrassonografia, ultrasonografia, usg, ecografia, echographie"],
  ["abdo", "abdomen, abdominal, abdo, abdome, abdominais, abdomino, abdominale, abdominales"],
  ["renal", "kidney, kidneys, renal, rim, rins, rinon, rinones, rein, reins"],
  ["pelvic", "pelvis, pelvic, pelve, pelvica, pelvico, pelvien, pelvienne"],
  ["ruq", "ruq"],
  ["kub", "kub"],
  ["male", "men, man, males"],
  ["ct", "scanner, tomografia, tomodensitometrie"],
  ["head", "cerebral, cranio, craneo, craneal, cranien"],
  ["mri", "resonancia, ressonancia, irm"],
  ["lumbar", "lombar, lombaire"],
  ["mammogram", "mamografia, mammographie"],
  ["knee", "joelho, rodilla, genou"],
  ["shoulder", "ombro, hombro, epaule"],
  ["left", "esquerdo, esquerda, izquierdo, izquierda, gauche"],
  ["right", "direito, direita, derecho, derecha, droit, droite"],
];

export const NAME_SYNONYMS = new Map<string, string>(
  NAME_SYNONYM_GROUPS.flatMap(([group, list]) => words(list).map((w) => [w, group] as [string, string])),
);

export const NAME_STOP_WORDS = wordSet(
  "use, my, the, a, an, please, load, open, start, switch, to, change, apply, pull, up, normal, usual, standard, regular, default, template, templates, for, this, with, go, let's, lets, okay, ok, and, uh, um, er, ah, so, now, alright, then, just, let, me, i, i'd, i'll, we, we'll, want, like, can, could, would, you, one, ahead, select, pick, choose, bring, temple, temples, o, os, as, e, y, et, de, do, da, dos, das, del, du, des, el, la, le, les, los, las, al, au, meu, minha, mi, mon, ma, modelo, modelos, mascara, plantilla, plantillas, modele, modeles, gabarit, padrao, habitual, habituel, normale",
);

export const NORMAL_WORDS = words("normal, usual, standard, regular, default, with");

export const LEAD_FILLERS = wordSet("ok, okay, so, now, alright, uh, um, er, ah, and, then, please");

export const BARE_STOP_WORDS = new Set([
  ...LEAD_FILLERS,
  ...words("my, the, template, templates, report, modelo, plantilla, modele, gabarit, mascara, masque"),
]);

export const LATERALITY: [string, Set<string>][] = [
  ["left", wordSet("left, esquerdo, esquerda, izquierdo, izquierda, gauche")],
  ["right", wordSet("right, direito, direita, derecho, derecha, droit, droite")],
  ["both", wordSet("bilateral, bilaterale, bilaterales, bilaterais, both")],
];

export const SINGLE_VERBS = wordSet("use, load, open, start, apply, select, pick, choose");
export const PAIR_VERBS: [string, string][] = [["switch", "to"], ["change", "to"], ["go", "to"], ["pull", "up"], ["bring", "up"]];
export const DETERMINERS = wordSet("my, the, a, our");
export const LEAD_WORDS = wordSet(
  "ok, okay, so, now, then, alright, uh, um, er, ah, please, just, actually, let's, lets, let, me, i, i'll, we'll, can, could, you",
);

// Each phrase is a list of positions; each position lists its alternatives.
export const LEAD_PHRASES: string[][][] = [
  "go ahead and",
  "i/we want/need to",
  "want/need to",
  "i/we wanna",
  "i'd/we'd like to",
  "i/we would like to",
  "i'm/we're going to",
  "i/we am/are going to",
  "going to",
  "i/we will",
  "for this one/patient/study/case/exam/report",
  "next/new one/patient/study/case/exam/report",
].map((p) => p.split(" ").map((pos) => pos.split("/")));

export const EARLIER_REPORT_WORDS = wordSet(
  "prior, previous, last, old, older, earlier, comparison, compare, compared, yesterday, today, january, february, march, april, may, june, july, august, september, october, november, december",
);

export interface ForeignWords {
  leads: string[];
  verbs: string[];
  small: string[];
  nouns: string[];
  of: string[];
}

export const FOREIGN_WORDS: Record<"por" | "spa" | "fra", ForeignWords> = {
  por: {
    leads: words("ok, okay, então, entao, agora, bom, por favor"),
    verbs: words("use, usa, usar, utilize, utiliza, utilizar, abra, abre, abrir, carregue, carrega, carregar, aplique, aplica, aplicar, mude, muda, mudar, troque, troca, trocar, passe, passa, passar, vá, va, coloque, coloca, selecione, seleciona"),
    small: words("o, a, os, as, ao, à, para, pra, pro, meu, minha, no, na"),
    nouns: words("modelo, template, máscara, mascara"),
    of: words("de, do, da, dos, das, para"),
  },
  spa: {
    leads: words("ok, okay, bueno, ahora, vale, por favor"),
    verbs: words("usa, use, usar, utiliza, utilice, utilizar, abre, abra, abrir, carga, cargue, cargar, aplica, aplique, aplicar, cambia, cambie, cambiar, pasa, pase, pasar, ve, vaya, pon, ponga, selecciona, seleccione"),
    small: words("a, al, el, la, mi, para"),
    nouns: words("plantilla, modelo, template"),
    of: words("de, del, para"),
  },
  fra: {
    leads: words("ok, okay, alors, bon, maintenant, s'il te plaît, s'il vous plaît"),
    verbs: words("utilise, utilisez, utiliser, prends, prenez, prendre, ouvre, ouvrez, ouvrir, charge, chargez, charger, applique, appliquez, appliquer, passe, passez, passer, bascule, basculez, basculer, mets, mettez, choisis, choisissez, sélectionne, selectionne, sélectionnez, selectionnez"),
    small: words("au, à, a, sur, vers, le, la, mon, ma"),
    nouns: words("modèle, modele, template, gabarit, masque"),
    of: words("de, du, des, pour"),
  },
};

export const CJK_TEMPLATE_WORDS = words("テンプレート, テンプレ, ひな形, 雛形, ひながた, 模板, 样板");
export const CJK_LEADS = words("じゃあ, では, それでは, はい, えー, えっと, 次は, では次に, 请, 那么, 好, 好的");
export const CJK_REQUESTS = words(
  "使って, 使ってください, 使います, 使う, 使用して, 使用してください, 使用します, 使用, 開いて, 開いてください, お願いします, お願い, 切り替えて, 切り替えてください, にして, にしてください, で, です, でお願いします",
);
export const CJK_VERBS = words("使用, 用, 打开, 切换到, 换成, 换到, 套用");
