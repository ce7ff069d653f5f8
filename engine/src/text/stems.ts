// Candidate stems of an English word, all tried by the dictionary lookup.
// The word-list generator uses the same rules to leave out inflected forms
// that a stem already covers, so both must stay one definition.
export function wordStems(word: string): string[] {
  const out: string[] = [];
  const n = word.length;
  const add = (s: string) => {
    if (s.length > 1) out.push(s);
  };
  if (word.endsWith("ies")) add(word.slice(0, -3) + "y");
  if (word.endsWith("es")) add(word.slice(0, -2));
  if (word.endsWith("s")) add(word.slice(0, -1));
  if (word.endsWith("ied")) add(word.slice(0, -3) + "y");
  if (word.endsWith("ed")) {
    add(word.slice(0, -2));
    add(word.slice(0, -1));
    if (n > 4 && word[n - 4] === word[n - 3]) add(word.slice(0, -3));
  }
  if (word.endsWith("ing")) {
    add(word.slice(0, -3));
    add(word.slice(0, -3) + "e");
    if (n > 5 && word[n - 5] === word[n - 4]) add(word.slice(0, -4));
  }
  if (word.endsWith("ily")) add(word.slice(0, -3) + "y");
  if (word.endsWith("ly")) add(word.slice(0, -2));
  return out;
}
