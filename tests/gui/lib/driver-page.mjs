// The stand-in's driver page (tests/service/routes/desktop_pages.mjs) as the web app in the
// program's main window: scripts queued for a host run there, their results come back
// through the stand-in's request record.
import { service } from './service.mjs';
import { waitFor } from './wait.mjs';

// The web app's home on `host` leads to the driver page; add before the program starts.
export function driveWebApp(host = 'prod.tavo.test') {
  return service.addRule({ host, method: 'GET', path: '/', status: 302, headers: { location: '/desktop/driver' } });
}

// Runs `code` (a function body; it may await) in the driver page on `host`; resolves with
// {id, ok, value | error, href}.
export async function inPage(host, code, { timeoutMs } = {}) {
  const queued = await fetch(`https://${host}/desktop/queue`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ code }),
  });
  if (queued.status !== 200) throw new Error(`the driver page on ${host} refused the script (${queued.status})`);
  const { id } = await queued.json();
  const found = await waitFor(`the driver page on ${host} to run script ${id}: ${code}`, async () => {
    const posted = await service.requests({ host, method: 'POST', path: '/desktop/result' });
    return posted.find((r) => r.json?.id === id);
  }, { timeoutMs });
  return found.json;
}

// The script's value; a script that threw fails with its error.
export async function valueInPage(host, code, options) {
  const result = await inPage(host, code, options);
  if (!result.ok) throw new Error(`script failed on ${host}: ${result.error}\n${code}`);
  return result.value;
}
