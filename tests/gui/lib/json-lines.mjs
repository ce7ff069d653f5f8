// A probe that answers each command line with one JSON line: next() is its next answer,
// ask(command) sends one command and waits for its answer. Once the probe has ended every
// wait gets {error: "<what> ended (<code>)"} instead of hanging.
import { createInterface } from 'node:readline';

export function jsonLines(child, what = 'the probe') {
  const answers = [];
  const waiting = [];
  let ended = null;
  createInterface({ input: child.stdout }).on('line', (line) => {
    const answer = JSON.parse(line);
    if (waiting.length) waiting.shift()(answer);
    else answers.push(answer);
  });
  child.on('exit', (code) => {
    ended = { error: `${what} ended (${code})` };
    for (const resolve of waiting.splice(0)) resolve(ended);
  });
  const next = () => new Promise((resolve) => {
    if (answers.length) resolve(answers.shift());
    else if (ended) resolve(ended);
    else waiting.push(resolve);
  });
  return {
    next,
    ask(command) {
      child.stdin.write(`${command}\n`);
      return next();
    },
  };
}
