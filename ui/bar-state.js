// What the dictation bar shows for a state, as plain functions without page elements, so the
// drawing script and the page tests read the same rules. The native side decides the phase;
// this only maps it to the bar's parts.
(function () {
  "use strict";

  var LOCKED = { connecting: true, listening: true, paused: true, writing: true, "confirm-discard": true };
  var RUNNING = { connecting: true, listening: true, paused: true };
  var FULL = { ready: true, pick: true, connecting: true, listening: true, paused: true, writing: true };
  var CLOSE_LESS_NOTICES = { done: true, review: true, "edit-review": true };

  function phaseOf(state) {
    var phase = state && typeof state.phase === "string" ? state.phase : "";
    return phase === "" ? "ready" : phase;
  }

  function modeLocked(phase) {
    return LOCKED[phase] === true;
  }

  // A running dictation may be carried into a visit, so only writing and the discard
  // question keep the bar switch away.
  function barSwitchLocked(phase) {
    return modeLocked(phase) && RUNNING[phase] !== true;
  }

  function mainAction(phase) {
    switch (phase) {
      case "ready": return "start";
      case "connecting":
      case "listening": return "done";
      case "paused": return "resume";
      case "writing": return "busy";
      default: return null;
    }
  }

  function styleSwitch(state) {
    if (!state || typeof state !== "object") return false;
    var template = state.template;
    return phaseOf(state) === "ready" && state.bar !== "visit" && !!template && typeof template === "object" &&
      template.id === "plain-dictation";
  }

  function asPill(state) {
    return !!state && state.minimized === true && phaseOf(state) === "ready" && state.bar !== "visit";
  }

  function finite(value) {
    return typeof value === "number" && isFinite(value) ? value : 0;
  }

  function elapsed(state, now) {
    if (!state || typeof state !== "object") return 0;
    var total = Math.max(0, finite(state.elapsedMs));
    var started = state.startedAt;
    if (typeof started === "number" && isFinite(started) && state.paused !== true) {
      total += Math.max(0, finite(now) - started);
    }
    return total;
  }

  function view(state) {
    var phase = phaseOf(state);
    var s = state && typeof state === "object" ? state : {};
    var full = FULL[phase] === true;
    var main = mainAction(phase);
    var counting = phase === "listening" || phase === "paused";
    var templates = Array.isArray(s.templates) ? s.templates : [];
    var closeShown = s.visible === true &&
      (full ? phase === "pick" : CLOSE_LESS_NOTICES[phase] !== true);
    return {
      full: full,
      main: main !== null,
      lead: main === null,
      clock: counting,
      separator: counting,
      pause: phase === "listening",
      done: phase === "paused",
      modes: full && templates.length > 0,
      chip: full,
      close: closeShown,
      timer: phase === "done" && s.tone !== "error",
      discard: RUNNING[phase] === true,
      style: styleSwitch(s),
      diff: phase === "edit-review" && Array.isArray(s.diff) && s.diff.length > 0,
    };
  }

  var WORD_CHAR = /[A-Za-z0-9\u00C0-\u024F]/;

  function followedByWordChar(text, end) {
    return end < text.length && WORD_CHAR.test(text.charAt(end));
  }

  // Whether "Space" at `at` follows a "+" (blanks between allowed, as in " + Space").
  function afterPlus(text, at) {
    var i = at - 1;
    while (i >= 0 && text.charAt(i) === " ") i -= 1;
    return i >= 0 && text.charAt(i) === "+";
  }

  function pushText(parts, text) {
    var pieces = text.split(/( · | \+ )/);
    for (var i = 0; i < pieces.length; i += 1) {
      if (pieces[i] === "") continue;
      var separator = pieces[i] === " · " || pieces[i] === " + ";
      parts.push({ type: separator ? "sep" : "text", text: pieces[i] });
    }
  }

  // The hint split into text, key caps and separators.
  function hintParts(text, key) {
    var source = typeof text === "string" ? text : "";
    var label = typeof key === "string" ? key : "";
    var parts = [];
    var plain = "";
    var i = 0;
    while (i < source.length) {
      var length = 0;
      if (label !== "" && source.substr(i, label.length) === label && !followedByWordChar(source, i + label.length)) {
        length = label.length;
      } else if (source.substr(i, 5) === "Space" && afterPlus(source, i) && !followedByWordChar(source, i + 5)) {
        length = 5;
      }
      if (length === 0) {
        plain += source.charAt(i);
        i += 1;
        continue;
      }
      if (plain !== "") pushText(parts, plain);
      plain = "";
      parts.push({ type: "key", text: source.substr(i, length) });
      i += length;
    }
    if (plain !== "") pushText(parts, plain);
    return parts;
  }

  function spaceAction(phase, typing) {
    return !typing && (phase === "listening" || phase === "paused") ? "pause" : null;
  }

  window.tavoBar = Object.freeze({
    phaseOf: phaseOf,
    modeLocked: modeLocked,
    barSwitchLocked: barSwitchLocked,
    mainAction: mainAction,
    styleSwitch: styleSwitch,
    asPill: asPill,
    elapsed: elapsed,
    view: view,
    hintParts: hintParts,
    spaceAction: spaceAction,
  });
})();
