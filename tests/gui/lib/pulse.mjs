// The session's sound server as the call audio tests see it: pactl, our record stream and the
// source it reads, the null sinks, and a process's thread names.
import fs from 'node:fs';
import { run } from './session.mjs';

export const pactl = async (...args) => (await run('pactl', args)).stdout;

// The source our record stream reads (e.g. "call.monitor"), or null when there is no stream.
export async function ourStreamSource() {
  const outputs = await pactl('list', 'source-outputs');
  const ours = outputs.split(/\n(?=Source Output #)/).find((block) => /application\.name = "TAVO Desktop"/.test(block));
  if (!ours) return null;
  const index = /\n\s*Source: (\d+)/.exec(ours)?.[1];
  const sources = await pactl('list', 'short', 'sources');
  return sources.split('\n').map((l) => l.split('\t')).find((f) => f[0] === index)?.[1] ?? null;
}

export async function nullSinkModules() {
  return (await pactl('list', 'short', 'modules')).split('\n').filter((l) => l.includes('module-null-sink'))
    .map((l) => l.split('\t')[0]);
}

export function threadNames(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).map((t) => fs.readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim());
  } catch {
    return [];
  }
}
