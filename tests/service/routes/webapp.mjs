// The web application on its two hosts: one small page for every path, so the
// main window can be sent anywhere in the app. The page shows which environment
// served it and whether the browser counts itself online.

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// `head`: more of the page's head (a route module's scripts).
export function webAppPage(environment, path, head = '') {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>TAVO (${environment})</title>
${head}</head>
<body data-environment="${environment}">
<h1>TAVO</h1>
<p>Environment: <span id="environment">${environment}</span></p>
<p>Path: <span id="path">${escapeHtml(path)}</span></p>
<p>Network: <span id="online">unknown</span></p>
<script>
  const online = document.getElementById('online');
  const show = () => { online.textContent = navigator.onLine ? 'online' : 'offline'; };
  show();
  addEventListener('online', show);
  addEventListener('offline', show);
</script>
</body>
</html>
`;
}

export default function register(service) {
  for (const [host, environment] of Object.entries(service.webAppHosts)) {
    service.fallback(host, (req, res, next) => {
      if (req.method !== 'GET' && req.method !== 'HEAD') return next();
      // ?policy=… serves the page under that content policy (what the engine must cope with).
      if (typeof req.query.policy === 'string') res.setHeader('Content-Security-Policy', req.query.policy);
      res.type('html').send(webAppPage(environment, req.path, service.webAppHead?.() ?? ''));
      return undefined;
    });
  }
}
