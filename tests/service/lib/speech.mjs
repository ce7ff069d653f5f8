// Spoken test sentences: espeak-ng's voice, converted by sox to the capture
// form (24 kHz, mono, 16-bit WAV). Either tool missing is an error, not a skip.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export function speak(text, dir, name, { rate = 24_000, voice = 'en-us', padSeconds = 0 } = {}) {
  const raw = path.join(dir, `${name}.espeak.wav`);
  const out = path.join(dir, `${name}.wav`);
  try {
    execFileSync('espeak-ng', ['-v', voice, '-w', raw, text], { stdio: ['ignore', 'ignore', 'pipe'] });
    const pad = padSeconds > 0 ? ['pad', String(padSeconds), String(padSeconds)] : [];
    execFileSync('sox', [raw, '-r', String(rate), '-c', '1', '-b', '16', '-e', 'signed-integer', out, ...pad],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (err) {
    throw new Error(`cannot speak test audio (espeak-ng and sox from scripts/setup): ${err.stderr?.toString() || err.message}`);
  }
  return { path: out, wav: fs.readFileSync(out) };
}
