// The update channel's slow answers, for the updater's whole-request deadline:
//   GET /slow/trickle   200 with one byte every 200 ms for as long as the client stays;
//                       an idle timeout never trips on it.
// Release files themselves are served by rules (json / bodyBase64) that each test sets.
const TRICKLE_MS = 200;
const TRICKLE_MAX_MS = 10 * 60 * 1000;

export default function updates(service) {
  service.host('updates.tavo.test').get('/slow/trickle', (req, res) => {
    res.status(200).type('application/json');
    res.flushHeaders();
    const started = Date.now();
    const timer = setInterval(() => {
      if (res.destroyed || Date.now() - started > TRICKLE_MAX_MS) {
        clearInterval(timer);
        res.end();
        return;
      }
      res.write(' ');
    }, TRICKLE_MS);
    req.on('close', () => clearInterval(timer));
  });
}
