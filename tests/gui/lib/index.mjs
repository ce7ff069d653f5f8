// Helpers for GUI tests run through tests/gui/session.
export { accessibleTree, waitForAccessible } from './atspi.mjs';
export { clipboardTargets, copyTypes, readClipboard } from './clipboard.mjs';
export { driveWebApp, inPage, valueInPage } from './driver-page.mjs';
export { parseLog, startProgram, stopPrograms, TavoProgram } from './program.mjs';
export { service } from './service.mjs';
export {
  artefactPath, getClipboard, requiredBinary, run, screenshot, sessionEnv, setClipboard,
} from './session.mjs';
export { startTestEmr, stopTestEmrs, TestEmr } from './test-emr.mjs';
export { DEFAULT_TIMEOUT_MS, matchText, waitFor } from './wait.mjs';
