// Scores are decimal quantities (0.35 - 0.3 must be 0.05), so comparisons
// go through one tolerance and rounding works on the decimal value.
export const EPSILON = 1e-9;

export function above(a: number, b: number): boolean {
  return a > b + EPSILON;
}

export function atLeast(a: number, b: number): boolean {
  return a >= b - EPSILON;
}

export function same(a: number, b: number): boolean {
  return Math.abs(a - b) <= EPSILON;
}

// Two decimals, halves up: 0.285 gives 0.29.
export function roundScore(x: number): number {
  const nano = Math.round(x * 1e9);
  return Math.floor((nano + 5e6) / 1e7) / 100;
}
