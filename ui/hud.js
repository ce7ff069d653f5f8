// The dictation bar: draws the last view the native side sent, animates the level meters and
// the clocks, keeps its lists, measures itself and sends every click back as a bar action.
// The native side decides every state; nothing here is kept across loads.
(function () {
  "use strict";

  var bar = window.tavoBar;
  var picker = window.tavoPicker;
  var $ = function (id) { return document.getElementById(id); };

  var ACTIONS = {
    pasteAnyway: ["Paste anyway", "primary"],
    openReport: ["Open in TAVO", "plain"],
    discard: ["Discard", "plain"],
    openTavo: ["Open TAVO", "primary"],
    openMicSettings: ["Open Settings", "primary"],
    openAccessibility: ["Allow Accessibility", "primary"],
    openInputMonitoring: ["Allow Input Monitoring", "primary"],
    pickTemplate: ["Pick a template", "primary"],
    retryHotkeys: ["Retry", "primary"],
    dictationDiscardConfirm: ["Discard", "danger"],
    dictationKeep: ["Keep dictating", "primary"],
    useOriginal: ["Use original", "plain"],
    undoMacro: ["Undo", "plain"],
    editCancel: ["Cancel", "plain"],
    editReplace: ["Replace", "primary"],
  };
  var VISIT_ACTIONS = {
    reviewVisit: "Review in TAVO",
    pasteNote: "Paste at cursor",
    insertEmr: "Insert into EMR",
    visitDiscardConfirm: "Discard",
    visitKeep: "Keep recording",
    openTavo: "Open TAVO",
    retryHotkeys: "Retry",
  };
  var MODES = {
    clinical: {
      name: "Clinical", menuTitle: "Clinical template", openLast: "Open last note in TAVO",
      empty: "No clinical templates yet. Add one in TAVO.", icon: "i-clinical",
    },
    radiology: {
      name: "Radiology", menuTitle: "Report template", openLast: "Open last report in TAVO",
      empty: "No report templates yet. Add one in TAVO.", icon: "i-radiology",
    },
  };
  var STYLES = {
    smart: { name: "Smart", hint: "Cleans up numbers, units and filler words" },
    verbatim: { name: "Word for word", hint: "Types exactly what was said" },
  };
  var VISIT_GROUPS = [["favorites", "Favorites"], ["default", "Default Templates"], ["custom", "Custom Templates"]];
  var LEVEL_WEIGHTS = [0.55, 0.75, 0.9, 1, 0.9, 0.75, 0.55];
  var MIC_WEIGHTS = [0.6, 0.85, 1, 0.85, 0.6];
  var COUNTDOWN_MS = 5000;
  var MIC_LIST_MS = 60000;
  var CLOCK_MS = 250;
  var MARGIN = 24;
  var LIST_GAP = 8;
  var LIVE = { listening: true, connecting: true, paused: true, writing: true };

  // ---- the channel ----

  function channel() {
    var ipc = window.__tavoIpc;
    return ipc && typeof ipc.invoke === "function" ? ipc : null;
  }

  function send(action, value) {
    var ipc = channel();
    if (!ipc) return;
    var args = { action: action, value: value === undefined || value === null ? null : String(value) };
    try {
      Promise.resolve(ipc.invoke("hud_action", args)).catch(function () {});
    } catch (ignored) {}
  }

  // ---- the view, read defensively: every member falls back to its default ----

  function text(value) { return typeof value === "string" ? value : ""; }
  function flag(value) { return value === true; }
  function number(value, fallback) { return typeof value === "number" && isFinite(value) ? value : fallback; }
  function optionalText(value) { return typeof value === "string" ? value : null; }
  function list(value, one) {
    if (!Array.isArray(value)) return [];
    var out = [];
    value.forEach(function (item) {
      var read = one(item);
      if (read) out.push(read);
    });
    return out;
  }
  function templateRef(item) {
    if (!item || typeof item !== "object" || typeof item.id !== "string") return null;
    return { id: item.id, name: text(item.name), kind: optionalText(item.kind) };
  }
  function microphone(item) {
    if (!item || typeof item !== "object" || typeof item.id !== "string") return null;
    return { id: item.id, label: text(item.label) };
  }

  function readVisit(v) {
    var o = v && typeof v === "object" ? v : {};
    return {
      loaded: flag(o.loaded),
      signedIn: flag(o.signedIn),
      templates: list(o.templates, function (t) {
        if (!t || typeof t !== "object" || typeof t.value !== "string") return null;
        return { value: t.value, name: text(t.name), group: text(t.group) };
      }),
      template: optionalText(o.template),
      microphones: list(o.microphones, microphone),
      microphone: optionalText(o.microphone),
      noteLanguages: list(o.noteLanguages, function (l) {
        if (!l || typeof l !== "object" || typeof l.id !== "number" || !isFinite(l.id)) return null;
        return { id: l.id, label: text(l.label) };
      }),
      noteLanguage: typeof o.noteLanguage === "number" && isFinite(o.noteLanguage) ? o.noteLanguage : null,
      consent: flag(o.consent),
      consented: flag(o.consented),
      elapsedMs: number(o.elapsedMs, 0),
      runningSince: typeof o.runningSince === "number" && isFinite(o.runningSince) ? o.runningSince : null,
      paused: flag(o.paused),
      locked: flag(o.locked),
      verifyCount: number(o.verifyCount, 0),
      audio: text(o.audio) || "inPerson",
      audioSupport: optionalText(o.audioSupport),
      audioNotice: optionalText(o.audioNotice),
      locale: optionalText(o.locale),
    };
  }

  function readState(s) {
    var o = s && typeof s === "object" ? s : {};
    return {
      maintenance: flag(o.maintenance),
      visible: flag(o.visible),
      phase: text(o.phase),
      tone: text(o.tone),
      title: text(o.title),
      detail: text(o.detail),
      template: templateRef(o.template),
      byVoice: flag(o.byVoice),
      startedAt: typeof o.startedAt === "number" && isFinite(o.startedAt) ? o.startedAt : null,
      elapsedMs: number(o.elapsedMs, 0),
      paused: flag(o.paused),
      minimized: flag(o.minimized),
      latched: flag(o.latched),
      canOpen: flag(o.canOpen),
      keyLabel: text(o.keyLabel),
      hold: o.hold !== false,
      templates: list(o.templates, templateRef),
      kind: text(o.kind),
      actions: list(o.actions, function (a) { return typeof a === "string" && a !== "" ? a : null; }),
      bar: text(o.bar) === "visit" ? "visit" : "dictation",
      bars: flag(o.bars),
      wide: flag(o.wide),
      visit: readVisit(o.visit),
      microphones: list(o.microphones, microphone),
      microphone: optionalText(o.microphone),
      micDefault: optionalText(o.micDefault),
      style: text(o.style) === "verbatim" ? "verbatim" : "smart",
      diff: list(o.diff, function (d) {
        if (!d || typeof d !== "object") return null;
        return { text: text(d.text), kind: text(d.kind) };
      }),
    };
  }

  // ---- page state ----

  var state = readState(null);
  var menuOpen = false;
  var picking = false;
  var micMenu = false;
  var styleMenu = false;
  var visitMenu = null;
  var active = -1;
  var rows = [];
  var query = "";
  var levels = [0, 0, 0, 0, 0, 0, 0];
  var micLevels = [0, 0, 0, 0, 0];
  var lastSize = "";
  var menuSide = "above";
  var lastPhase = null;
  var countdownStart = null;
  var micTimer = null;
  var tick = null;

  function modeOf(s) { return s.kind === "clinical" ? "clinical" : "radiology"; }
  function phase() { return bar.phaseOf(state); }
  function barView() { return bar.view(state); }
  function keyOrDefault() { return state.keyLabel || "the dictation key"; }

  function safely(part) {
    try {
      part();
    } catch (error) {
      // One part's fault must not leave the bar blank; the rest still draws.
      if (window.console) console.error("dictation bar: " + (error && error.message ? error.message : String(error)));
    }
  }

  // ---- small element helpers ----

  function icon(name, extra) {
    var ns = "http://www.w3.org/2000/svg";
    var svg = document.createElementNS(ns, "svg");
    svg.setAttribute("class", "icon" + (extra ? " " + extra : ""));
    svg.setAttribute("aria-hidden", "true");
    var use = document.createElementNS(ns, "use");
    use.setAttribute("href", "#" + name);
    svg.appendChild(use);
    return svg;
  }

  function element(tag, className, content) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (content !== undefined) node.textContent = content;
    return node;
  }

  function button(className, label, onClick) {
    var node = element("button", className, label);
    node.type = "button";
    node.addEventListener("click", onClick);
    return node;
  }

  function show(node, on) { node.hidden = !on; }

  // ---- level meters ----

  function meterBars(host, count) {
    if (host.childElementCount !== count) {
      host.textContent = "";
      for (var i = 0; i < count; i += 1) host.appendChild(element("span", "meter-bar"));
    }
    return host.children;
  }

  function levelHeight(value, weight) {
    return 4 + Math.round(value * weight * 12);
  }

  function drawMeter(host, listening) {
    var spans = meterBars(host, 7);
    for (var i = 0; i < 7; i += 1) {
      var value = listening ? levels[(i + 3) % 7] : 0;
      spans[i].style.height = levelHeight(value, LEVEL_WEIGHTS[i]) + "px";
    }
  }

  function drawMeters() {
    drawMeter($("meter"), phase() === "listening");
    var visitMeter = document.querySelector("#visit-row .meter");
    if (visitMeter) drawMeter(visitMeter, state.bar === "visit" && state.phase === "recording" && !state.visit.paused);
  }

  function clampLevel(value) {
    var n = typeof value === "number" && isFinite(value) ? value : 0;
    return Math.min(1, Math.max(0, n));
  }

  function level(value) {
    levels.push(clampLevel(value));
    levels.shift();
    drawMeters();
  }

  function micLevel(value) {
    micLevels.push(clampLevel(value));
    micLevels.shift();
    var host = document.querySelector("#mic-menu .mic-meter");
    if (!host) return;
    var spans = meterBars(host, 5);
    for (var i = 0; i < 5; i += 1) spans[i].style.height = levelHeight(micLevels[(i + 2) % 5], MIC_WEIGHTS[i]) + "px";
  }

  // ---- clocks ----

  function clockText(ms) {
    var seconds = Math.floor(Math.max(0, ms) / 1000);
    var rest = seconds % 60;
    return Math.floor(seconds / 60) + ":" + (rest < 10 ? "0" : "") + rest;
  }

  function visitElapsed() {
    var v = state.visit;
    var total = Math.max(0, v.elapsedMs);
    if (v.runningSince !== null && !v.paused) total += Math.max(0, Date.now() - v.runningSince);
    return total;
  }

  function drawClocks() {
    var p = phase();
    if (p === "listening" || p === "paused") $("clock").textContent = clockText(bar.elapsed(state, Date.now()));
    var visitClock = document.querySelector("#visit-row .clock");
    if (visitClock) visitClock.textContent = clockText(visitElapsed());
    drawCountdown();
  }

  function drawCountdown() {
    if (countdownStart === null) return;
    var left = Math.max(0, 1 - (Date.now() - countdownStart) / COUNTDOWN_MS);
    $("timer-fill").style.transform = "scaleX(" + left.toFixed(4) + ")";
    $("timer").setAttribute("data-left", String(Math.round(left * COUNTDOWN_MS)));
    if (left === 0) countdownStart = null;
  }

  function keepTicking() {
    var p = phase();
    var visitRunning = state.bar === "visit" && state.phase === "recording" && !state.visit.paused;
    var wanted = (state.bar !== "visit" && p === "listening") || visitRunning || countdownStart !== null;
    if (wanted && tick === null) tick = setInterval(drawClocks, CLOCK_MS);
    if (!wanted && tick !== null) {
      clearInterval(tick);
      tick = null;
    }
  }

  // ---- lists ----

  function anyListOpen() { return menuOpen || micMenu || styleMenu || visitMenu !== null; }

  function closeMic(silent) {
    if (!micMenu) return;
    micMenu = false;
    clearTimeout(micTimer);
    micTimer = null;
    if (!silent) send("micPreview", "false");
  }

  function endPicking(action) {
    if (!picking) return;
    picking = false;
    query = "";
    if (action) send(action);
  }

  // Only one list is open at a time; a picking template list ends with pickerCollapse.
  function closeLists(except) {
    if (except !== "template" && menuOpen) {
      endPicking("pickerCollapse");
      menuOpen = false;
    }
    if (except !== "mic") closeMic(false);
    if (except !== "style") styleMenu = false;
    if (except !== "visit") visitMenu = null;
  }

  function openTemplateList() {
    closeLists("template");
    menuOpen = true;
  }

  function toggleMicList() {
    if (micMenu) {
      closeMic(false);
    } else {
      closeLists("mic");
      micMenu = true;
      send("micPreview", "true");
      clearTimeout(micTimer);
      // The engine stops its preview after a minute; the list goes with it.
      micTimer = setTimeout(function () {
        micTimer = null;
        if (!micMenu) return;
        closeMic(false);
        render(null);
      }, MIC_LIST_MS);
    }
    render(null);
  }

  function toggleStyleList() {
    var open = !styleMenu;
    closeLists("style");
    styleMenu = open;
    render(null);
  }

  function toggleVisitList(kind) {
    var open = visitMenu !== kind;
    closeLists("visit");
    visitMenu = open ? kind : null;
    render(null);
  }

  // ---- the template list ----

  function modeTemplates(s) {
    var mode = modeOf(s);
    var own = [];
    var others = [];
    s.templates.forEach(function (t) {
      if (!t.kind || t.kind === mode) own.push(t);
      else others.push(t);
    });
    return { own: own, others: others };
  }

  function templateRows() {
    var groups = modeTemplates(state);
    var own = picking && query !== "" ? picker.filter(groups.own, query) : groups.own;
    var others = picking && query !== "" ? picker.filter(groups.others, query) : groups.others;
    return { own: own, others: others, all: own.concat(others), total: groups.own.length + groups.others.length };
  }

  function chooseTemplate(template) {
    var wasPicking = picking;
    picking = false;
    query = "";
    menuOpen = false;
    render(null);
    send("setTemplate", template.id);
    return wasPicking;
  }

  function drawTemplateMenu(v) {
    var menu = $("tpl-menu");
    show(menu, menuOpen);
    menu.classList.toggle("picking", picking);
    if (!menuOpen) {
      rows = [];
      $("tpl-rows").removeAttribute("aria-activedescendant");
      $("tpl-filter").removeAttribute("aria-activedescendant");
      return;
    }
    var mode = MODES[modeOf(state)];
    $("tpl-menu-title").textContent = mode.menuTitle;
    $("tpl-rows").setAttribute("aria-label", mode.menuTitle);
    var filterField = $("tpl-filter");
    show(filterField, picking);
    if (filterField.value !== query) filterField.value = query;
    show($("tpl-keys"), picking);

    var groups = templateRows();
    rows = groups.all;
    if (active >= rows.length) active = rows.length - 1;
    var host = $("tpl-rows");
    host.textContent = "";
    var current = state.template ? state.template.id : null;
    var index = 0;
    function addRow(template) {
      var at = index;
      index += 1;
      var row = element("div", "menu-row tpl-row");
      row.id = "tpl-row-" + at;
      row.setAttribute("role", "option");
      row.setAttribute("aria-selected", current === template.id ? "true" : "false");
      if (picking && at === active) row.classList.add("active");
      row.appendChild(element("span", "row-label", template.name));
      var mark = element("span", "row-check");
      if (current === template.id) mark.appendChild(icon("i-check"));
      row.appendChild(mark);
      row.addEventListener("mousedown", function (event) { event.preventDefault(); });
      row.addEventListener("click", function () { chooseTemplate(template); });
      host.appendChild(row);
    }
    groups.own.forEach(addRow);
    if (groups.others.length > 0) {
      var heading = element("div", "menu-heading", "Other templates");
      heading.setAttribute("role", "presentation");
      host.appendChild(heading);
      groups.others.forEach(addRow);
    }
    var empty = $("tpl-empty");
    show(empty, rows.length === 0);
    empty.textContent = groups.total > 0 ? "No template matches." : mode.empty;

    if (picking && active >= 0) {
      host.setAttribute("aria-activedescendant", "tpl-row-" + active);
      filterField.setAttribute("aria-activedescendant", "tpl-row-" + active);
    } else {
      host.removeAttribute("aria-activedescendant");
      filterField.removeAttribute("aria-activedescendant");
    }

    show($("tpl-discard"), v.discard);
    var openLast = $("tpl-open-last");
    openLast.textContent = mode.openLast;
    show(openLast, state.canOpen && !v.discard);
    show($("tpl-visit"), false);
    show($("tpl-tail"), v.discard || state.canOpen);
    drawModes($("menu-modes"));
    if (picking && active >= 0) {
      var row = $("tpl-row-" + active);
      if (row && typeof row.scrollIntoView === "function") row.scrollIntoView({ block: "nearest" });
    }
    drawFade();
  }

  function drawFade() {
    var scroll = $("tpl-scroll");
    scroll.classList.toggle("more-below", scroll.scrollTop + scroll.clientHeight < scroll.scrollHeight - 1);
  }

  // ---- the microphone and style lists ----

  function micName(s) {
    var chosen = s.microphone;
    if (chosen) {
      for (var i = 0; i < s.microphones.length; i += 1) {
        if (s.microphones[i].id === chosen) return s.microphones[i].label;
      }
    }
    return defaultMicLabel(s);
  }

  function defaultMicLabel(s) {
    return s.micDefault ? "Default microphone (" + s.micDefault + ")" : "Default microphone";
  }

  function optionRow(label, checked, onChoose, extra) {
    var row = element("div", "menu-row");
    row.setAttribute("role", "option");
    row.setAttribute("aria-selected", checked ? "true" : "false");
    row.tabIndex = -1;
    var texts = element("span", "row-texts");
    texts.appendChild(element("span", "row-label", label));
    if (extra && extra.hint) texts.appendChild(element("span", "row-hint", extra.hint));
    row.appendChild(texts);
    if (extra && extra.meter) row.appendChild(extra.meter);
    var mark = element("span", "row-check");
    if (checked) mark.appendChild(icon("i-check"));
    row.appendChild(mark);
    row.addEventListener("mousedown", function (event) { event.preventDefault(); });
    row.addEventListener("click", onChoose);
    return row;
  }

  function drawMicMenu() {
    var menu = $("mic-menu");
    show(menu, micMenu);
    if (!micMenu) return;
    menu.textContent = "";
    var chosen = state.microphone || "";
    var entries = [{ id: "", label: defaultMicLabel(state) }].concat(state.microphones);
    entries.forEach(function (mic) {
      var checked = mic.id === chosen;
      var meter = null;
      if (checked) meter = element("span", "mic-meter");
      var row = optionRow(mic.label, checked, function () {
        if (mic.id === (state.microphone || "")) return;
        // The list stays open so the new choice's level can be watched.
        state.microphone = mic.id === "" ? null : mic.id;
        render(null);
        send("setMicrophone", mic.id);
      }, { meter: meter });
      menu.appendChild(row);
    });
    micLevel(micLevels[micLevels.length - 1]);
  }

  function drawStyleMenu() {
    var menu = $("style-menu");
    show(menu, styleMenu);
    if (!styleMenu) return;
    menu.textContent = "";
    ["smart", "verbatim"].forEach(function (key) {
      var style = STYLES[key];
      menu.appendChild(optionRow(style.name, state.style === key, function () {
        styleMenu = false;
        if (state.style !== key) {
          state.style = key;
          send("setStyle", key);
        }
        render(null);
      }, { hint: style.hint }));
    });
  }

  // ---- the dictation row ----

  function drawModes(host) {
    var current = modeOf(state);
    var locked = bar.modeLocked(phase());
    host.textContent = "";
    ["clinical", "radiology"].forEach(function (key) {
      var mode = MODES[key];
      var radio = button("mode", "", function () {
        if (key === modeOf(state) || bar.modeLocked(phase())) return;
        state.kind = key;
        state.template = null;
        state.byVoice = false;
        render(null);
        send("setKind", key);
      });
      radio.setAttribute("role", "radio");
      radio.setAttribute("aria-checked", key === current ? "true" : "false");
      radio.appendChild(icon(mode.icon));
      radio.appendChild(element("span", "mode-name", mode.name));
      radio.disabled = locked;
      radio.title = locked ? mode.name + ". It can't change while you dictate." : mode.name;
      host.appendChild(radio);
    });
  }

  function drawDetail(v) {
    var p = phase();
    var node = $("detail");
    node.textContent = "";
    var detail = state.detail;
    if (v.full) {
      if (v.style) detail = detail.replace(/, or tap to start$/, "");
      bar.hintParts(detail, state.keyLabel).forEach(function (part) {
        if (part.type === "key") node.appendChild(element("kbd", "keycap", part.text));
        else if (part.type === "sep") node.appendChild(element("span", "hint-sep", part.text));
        else node.appendChild(document.createTextNode(part.text));
      });
    } else {
      node.textContent = detail;
    }
    show(node, detail !== "");
    node.classList.toggle("warn", p === "done" && state.tone === "warn");
  }

  function drawMain(v) {
    var main = $("main");
    var lead = $("lead");
    show(main, v.main);
    show(lead, v.lead);
    var action = bar.mainAction(phase());
    main.textContent = "";
    main.className = "main-button main-" + (action || "none");
    if (action) {
      var labels = {
        start: "Start",
        done: modeOf(state) === "radiology" ? "Done: paste the report" : "Done: paste into the chart",
        resume: "Resume",
        busy: "Writing…",
      };
      if (action === "start") main.appendChild(icon("i-mic"));
      if (action === "done") main.appendChild(icon("i-check"));
      main.appendChild(element("span", "main-label", labels[action]));
      var withKey = action !== "done" && action !== "busy" && state.keyLabel !== "";
      main.title = withKey ? labels[action] + " (" + state.keyLabel + ")" : labels[action];
      main.disabled = action === "busy";
      main.setAttribute("aria-busy", action === "busy" ? "true" : "false");
    }
    lead.textContent = "";
    var tone = state.tone;
    lead.appendChild(icon(tone === "error" ? "i-error" : tone === "warn" ? "i-warn" : tone === "ok" ? "i-ok" : "i-info"));
  }

  function drawClose(v) {
    var close = $("close");
    show(close, v.close);
    var label = phase() === "confirm-discard" ? "Cancel" : "Close";
    close.setAttribute("aria-label", label);
    close.title = label;
  }

  function drawActions() {
    var host = $("actions");
    host.textContent = "";
    var done = phase() === "done";
    state.actions.forEach(function (name) {
      var entry = ACTIONS[name];
      var label = entry ? entry[0] : name;
      var kind = entry ? entry[1] : "plain";
      if (done && name === "openReport") label = "Review in TAVO";
      var quiet = done && name !== "useOriginal";
      var node = button(quiet ? "action action-link" : "action action-" + kind, "", function () {
        if (name === "pickTemplate") {
          openTemplateList();
          render(null);
          return;
        }
        send(name);
      });
      node.setAttribute("data-action", name);
      node.appendChild(element("span", "", label));
      if (done && name === "openReport") node.appendChild(icon("i-open"));
      host.appendChild(node);
    });
  }

  function drawDiff(v) {
    var node = $("diff");
    show(node, v.diff);
    node.textContent = "";
    if (!v.diff) return;
    state.diff.forEach(function (part) {
      var piece = part.kind === "added" ? element("ins", "", part.text)
        : part.kind === "removed" ? element("del", "", part.text) : document.createTextNode(part.text);
      node.appendChild(piece);
    });
  }

  function drawTemplateChip(v) {
    var chip = $("tpl-chip");
    var groups = modeTemplates(state);
    var shown = v.chip && (!!state.template || groups.own.length > 0);
    show(chip, shown);
    chip.setAttribute("aria-expanded", menuOpen ? "true" : "false");
    var p = phase();
    var label;
    if (v.style && state.template) label = "Plain dictation";
    else if (state.template) label = state.template.name;
    else if (LIVE[p]) label = "Template from your words";
    else label = "Pick template";
    $("tpl-chip-label").textContent = label;
    show($("tpl-chip-voice"), state.byVoice && p !== "listening");
    chip.title = label;
  }

  function drawStyleChip(v) {
    var chip = $("style-chip");
    show(chip, v.style);
    var style = STYLES[state.style];
    chip.textContent = "";
    chip.appendChild(icon("i-style"));
    chip.appendChild(element("span", "chip-label", style.name));
    chip.title = style.name + ": " + style.hint;
    chip.setAttribute("aria-expanded", styleMenu ? "true" : "false");
  }

  function drawMicChip(v) {
    var chip = $("mic-chip");
    var shown = state.microphones.length > 1 && state.bar !== "visit" && v.chip;
    show(chip, shown);
    var p = phase();
    var locked = p === "listening" || p === "connecting" || p === "paused";
    var name = micName(state);
    chip.disabled = locked;
    var title = locked ? "Microphone: " + name + ". It can't change while you dictate." : "Microphone: " + name;
    chip.title = title;
    chip.setAttribute("aria-label", title);
    chip.setAttribute("aria-expanded", micMenu ? "true" : "false");
  }

  function drawCountdownLine(v) {
    show($("timer"), v.timer);
    var p = phase();
    if (v.timer && lastPhase !== "done") countdownStart = Date.now();
    if (!v.timer) countdownStart = null;
    lastPhase = p;
    drawCountdown();
  }

  function drawPill() {
    var pill = bar.asPill(state);
    show($("pill"), pill);
    if (!pill) return;
    var mode = MODES[modeOf(state)];
    var key = keyOrDefault();
    $("pill").title = "TAVO · " + mode.name + " · Hold or tap " + key + " to dictate";
    var modeButton = $("pill-mode");
    modeButton.textContent = "";
    modeButton.appendChild(icon(mode.icon));
    var start = $("pill-start");
    start.textContent = "";
    start.appendChild(icon("i-mic"));
    start.appendChild(element("span", "", "Start (" + key + ")"));
  }

  // ---- the head line ----

  function drawHead() {
    var head = $("head");
    var visit = state.bar === "visit";
    show(head, state.wide);
    if (!state.wide) return;
    var p = phase();
    var switchLocked = !visit && bar.barSwitchLocked(p);
    var offered = state.bars && !switchLocked;
    show($("bar-switch"), offered);
    show($("head-label"), !offered && visit);
    var disabled = state.visit.locked || (visit ? false : bar.barSwitchLocked(p));
    ["switch-dictation", "switch-visit"].forEach(function (id) {
      var node = $(id);
      node.setAttribute("aria-checked", node.getAttribute("data-bar") === state.bar ? "true" : "false");
      node.disabled = disabled;
    });
    var consentPhases = { setup: true, starting: true, recording: true, paused: true, "confirm-discard": true };
    var consent = $("consent");
    show(consent, visit && state.visit.consent && consentPhases[state.phase] === true);
    consent.setAttribute("aria-pressed", state.visit.consented ? "true" : "false");
    var hint = "";
    if (!visit) hint = "Dictate at your cursor, pasted when you stop";
    else if (visitAudio() && typeof visitAudio().consentHint === "function") hint = text(visitAudio().consentHint(rawVisit(), state.phase));
    $("head-hint").textContent = hint;
    show($("head-hint"), hint !== "");
  }

  // ---- the visit row ----

  function visitAudio() {
    var module = window.tavoVisitAudio;
    return module && typeof module === "object" ? module : null;
  }

  // The visit record as the visit-type texts read it.
  function rawVisit() { return state.visit; }

  function shortMicName(label) {
    var out = label.replace(/\s*\((built-in|default)\)\s*$/i, "");
    out = out.replace(/\s+(microphone|mic)$/i, "");
    return out.trim() === "" ? label : out;
  }

  function visitMicLabel(v) {
    if (v.microphone) {
      for (var i = 0; i < v.microphones.length; i += 1) if (v.microphones[i].id === v.microphone) return v.microphones[i].label;
    }
    return null;
  }

  function chipButton(kind, label, title, iconName) {
    var chip = button("chip visit-chip", "", function () { toggleVisitList(kind); });
    chip.setAttribute("data-list", kind);
    chip.setAttribute("aria-haspopup", "listbox");
    chip.setAttribute("aria-expanded", visitMenu === kind ? "true" : "false");
    if (iconName) chip.appendChild(icon(iconName));
    if (label) chip.appendChild(element("span", "chip-label", label));
    if (title) {
      chip.title = title;
      if (!label) chip.setAttribute("aria-label", title);
    }
    return chip;
  }

  function visitTexts(host, base) {
    var v = state.visit;
    var module = visitAudio();
    var detail = base;
    var warn = false;
    if (module && typeof module.detail === "function") detail = text(module.detail(rawVisit(), state.phase, base));
    if (module && typeof module.warns === "function") warn = module.warns(rawVisit(), state.phase) === true;
    var texts = element("div", "texts");
    texts.appendChild(element("p", "title", state.title));
    var line = element("p", "detail" + (warn ? " warn" : ""), detail);
    line.hidden = detail === "";
    texts.appendChild(line);
    host.appendChild(texts);
    return v;
  }

  function visitActions(host) {
    var actions = element("div", "actions");
    state.actions.forEach(function (name) {
      var label = VISIT_ACTIONS[name] || (ACTIONS[name] ? ACTIONS[name][0] : name);
      var node = button("action action-" + (name === "visitDiscardConfirm" ? "danger" : "primary"), label, function () { send(name); });
      node.setAttribute("data-action", name);
      actions.appendChild(node);
    });
    host.appendChild(actions);
  }

  function visitClose(host, action, label) {
    var close = button("icon-button visit-close", "", function () {
      closeLists(null);
      send(action);
    });
    close.setAttribute("aria-label", label);
    close.title = label;
    close.setAttribute("data-action", action);
    close.appendChild(icon(action === "visitDiscard" ? "i-trash" : "i-close"));
    host.appendChild(close);
  }

  function statusIcon(host, name, tone) {
    var lead = element("span", "lead tone-" + tone);
    lead.setAttribute("aria-hidden", "true");
    lead.appendChild(icon(name));
    host.appendChild(lead);
  }

  function drawVisitRow() {
    var host = $("visit-row");
    var visit = state.bar === "visit";
    show(host, visit);
    show($("row"), !visit);
    host.textContent = "";
    if (!visit) return;
    var v = state.visit;
    var p = state.phase;
    var module = visitAudio();
    if (p !== "setup" && visitMenu !== null) visitMenu = null;
    switch (p) {
      case "setup": {
        if (module && typeof module.chip === "function") {
          var chip = module.chip(rawVisit()) || {};
          var type = text(chip.type) || "inPerson";
          var typeIcon = type === "virtual" ? "i-video" : type === "phone" ? "i-phone" : "i-person";
          var menuTitle = typeof module.text === "function" ? text(module.text(v.locale, "menuTitle")) : "";
          var typeChip = chipButton("audio", type === "inPerson" ? "" : text(chip.label), menuTitle + ": " + text(chip.label), typeIcon);
          host.appendChild(typeChip);
        }
        var templateName = "Template";
        v.templates.forEach(function (t) { if (t.value === v.template && t.name) templateName = t.name; });
        host.appendChild(chipButton("template", "Note template: " + templateName, null, "i-note"));
        var full = visitMicLabel(v);
        host.appendChild(chipButton("mic", full ? shortMicName(full) : "Default mic",
          "Microphone: " + (full || "Default microphone"), "i-mic"));
        var languageLabel = "Note language";
        v.noteLanguages.forEach(function (l) { if (l.id === v.noteLanguage) languageLabel = "Note: " + l.label; });
        host.appendChild(chipButton("language", languageLabel, null, "i-globe"));
        host.appendChild(element("span", "spacer"));
        var start = button("main-button main-start", "", function () {
          closeLists(null);
          send("visitStart");
        });
        start.appendChild(icon("i-mic"));
        start.appendChild(element("span", "main-label", "Start"));
        start.disabled = v.loaded && !v.signedIn;
        host.appendChild(start);
        visitClose(host, "visitClose", "Close");
        break;
      }
      case "starting":
        host.appendChild(element("span", "meter", ""));
        visitTexts(host, state.detail);
        break;
      case "recording":
      case "paused": {
        var meter = element("span", "meter");
        meter.setAttribute("aria-hidden", "true");
        host.appendChild(meter);
        visitTexts(host, state.detail);
        host.appendChild(element("span", "clock", clockText(visitElapsed())));
        var running = p === "recording" && !v.paused;
        var toggle = button("chip-button", running ? "Pause" : "Resume", function () { send(running ? "visitPause" : "visitResume"); });
        toggle.setAttribute("data-action", running ? "visitPause" : "visitResume");
        host.appendChild(toggle);
        var stop = button("main-button main-stop", "Stop", function () { send("visitStop"); });
        stop.setAttribute("data-action", "visitStop");
        host.appendChild(stop);
        visitClose(host, "visitDiscard", "Discard recording");
        break;
      }
      case "saving":
      case "uploading":
      case "writing":
        host.appendChild(element("span", "spinner"));
        visitTexts(host, state.detail);
        if (p !== "saving") visitClose(host, "visitClose", "Hide");
        break;
      case "waiting":
      case "confirm-discard":
      case "check":
        statusIcon(host, "i-warn", "warn");
        visitTexts(host, state.detail);
        visitActions(host);
        if (p !== "confirm-discard") visitClose(host, "visitClose", "Close");
        break;
      case "error":
        statusIcon(host, state.tone === "error" ? "i-error" : "i-warn", state.tone === "error" ? "error" : "warn");
        visitTexts(host, state.detail);
        visitActions(host);
        visitClose(host, "visitClose", "Close");
        break;
      default:
        statusIcon(host, state.tone === "warn" || state.tone === "error" ? "i-warn" : "i-ok", state.tone || "ok");
        visitTexts(host, state.detail);
        visitActions(host);
        visitClose(host, "visitClose", "Close");
    }
    var visitMeter = host.querySelector(".meter");
    if (visitMeter) visitMeter.setAttribute("aria-hidden", "true");
  }

  function drawVisitMenu() {
    var menu = $("visit-menu");
    show(menu, visitMenu !== null);
    menu.textContent = "";
    menu.removeAttribute("role");
    if (visitMenu === null) return;
    var v = state.visit;
    menu.setAttribute("role", "listbox");
    if (visitMenu === "template") {
      menu.setAttribute("aria-label", "Note template");
      var grouped = {};
      var order = [];
      v.templates.forEach(function (t) {
        var heading = "Templates";
        VISIT_GROUPS.forEach(function (g) { if (t.group.toLowerCase() === g[0]) heading = g[1]; });
        if (!grouped[heading]) {
          grouped[heading] = [];
          order.push(heading);
        }
        grouped[heading].push(t);
      });
      var known = VISIT_GROUPS.map(function (g) { return g[1]; }).concat(["Templates"]);
      known.forEach(function (heading) {
        if (!grouped[heading]) return;
        var node = element("div", "menu-heading", heading);
        node.setAttribute("role", "presentation");
        menu.appendChild(node);
        grouped[heading].forEach(function (t) {
          menu.appendChild(optionRow(t.name, t.value === v.template, function () {
            visitMenu = null;
            render(null);
            send("visitTemplate", t.value);
          }));
        });
      });
    } else if (visitMenu === "mic") {
      menu.setAttribute("aria-label", "Microphone");
      menu.appendChild(optionRow("Default microphone", !v.microphone, function () {
        visitMenu = null;
        render(null);
        send("visitMicrophone", "");
      }));
      v.microphones.forEach(function (m) {
        menu.appendChild(optionRow(m.label, m.id === v.microphone, function () {
          visitMenu = null;
          render(null);
          send("visitMicrophone", m.id);
        }));
      });
    } else if (visitMenu === "language") {
      menu.setAttribute("aria-label", "Note language");
      menu.appendChild(element("p", "menu-hint", "The language TAVO writes the note in. What is said is detected automatically."));
      v.noteLanguages.forEach(function (l) {
        menu.appendChild(optionRow(l.label, l.id === v.noteLanguage, function () {
          visitMenu = null;
          render(null);
          send("visitNoteLanguage", String(l.id));
        }));
      });
    } else if (visitMenu === "audio") {
      var module = visitAudio();
      var spec = module && typeof module.menu === "function" ? module.menu(rawVisit()) || {} : {};
      menu.setAttribute("aria-label", text(spec.title));
      menu.appendChild(element("p", "menu-title", text(spec.title)));
      (Array.isArray(spec.rows) ? spec.rows : []).forEach(function (row) {
        menu.appendChild(optionRow(text(row.label), row.checked === true, function () {
          var type = text(row.type);
          // Virtual stays open while call audio is not ready, so its note can be answered.
          var keepOpen = type === "virtual" && state.visit.audioSupport !== null && state.visit.audioSupport !== "ready";
          if (!keepOpen) visitMenu = null;
          state.visit.audio = type;
          render(null);
          send("visitAudio", type);
        }, { hint: text(row.hint) }));
      });
      var note = spec.note;
      if (note && typeof note === "object") {
        var box = element("div", "menu-note");
        if (note.title) box.appendChild(element("p", "menu-note-title", text(note.title)));
        box.appendChild(element("p", "", text(note.text)));
        if (note.action) box.appendChild(button("action action-primary", text(note.action), function () { send("visitAudioAllow"); }));
        menu.appendChild(box);
      }
    }
  }

  // Each list opens in line with the control it belongs to.
  function alignList(menu, anchor) {
    if (menu.hidden) return;
    var left = 0;
    if (anchor && !anchor.hidden) {
      var barBox = $("bar").getBoundingClientRect();
      var box = anchor.getBoundingClientRect();
      left = Math.max(0, Math.min(box.left - barBox.left, barBox.width - menu.offsetWidth));
    }
    menu.style.marginLeft = Math.round(left) + "px";
  }

  function alignLists() {
    alignList($("tpl-menu"), $("tpl-chip"));
    alignList($("mic-menu"), $("mic-chip"));
    alignList($("style-menu"), $("style-chip"));
    alignList($("visit-menu"), visitMenu ? document.querySelector('#visit-row [data-list="' + visitMenu + '"]') : null);
  }

  // ---- size ----

  function height(node) { return node.hidden ? 0 : node.getBoundingClientRect().height; }
  function width(node) { return node.hidden ? 0 : node.getBoundingClientRect().width; }
  function whole(value) { return Math.ceil(value - 0.01); }

  function measure() {
    var face = bar.asPill(state) ? $("pill") : $("bar");
    var pill = whole(height(face) + MARGIN);
    var total = pill;
    var widest = width(face);
    ["tpl-menu", "mic-menu", "style-menu", "visit-menu"].forEach(function (id) {
      var node = $(id);
      if (node.hidden) return;
      total += height(node) + LIST_GAP;
      widest = Math.max(widest, width(node) + (parseFloat(node.style.marginLeft) || 0));
    });
    var sizes = [whole(total), pill, whole(widest + MARGIN)];
    if (!sizes.every(function (n) { return typeof n === "number" && isFinite(n) && n >= 0; })) return;
    var report = sizes.join(",");
    if (report === lastSize) return;
    lastSize = report;
    send("menu", report);
  }

  // ---- drawing a state ----

  function render(next) {
    if (next !== null && next !== undefined) state = readState(next);
    var v = barView();
    safely(function () {
      show($("maintenance"), state.maintenance);
      if (!state.visible && picking) {
        picking = false;
        query = "";
        menuOpen = false;
      }
    });
    safely(function () {
      var node = $("bar");
      node.setAttribute("data-phase", state.phase || "connecting");
      node.setAttribute("data-tone", state.tone || "neutral");
      node.setAttribute("data-mode", modeOf(state));
      node.classList.toggle("notice", !v.full && state.bar !== "visit");
      node.classList.toggle("paused", state.paused || phase() === "paused");
      node.classList.toggle("visit", state.bar === "visit");
      node.classList.toggle("menus-below", menuSide === "below");
      document.body.classList.toggle("menus-below", menuSide === "below");
      show(node, !bar.asPill(state));
    });
    safely(function () { $("title").textContent = state.title; });
    safely(function () { drawDetail(v); });
    safely(function () { drawMain(v); });
    safely(drawPill);
    safely(function () {
      show($("clock"), v.clock);
      show($("separator"), v.separator);
      show($("pause"), v.pause);
      show($("done"), v.done);
      drawClose(v);
      drawCountdownLine(v);
    });
    safely(function () {
      var modes = $("modes");
      show(modes, v.modes);
      drawModes(modes);
    });
    safely(function () { drawStyleChip(v); });
    safely(function () { drawDiff(v); });
    safely(function () { drawTemplateChip(v); });
    safely(drawActions);
    safely(function () { drawMicChip(v); });
    safely(function () {
      // Lists whose control is gone close with it.
      if (!v.style) styleMenu = false;
      if ($("mic-chip").hidden || $("mic-chip").disabled) closeMic(false);
      if (state.bar === "visit" && menuOpen) {
        endPicking(null);
        menuOpen = false;
      }
    });
    safely(function () { drawTemplateMenu(v); });
    safely(drawMicMenu);
    safely(drawStyleMenu);
    safely(drawHead);
    safely(drawVisitRow);
    safely(drawVisitMenu);
    safely(alignLists);
    safely(drawMeters);
    safely(drawClocks);
    safely(keepTicking);
    safely(measure);
  }

  // ---- picking from the keyboard ----

  function startPicking(on) {
    if (on === false) {
      picking = false;
      query = "";
      menuOpen = false;
      render(null);
      return;
    }
    closeLists("template");
    menuOpen = true;
    picking = true;
    query = "";
    var all = templateRows().all;
    var current = state.template ? state.template.id : null;
    active = -1;
    for (var i = 0; i < all.length; i += 1) if (all[i].id === current) active = i;
    if (active < 0) active = all.length > 0 ? 0 : -1;
    render(null);
    var field = $("tpl-filter");
    field.value = "";
    try { field.focus({ preventScroll: true }); } catch (ignored) { field.focus(); }
  }

  $("tpl-filter").addEventListener("input", function () {
    query = $("tpl-filter").value;
    active = templateRows().all.length > 0 ? 0 : -1;
    render(null);
  });

  $("tpl-filter").addEventListener("keydown", function (event) {
    if (!picking) return;
    var key = event.key;
    if (key === "ArrowUp" || key === "ArrowDown" || key === "Home" || key === "End") {
      event.preventDefault();
      active = picker.step(active, rows.length, key);
      render(null);
    } else if (key === "Enter") {
      event.preventDefault();
      if (active >= 0 && active < rows.length) chooseTemplate(rows[active]);
    } else if (key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      if (query !== "") {
        query = "";
        $("tpl-filter").value = "";
        active = templateRows().all.length > 0 ? 0 : -1;
        render(null);
      } else {
        picking = false;
        menuOpen = false;
        render(null);
        send("pickerClosed");
      }
    }
  });

  $("tpl-scroll").addEventListener("scroll", drawFade);

  // Another application took the keyboard: picking ends.
  window.addEventListener("blur", function () {
    if (!picking) return;
    picking = false;
    query = "";
    menuOpen = false;
    render(null);
    send("pickerBlur");
  });

  // ---- controls ----

  $("main").addEventListener("click", function () {
    if (menuOpen && !picking) {
      menuOpen = false;
      render(null);
    }
    send("main");
  });
  $("pill-start").addEventListener("click", function () { send("main"); });
  $("pill-mode").addEventListener("click", function () { send("restore"); });
  $("pause").addEventListener("click", function () { send("pause"); });
  $("done").addEventListener("click", function () { send("finish"); });
  $("minimize").addEventListener("click", function () {
    closeLists(null);
    send("minimize");
  });
  $("open-app").addEventListener("click", function () { send("openApp"); });
  $("close").addEventListener("click", function () {
    var p = phase();
    if (p === "confirm-discard") {
      send("dictationKeep");
    } else if (p === "pick") {
      picking = false;
      query = "";
      menuOpen = false;
      render(null);
      send("pickerClosed");
    } else {
      closeLists(null);
      render(null);
      send("dismiss");
    }
  });
  $("tpl-chip").addEventListener("click", function () {
    if (picking) {
      picking = false;
      query = "";
      menuOpen = false;
      render(null);
      send("pickerCollapse");
      return;
    }
    if (menuOpen) menuOpen = false;
    else openTemplateList();
    render(null);
  });
  $("mic-chip").addEventListener("click", toggleMicList);
  $("style-chip").addEventListener("click", toggleStyleList);
  $("tpl-discard").addEventListener("click", function () {
    menuOpen = false;
    endPicking(null);
    render(null);
    send("discardRecording");
  });
  $("tpl-open-last").addEventListener("click", function () {
    menuOpen = false;
    endPicking(null);
    render(null);
    send("openReport");
  });
  $("tpl-visit").addEventListener("click", function () { send("setBar", "visit"); });
  ["switch-dictation", "switch-visit"].forEach(function (id) {
    $(id).addEventListener("click", function () {
      var target = $(id).getAttribute("data-bar");
      if (target === state.bar) return;
      if (target === "visit" && menuOpen) {
        endPicking("pickerCollapse");
        menuOpen = false;
        render(null);
      }
      send("setBar", target);
    });
  });
  $("consent").addEventListener("click", function () {
    var next = !state.visit.consented;
    state.visit.consented = next;
    render(null);
    send("visitConsent", next ? "true" : "false");
  });

  function typingTarget(target) {
    if (!target || !target.tagName) return false;
    var tag = target.tagName.toLowerCase();
    return tag === "input" || tag === "textarea" || tag === "select" || target.isContentEditable === true;
  }

  document.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && (micMenu || styleMenu || visitMenu !== null)) {
      closeMic(false);
      styleMenu = false;
      visitMenu = null;
      render(null);
      return;
    }
    if (event.key === " " || event.code === "Space") {
      var action = bar.spaceAction(phase(), typingTarget(event.target));
      if (action) {
        event.preventDefault();
        send(action);
      }
    }
  });

  // A left press on an empty part of the bar or pill moves the window; a second click of a
  // double click does not.
  var NOT_EMPTY = "button, input, select, textarea, a, label, [role=listbox], [role=option], .menu";
  function startDrag(event) {
    if (event.button !== 0 || event.detail > 1) return;
    var target = event.target;
    if (target && typeof target.closest === "function" && target.closest(NOT_EMPTY)) return;
    send("drag");
  }
  $("bar").addEventListener("mousedown", startDrag);
  $("pill").addEventListener("mousedown", startDrag);

  if (typeof ResizeObserver === "function") {
    var observer = new ResizeObserver(function () { measure(); });
    ["bar", "pill", "tpl-menu", "mic-menu", "style-menu", "visit-menu"].forEach(function (id) { observer.observe($(id)); });
  }

  // ---- the native side's events ----

  function setMenuSide(side) {
    menuSide = side === "below" ? "below" : "above";
    render(null);
  }

  function setMenu(open) {
    if (open === true) openTemplateList();
    else {
      endPicking(null);
      menuOpen = false;
    }
    render(null);
  }

  function setVisitMenu(kind) {
    var known = { template: true, mic: true, audio: true, language: true };
    closeLists("visit");
    visitMenu = known[kind] ? kind : null;
    render(null);
  }

  function setMicMenu(open) {
    if ((open === true) !== micMenu) toggleMicList();
  }

  window.__tavoHud = Object.freeze({
    render: function (next) { render(next && typeof next === "object" ? next : {}); },
    level: level,
    setMenu: setMenu,
    startPicking: function (on) { startPicking(on !== false); },
    setMenuSide: setMenuSide,
    setVisitMenu: setVisitMenu,
    setMicMenu: setMicMenu,
    micLevel: micLevel,
  });

  function payload(message) {
    return message && typeof message === "object" ? message.payload : undefined;
  }

  var ipc = channel();
  render(null);
  if (!ipc) return;
  var eventsSeen = 0;
  function listen(name, handler) {
    if (typeof ipc.listen !== "function") return;
    try {
      Promise.resolve(ipc.listen(name, function (message) {
        try {
          handler(payload(message));
        } catch (error) {
          if (window.console) console.error("dictation bar: " + (error && error.message ? error.message : String(error)));
        }
      })).catch(function () {});
    } catch (ignored) {}
  }
  listen("ptt-hud", function (view) {
    eventsSeen += 1;
    if (view && typeof view === "object") render(view);
  });
  listen("ptt-level", level);
  listen("ptt-mic-level", micLevel);
  listen("ptt-picker", function (open) { startPicking(open === true); });
  listen("ptt-menu-side", setMenuSide);

  // The first view; one that came as an event meanwhile is newer.
  var seenAtCall = eventsSeen;
  try {
    Promise.resolve(ipc.invoke("get_ptt_state", {})).then(function (reply) {
      if (eventsSeen === seenAtCall && reply && typeof reply === "object" && reply.hud && typeof reply.hud === "object") {
        render(reply.hud);
      }
    }, function () {});
  } catch (ignored) {}
})();
