// The end of a child process as tests need it: settled when the process itself
// exits, even if something it started still holds its output pipes open.

const DRAIN_MS = 2000;

// Resolves with {code, signal} (or {code: null, signal: null, error}) once the
// process has exited and its pipes closed, or DRAIN_MS after the exit if they
// stay open, in which case they are closed here so nothing keeps node alive.
export function processEnd(child) {
  return new Promise((resolve) => {
    let settled = false;
    const settle = (value) => {
      if (settled) return;
      settled = true;
      resolve(value);
    };
    child.once('error', (err) => settle({ code: null, signal: null, error: err.message }));
    child.once('exit', (code, signal) => {
      const result = { code, signal };
      const timer = setTimeout(() => {
        child.stdout?.destroy();
        child.stderr?.destroy();
        settle(result);
      }, DRAIN_MS);
      child.once('close', () => {
        clearTimeout(timer);
        settle(result);
      });
    });
  });
}

// Sends a signal to the child's whole process group (children are started as
// group leaders), falling back to the child alone.
export function signalGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    try {
      child.kill(signal);
    } catch {
      // already gone
    }
  }
}

// SIGTERM to the group, then SIGKILL if the process has not ended in time.
export async function endProcessGroup(child, ended, graceMs) {
  signalGroup(child, 'SIGTERM');
  const done = await Promise.race([ended, new Promise((r) => setTimeout(r, graceMs, null))]);
  if (done) {
    // Stragglers of the group (a helper the program started) go too.
    signalGroup(child, 'SIGKILL');
    return done;
  }
  signalGroup(child, 'SIGKILL');
  return ended;
}
