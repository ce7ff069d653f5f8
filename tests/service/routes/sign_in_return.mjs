// The web app's sign-in return page on its two hosts: /desktop-signed-in is the web app's page
// that also reports the fragment it was opened with (the code and state travel only there,
// never to the server) by POST /desktop-signed-in/seen {hash}, which the control interface's
// request record shows.
import { webAppPage } from './webapp.mjs';

const REPORT = `<script>
  fetch('/desktop-signed-in/seen', {
    method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ hash: location.hash }),
  }).catch(() => {});
</script>
</body>`;

export default function register(service) {
  for (const [host, environment] of Object.entries(service.webAppHosts)) {
    const router = service.host(host);
    router.get('/desktop-signed-in', (req, res) =>
      res.type('html').send(webAppPage(environment, req.path).replace('</body>', REPORT)));
    router.post('/desktop-signed-in/seen', (_req, res) => res.json({ ok: true }));
  }
}
