// Units and word sets of the spoken-number stage, per language.
import { foldText } from "./fold";
import type { NumberLanguage } from "./number-words";

export interface UnitEntry {
  words: string[];
  symbol: string;
  kind: "measure" | "count";
  tight: boolean;
}

function fold(s: string): string {
  return foldText(s.replace(/’/g, "'"));
}

// [spoken forms, symbol, tight]
type MeasureSpec = [string, string, boolean?];

function measures(specs: MeasureSpec[]): UnitEntry[] {
  return specs.flatMap(([forms, symbol, tight]) =>
    forms.split(",").map((f) => ({ words: fold(f.trim()).split(/\s+/), symbol, kind: "measure" as const, tight: !!tight })),
  );
}

function counts(list: string): UnitEntry[] {
  return list.split(",").map((w) => ({ words: [fold(w.trim())], symbol: "", kind: "count" as const, tight: false }));
}

export const COMMON_UNITS = measures([
  ["mg, mgs", "mg"],
  ["mcg, mcgs, µg, ug", "mcg"],
  ["kg, kgs", "kg"],
  ["ml, mls", "mL"],
  ["mmhg, mm hg", "mmHg"],
  ["bpm", "bpm"],
  ["mmol/l", "mmol/L"],
  ["meq", "mEq"],
]);

export const LANGUAGE_UNITS: Record<NumberLanguage, UnitEntry[]> = {
  eng: [
    ...measures([
      ["millimeters of mercury, millimetres of mercury, mm of mercury", "mmHg"],
      ["millimoles per liter, millimoles per litre, millimole per liter", "mmol/L"],
      ["milligrams per deciliter, milligrams per decilitre", "mg/dL"],
      ["milligrams per kilogram, milligram per kilogram", "mg/kg"],
      ["micrograms per kilogram", "mcg/kg"],
      ["beats per minute, beats a minute", "bpm"],
      ["breaths per minute, breaths a minute", "breaths/min"],
      ["degrees celsius, degrees centigrade, degree celsius", "°C"],
      ["degrees fahrenheit, degree fahrenheit", "°F"],
      ["degrees, degree", "°", true],
      ["percent, per cent", "%", true],
      ["milligrams, milligram", "mg"],
      ["micrograms, microgram", "mcg"],
      ["kilograms, kilogram, kilos, kilo", "kg"],
      ["grams, gram", "g"],
      ["milliliters, milliliter, millilitres, millilitre", "mL"],
      ["liters, liter, litres, litre", "L"],
      ["milliequivalents, milliequivalent", "mEq"],
      ["millimoles, millimole", "mmol"],
      ["millimeters, millimeter, millimetres, millimetre", "mm"],
      ["centimeters, centimeter, centimetres, centimetre", "cm"],
      ["pounds, pound", "lb"],
    ]),
    ...counts(
      "tablets, tablet, tabs, capsules, capsule, caps, pills, pill, puffs, puff, drops, drop, doses, dose, units, unit, sprays, spray, times, days, day, weeks, week, months, month, years, year, hours, hour, minutes, minute, seconds, meters, metres, inches, feet, cycles, packs, pack, servings, drinks, episodes, beats, breaths, am, pm, a.m., p.m., o'clock",
    ),
  ],
  spa: [
    ...measures([
      ["milímetros de mercurio", "mmHg"],
      ["latidos por minuto", "lpm"],
      ["respiraciones por minuto", "rpm"],
      ["grados centígrados, grados celsius", "°C"],
      ["grados", "°", true],
      ["por ciento", "%"],
      ["miligramos, miligramo", "mg"],
      ["microgramos, microgramo", "mcg"],
      ["kilogramos, kilogramo, kilos, kilo", "kg"],
      ["gramos, gramo", "g"],
      ["mililitros, mililitro", "mL"],
      ["litros, litro", "L"],
      ["milímetros, milímetro", "mm"],
      ["centímetros, centímetro", "cm"],
    ]),
    ...counts(
      "tabletas, tableta, comprimidos, comprimido, capsulas, capsula, pastillas, pastilla, gotas, gota, dosis, unidades, inhalaciones, veces, dias, dia, semanas, semana, meses, mes, anos, ano, horas, hora, minutos, minuto, segundos",
    ),
  ],
  por: [
    ...measures([
      ["milímetros de mercúrio", "mmHg"],
      ["batimentos por minuto", "bpm"],
      ["incursões por minuto, respirações por minuto", "irpm"],
      ["graus celsius, graus centígrados", "°C"],
      ["graus", "°", true],
      ["por cento", "%", true],
      ["miligramas, miligrama", "mg"],
      ["microgramas, micrograma", "mcg"],
      ["quilogramas, quilograma, quilos, quilo", "kg"],
      ["gramas, grama", "g"],
      ["mililitros, mililitro", "mL"],
      ["litros, litro", "L"],
      ["milímetros, milímetro", "mm"],
      ["centímetros, centímetro", "cm"],
    ]),
    ...counts(
      "comprimidos, comprimido, capsulas, capsula, gotas, gota, doses, dose, unidades, jatos, vezes, dias, dia, semanas, semana, meses, mes, anos, ano, horas, hora, minutos, minuto, segundos",
    ),
  ],
  fra: [
    ...measures([
      ["millimètres de mercure", "mmHg"],
      ["battements par minute", "bpm"],
      ["respirations par minute", "resp/min"],
      ["degrés celsius, degrés centigrades", "°C"],
      ["degrés", "°", true],
      ["pour cent, pourcent", "%"],
      ["milligrammes, milligramme", "mg"],
      ["microgrammes, microgramme", "mcg"],
      ["kilogrammes, kilogramme, kilos, kilo", "kg"],
      ["grammes, gramme", "g"],
      ["millilitres, millilitre", "mL"],
      ["litres, litre", "L"],
      ["millimètres, millimètre", "mm"],
      ["centimètres, centimètre", "cm"],
    ]),
    ...counts(
      "comprimes, comprime, gelules, gelule, gouttes, goutte, doses, dose, unites, inhalations, fois, jours, jour, semaines, semaine, mois, ans, an, annees, heures, heure, minutes, minute, secondes",
    ),
  ],
};

function set(list: string): Set<string> {
  return new Set(list.split(",").map((w) => fold(w.trim())));
}

function phrases(list: string): string[][] {
  return list.split(",").map((p) => fold(p.trim()).split(/\s+/));
}

export interface NumberWordSets {
  ordinals: Set<string>;
  halves: string[][];
  grades: Set<string>;
  ranges: Set<string>;
  between: [string, string];
  ratios: Set<string>;
  corrections: string[][];
}

export const NUMBER_SETS: Record<NumberLanguage, NumberWordSets> = {
  eng: {
    ordinals: set("first, second, third, fourth, fifth, sixth, seventh, eighth, ninth, half, halves, quarter, quarters, thirds, fourths, fifths, sixths, sevenths, eighths, ninths, tenths, hundredths"),
    halves: phrases("and half, and a half, and quarter, and a quarter"),
    grades: set("type, grade, stage, class"),
    ranges: set("to, or, through, -"),
    between: ["between", "and"],
    ratios: set("over, slash"),
    corrections: phrases("sorry, i mean, no, correction, scratch that, make that, actually"),
  },
  spa: {
    ordinals: set("medio, media, primero, primera, segundo, segunda, tercero, tercera, cuarto, cuarta, quinto, quinta, tercio, tercios, cuartos"),
    halves: phrases("y medio, y media, y cuarto"),
    grades: set("tipo, grado, estadio"),
    ranges: set("a, o, u, -"),
    between: ["entre", "y"],
    ratios: set("sobre"),
    corrections: phrases("perdón, digo, no, corrección, mejor dicho"),
  },
  por: {
    ordinals: set("meio, meia, primeiro, primeira, segundo, segunda, terceiro, terceira, quarto, quarta, quinto, quinta, terço, terços, quartos"),
    halves: phrases("e meio, e meia"),
    grades: set("tipo, grau, estágio"),
    ranges: set("a, ou, em, -"),
    between: ["entre", "e"],
    ratios: set("por, sobre"),
    corrections: phrases("desculpa, desculpe, digo, não, correção, ou melhor"),
  },
  fra: {
    ordinals: set("demi, demie, premier, première, second, seconde, deuxième, troisième, quart, quarts, tiers, cinquième"),
    halves: phrases("et demi, et demie, et quart"),
    grades: set("type, grade, stade, classe"),
    ranges: set("a, ou, -"),
    between: ["entre", "et"],
    ratios: set("sur"),
    corrections: phrases("pardon, je veux dire, non, correction, plutôt"),
  },
};

export const TIME_WORDS = phrases("am, a.m., pm, p.m., o'clock, in the morning, in the afternoon, in the evening");
