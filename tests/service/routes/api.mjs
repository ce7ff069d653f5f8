// The API host. Procedures arrive with the issues that use them; this file
// holds what every client may ask first.
export default function register(service) {
  const api = service.host(service.apiHost);
  api.get('/health', (_req, res) => res.json({ ok: true, service: 'tavo-test' }));
}
