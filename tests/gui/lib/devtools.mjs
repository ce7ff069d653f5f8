// The program's pages over the web engine's DevTools port, which a test turns on for the run
// with QTWEBENGINE_REMOTE_DEBUGGING (the program never sets it): a script evaluated in a page
// as that page's own script, e.g. a bar action sent as the bar page sends it.
import { createRequire } from 'node:module';
import { waitFor } from './wait.mjs';

const require = createRequire(new URL('../../service/package.json', import.meta.url));
const WebSocket = require('ws');

export const DEVTOOLS_PORT = 9333;
export const devtoolsEnv = (port = DEVTOOLS_PORT) => ({ QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` });

// Evaluates `expression` (awaiting a promise it gives) in the first page whose address matches.
export async function evaluateInPage(matches, expression, { port = DEVTOOLS_PORT, timeoutMs } = {}) {
  const target = await waitFor(`a DevTools page matching ${matches}`, async () => {
    const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json().catch(() => []);
    return list.find((t) => t.type === 'page' && matches.test(t.url) && t.webSocketDebuggerUrl);
  }, { timeoutMs });
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  try {
    const answer = await new Promise((resolve, reject) => {
      socket.once('message', (data) => resolve(JSON.parse(String(data))));
      socket.once('error', reject);
      socket.send(JSON.stringify({
        id: 1, method: 'Runtime.evaluate', params: { expression, awaitPromise: true, returnByValue: true },
      }));
    });
    if (answer.error) throw new Error(`DevTools: ${answer.error.message}`);
    if (answer.result.exceptionDetails) throw new Error(`the page threw: ${answer.result.exceptionDetails.text}`);
    return answer.result.result.value;
  } finally {
    socket.close();
  }
}

// One bar action from the dictation bar's page, as its buttons send it.
export function hudAction(action, value, options) {
  const args = { action, value: value === undefined ? null : String(value) };
  return evaluateInPage(/hud\.html/, `window.__tavoIpc.invoke('hud_action', ${JSON.stringify(args)}).then(() => true)`, options);
}
