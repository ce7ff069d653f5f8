// Pages for the main window's tests, on the two web-app hosts, a third service host
// (www.tavo.test) and the bare domain:
//   /desktop/driver        a page that runs the test's scripts: it asks GET /desktop/next
//                          for the next script (queued by the test with POST /desktop/queue
//                          {host, code}), runs it, and posts what it gave to /desktop/result
//                          (read back through the control interface's request record);
//   /desktop/status/NNN    answers with that status, to GET and to HEAD;
//   /desktop/head-hangs    a page whose HEAD request is never answered, so an engine that
//                          keeps no status in its navigation entry cannot report the load;
//   /desktop/download/NAME a file sent as a download under NAME;
//   /desktop/signin        a small page for sign-in popups.
const DRIVER_HOSTS = ['prod.tavo.test', 'app.tavo.test', 'www.tavo.test', 'tavo.test'];
const POLL_MS = 15000;

function driverPage(host) {
  return `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Driver ${host}</title></head>
<body>
<h1>Driver</h1>
<p id="note">Assessment: stable. Plan: follow up in two weeks.</p>
<textarea id="area">Subjective: cough for three days</textarea>
<script>
(function () {
  const AsyncFunction = (async () => {}).constructor;
  async function loop() {
    for (;;) {
      let answer;
      try {
        answer = await fetch('/desktop/next', { cache: 'no-store' });
      } catch (error) {
        await new Promise((resolve) => setTimeout(resolve, 500));
        continue;
      }
      if (answer.status !== 200) continue;
      const { id, code } = await answer.json();
      let result;
      try {
        result = { id, ok: true, value: await new AsyncFunction(code)() };
      } catch (error) {
        result = { id, ok: false, error: String(error && error.name ? error.name + ': ' + error.message : error) };
      }
      await fetch('/desktop/result', { method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ ...result, href: location.href }) }).catch(() => {});
    }
  }
  loop();
})();
</script>
</body>
</html>
`;
}

function simplePage(title, text) {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title></head>` +
    `<body><h1>${title}</h1><p>${text}</p></body></html>\n`;
}

export default function register(service) {
  // Scripts waiting per host, and the page requests waiting for one.
  const queues = new Map(DRIVER_HOSTS.map((host) => [host, []]));
  const waiting = new Map(DRIVER_HOSTS.map((host) => [host, []]));
  let nextId = 1;

  function deliver(host) {
    const queue = queues.get(host);
    const pages = waiting.get(host);
    while (queue.length && pages.length) pages.shift()(queue.shift());
  }

  for (const host of DRIVER_HOSTS) {
    const router = service.host(host);
    router.get('/desktop/driver', (_req, res) => res.type('html').send(driverPage(host)));
    router.get('/desktop/next', (req, res) => {
      let done = false;
      const answer = (script) => {
        if (done) return false;
        done = true;
        clearTimeout(timer);
        res.json(script);
        return true;
      };
      const timer = setTimeout(() => {
        if (done) return;
        done = true;
        waiting.set(host, waiting.get(host).filter((w) => w !== give));
        res.status(204).end();
      }, POLL_MS);
      // A page that went away hands its script back for the next one.
      const give = (script) => {
        if (!answer(script)) queues.get(host).unshift(script);
      };
      res.on('close', () => {
        if (!done) {
          done = true;
          clearTimeout(timer);
          waiting.set(host, waiting.get(host).filter((w) => w !== give));
        }
      });
      waiting.get(host).push(give);
      deliver(host);
      return undefined;
    });
    router.post('/desktop/result', (_req, res) => res.json({ ok: true }));
    router.post('/desktop/queue', (req, res) => {
      const code = req.body?.code;
      if (typeof code !== 'string') return res.status(400).json({ error: 'queue needs {code}' });
      const script = { id: nextId++, code };
      queues.get(host).push(script);
      deliver(host);
      return res.json({ id: script.id });
    });
    router.all('/desktop/status/:code', (req, res) => {
      const code = Number(req.params.code);
      if (!Number.isInteger(code) || code < 100 || code > 599) return res.status(400).end();
      res.status(code).type('html');
      return req.method === 'HEAD' ? res.end() : res.send(simplePage(`Status ${code}`, `The page answered ${code}.`));
    });
    // Before the GET route, which would answer HEAD too.
    router.head('/desktop/head-hangs', () => {
      // Left unanswered; the service's close ends it.
    });
    router.get('/desktop/head-hangs', (_req, res) => res.type('html').send(simplePage('Never reports', 'HEAD hangs.')));
    router.get('/desktop/download/:name', (req, res) => {
      res.attachment(req.params.name);
      res.type('application/octet-stream').send(Buffer.from(`download ${req.params.name}\n`));
    });
    router.get('/desktop/signin', (_req, res) => res.type('html').send(simplePage('Sign-in page', 'Sign in here.')));
  }
}
