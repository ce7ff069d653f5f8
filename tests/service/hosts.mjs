// The host names the stand-in answers for. The GUI session maps each of them to
// 127.0.0.1 in the run's own hosts file, so this list is the one place to add a host.
// Run directly, it prints the names one per line (the session reads them that way).
import { pathToFileURL } from 'node:url';

export const SERVICE_DOMAIN = 'tavo.test';

// Web-app host → the environment it stands for.
export const WEB_APP_HOSTS = Object.freeze({
  'prod.tavo.test': 'production',
  'app.tavo.test': 'staging',
});

export const API_HOST = 'api.tavo.test';

export const ALL_HOSTS = Object.freeze([
  SERVICE_DOMAIN,
  `www.${SERVICE_DOMAIN}`,
  ...Object.keys(WEB_APP_HOSTS),
  API_HOST,
  `updates.${SERVICE_DOMAIN}`,
  `cdn.${SERVICE_DOMAIN}`,
]);

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  process.stdout.write(ALL_HOSTS.join('\n') + '\n');
}
