// Another process's accessibility tree as AT-SPI shows it (through
// tavo-atspi-dump): nodes {depth, role, name, id, states, text?, extents?}.
import { requiredBinary, run, screenshot } from './session.mjs';
import { DEFAULT_TIMEOUT_MS, waitFor } from './wait.mjs';

export async function accessibleTree(pid) {
  const dump = requiredBinary('TAVO_ATSPI_DUMP_BIN', 'the AT-SPI dump helper');
  const { stdout } = await run(dump, ['--pid', String(pid)], { timeoutMs: 30000 });
  return JSON.parse(stdout);
}

// Waits until the tree of pid has a node for which predicate(node) holds.
export async function waitForAccessible(pid, what, predicate, { timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
  let last = [];
  return waitFor(`an accessible ${what} in process ${pid}`, async () => {
    last = await accessibleTree(pid);
    return last.find(predicate) ?? null;
  }, {
    timeoutMs,
    intervalMs: 250,
    detail: () => `nodes seen: ${last.map((n) => `${n.role}${n.id ? `#${n.id}` : ''}`).join(' ')}`,
    onTimeout: () => screenshot('timeout-accessible'),
  });
}
