// Page engine entry. The engine's frame (start, environment choice, service
// client and the page hooks) is installed here; until then it only marks
// itself as loaded so a second evaluation is harmless.
declare global {
  interface Window {
    __tavoEngineLoaded?: boolean;
  }
}

if (typeof window !== "undefined" && !window.__tavoEngineLoaded) {
  window.__tavoEngineLoaded = true;
}

export {};
