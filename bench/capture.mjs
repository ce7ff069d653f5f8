// EMR window picture cost: capture_emr_window of the SOAP test chart at 1920x1080 (Composite
// capture, area-average scale to 1600x900, JPEG) as a ratio to libjpeg-turbo encoding the
// ready 1600x900 buffer with the same settings, and capture_assist_screenshot (PNG) as a
// ratio to libpng writing it. Medians over many rounds, the four taken in turn, under the
// display of the GUI test session (bench/run provides it).
import { execFile } from 'node:child_process';
import path from 'node:path';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
const rounds = Number(process.env.BENCH_ROUNDS ?? 30);

const { startTestEmr, stopTestEmrs } = await import('../tests/gui/lib/index.mjs');

try {
  // The window manager fits the frame to the 1920x1080 screen: the frame is the picture.
  const emr = await startTestEmr({ args: ['--layout', 'soap', '--title', 'SOAP chart', '--geometry', '1920x1080+0+0',
    '--text', 'Patient: Test Person'] });
  const id = `0x${Number(emr.ready.window).toString(16)}`;
  const out = await new Promise((resolve, reject) => {
    execFile(path.join(build, 'tests', 'gui', 'tavo-capture-bench'), [id, String(rounds)], { timeout: 300000 },
      (error, stdout, stderr) => (error ? reject(new Error(`tavo-capture-bench failed: ${stderr || error.message}`)) : resolve(stdout)));
  });
  const r = JSON.parse(out.trim().split('\n').pop());
  const ms = (us) => `${(us / 1000).toFixed(1)} ms`;
  console.log(`EMR window picture ${r.window.width}x${r.window.height} -> ${r.picture.width}x${r.picture.height} ` +
    `(median of ${r.rounds} rounds each):`);
  console.log(`  JPEG: capture_emr_window ${ms(r.jpeg_path_us)}, libjpeg-turbo alone ${ms(r.jpeg_plain_us)}, ` +
    `ratio ${(r.jpeg_path_us / r.jpeg_plain_us).toFixed(2)}`);
  console.log(`  PNG:  capture_assist_screenshot ${ms(r.png_path_us)}, libpng alone ${ms(r.png_plain_us)}, ` +
    `ratio ${(r.png_path_us / r.png_plain_us).toFixed(2)}`);
  console.log(`  of which the Composite capture ${ms(r.capture_us)} and the area-average scale ${ms(r.scale_us)}`);
} finally {
  await stopTestEmrs();
}
