// A probe that takes one command per line on standard input and answers each with one JSON
// line (tests/gui/probe/engine_page_probe.h): started, its first line awaited with next(), its
// commands sent with send(). The web engine's start-up chatter on standard error is kept for a
// failure's message only.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export function startLineProbe(bin, what) {
  const child = spawn(bin, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (c) => { stderr = (stderr + c).slice(-4000); });
  const waiting = [];
  child.once('exit', (code) => { if (waiting.length) console.error(`${what}: the probe ended (${code})\n${stderr}`); });
  createInterface({ input: child.stdout, crlfDelay: Infinity }).on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  const next = () => new Promise((resolve) => waiting.push(resolve));
  return {
    next,
    send(command, args) {
      const answer = next();
      child.stdin.write(`${command} ${JSON.stringify(args)}\n`);
      return answer;
    },
    quit: () => child.stdin.end('quit\n'),
  };
}
