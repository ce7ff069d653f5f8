// A member of a JSON object; undefined for anything that is not a plain object
// (null, an array, a number), so an answer of the wrong shape reads as empty.
export function member(value: unknown, key: string): unknown {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)[key]
    : undefined;
}
