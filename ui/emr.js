// The Send to EMR card: renders each view the program sends as `emr-state` (and the one it
// answers to `get_emr_state` at load), sends the buttons back through `emr_action`, and asks
// for the window height that the card needs. Every text goes in as text: titles, field labels
// and patient names come from the service and from the EMR's screen.
(function () {
  "use strict";

  var SVG = "http://www.w3.org/2000/svg";
  var DEFAULT_TITLE = "Reading the EMR window…";

  // Lead icon and tint per phase; a phase not listed gets neither.
  var LEADS = {
    working: { icon: "spinner", tint: "" },
    approve: { icon: "window", tint: "" },
    refused: { icon: "stop", tint: "warning" },
    confirm: { icon: "person", tint: "" },
    stop: { icon: "stop", tint: "alarm" },
    error: { icon: "warning", tint: "alarm" },
    review: { icon: "check", tint: "success" },
    choose: { icon: "window", tint: "" },
    choosing: { icon: "window", tint: "" }
  };
  var PARTIAL_LEAD = { icon: "warning", tint: "warning" };

  // The action bar per phase, left to right; the primary button last.
  var ACTIONS = {
    approve: [["Choose another", "chooseOther"], ["Use this EMR", "confirm", true]],
    refused: [["Change EMR window", "changeApp"], ["Close", "close", true]],
    confirm: [["Cancel", "cancel"], ["Fill this chart", "confirm", true]],
    stop: [["Close", "close", true]],
    error: [["Close", "close", true]],
    review: [["Done", "close", true]],
    choose: [["Cancel", "close"], ["Choose EMR window", "chooseWait", true]],
    choosing: [["Cancel", "close", true]]
  };

  // Dot, status text for screen readers, and whether the second line is the arrow form.
  var ROW_STATUSES = {
    verified: { icon: "check", tone: "success", label: "Verified", arrow: true, copy: false },
    pasted: { icon: "exclamation", tone: "warning", label: "Pasted, not confirmed", arrow: true, copy: true }
  };
  var OTHER_ROW_STATUS = { icon: "copy", tone: "neutral", label: "Not placed", arrow: false, copy: true };

  var card = document.getElementById("card");
  var lead = document.getElementById("lead");
  var title = document.getElementById("title");
  var body = document.getElementById("body");
  var content = document.getElementById("content");
  var detail = document.getElementById("detail");
  var patients = document.getElementById("patients");
  var rows = document.getElementById("rows");
  var hint = document.getElementById("hint");
  var actions = document.getElementById("actions");
  var corner = document.getElementById("corner");

  function ipc() {
    var channel = window.__tavoIpc;
    return channel && typeof channel.invoke === "function" ? channel : null;
  }

  // The command's answer; a failure is handed back as a rejection to whoever cares.
  function invoke(command, args) {
    var channel = ipc();
    if (!channel) return Promise.reject("no channel");
    try {
      return Promise.resolve(channel.invoke(command, args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function act(action, value) {
    invoke("emr_action", { action: action, value: value === undefined || value === null ? null : String(value) })
      .catch(function () {});
  }

  function log(message) {
    invoke("ui_log", { message: message }).catch(function () {});
  }

  function text(value) {
    return typeof value === "string" ? value : "";
  }

  function present(value) {
    return typeof value === "string" && value !== "";
  }

  function isRecord(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value);
  }

  function element(tag, className, content) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (content !== undefined) node.textContent = content;
    return node;
  }

  function icon(name) {
    var svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("class", "icon");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    var use = document.createElementNS(SVG, "use");
    use.setAttribute("href", "#icon-" + name);
    svg.appendChild(use);
    return svg;
  }

  function button(label, action, value, className) {
    var node = element("button", className, label);
    node.type = "button";
    node.addEventListener("click", function () {
      act(action, value);
    });
    return node;
  }

  function patientCard(label, patient, bad) {
    var node = element("section", "patient");
    if (bad) node.setAttribute("data-bad", "true");
    node.appendChild(element("p", "patient-label", label));
    node.appendChild(element("p", "patient-name", present(patient.name) ? patient.name : "Not readable"));
    var parts = [present(patient.dateOfBirth) ? "DOB " + patient.dateOfBirth : "DOB not shown"];
    if (present(patient.healthCard)) parts.push("HCN " + patient.healthCard);
    node.appendChild(element("p", "patient-line", parts.join(" · ")));
    return node;
  }

  function rowItem(row) {
    var status = ROW_STATUSES.hasOwnProperty(text(row.status)) ? ROW_STATUSES[row.status] : OTHER_ROW_STATUS;
    var item = element("li", "row");
    item.setAttribute("data-status", status === OTHER_ROW_STATUS ? "copy" : row.status);
    var dot = element("span", "dot");
    dot.setAttribute("data-tone", status.tone);
    dot.appendChild(icon(status.icon));
    dot.appendChild(element("span", "visually-hidden", status.label));
    item.appendChild(dot);
    var words = element("div", "row-text");
    words.appendChild(element("span", "row-heading", text(row.heading)));
    var line = status.arrow
      ? "→ " + (present(row.field) ? row.field : "field") + " · " + text(row.detail)
      : text(row.detail);
    words.appendChild(element("span", "row-line", line));
    item.appendChild(words);
    if (status.copy) item.appendChild(button("Copy", "copy", text(row.key), "button button-small"));
    return item;
  }

  // Everything the view asks for, built apart from the page; nothing on screen changes here.
  function build(view) {
    var raw = view.phase;
    var phase = raw === undefined || raw === null || raw === "" ? "working" : typeof raw === "string" ? raw : "?";
    var list = Array.isArray(view.rows) ? view.rows.filter(isRecord) : [];
    var partial = phase === "review" && list.some(function (row) { return row.status !== "verified"; });
    var screen = isRecord(view.screenPatient) ? view.screenPatient : null;
    var expected = isRecord(view.expectedPatient) ? view.expectedPatient : null;

    var next = {
      phase: phase,
      partial: partial,
      lead: partial ? PARTIAL_LEAD : LEADS.hasOwnProperty(phase) ? LEADS[phase] : null,
      title: present(view.title) ? view.title : DEFAULT_TITLE,
      detail: text(view.detail),
      patients: document.createDocumentFragment(),
      rows: document.createDocumentFragment(),
      hint: text(view.undoHint),
      actions: document.createDocumentFragment(),
      patientCount: 0,
      rowCount: list.length,
      actionCount: 0
    };
    if (phase === "confirm" && screen) {
      next.patients.appendChild(patientCard("Chart on screen", screen, false));
      next.patientCount = 1;
    } else if (phase === "stop" && screen) {
      next.patients.appendChild(patientCard("Chart on screen", screen, true));
      next.patientCount = 1;
      if (expected) {
        next.patients.appendChild(patientCard("This visit", expected, false));
        next.patientCount = 2;
      }
    }
    list.forEach(function (row) {
      next.rows.appendChild(rowItem(row));
    });
    (ACTIONS.hasOwnProperty(phase) ? ACTIONS[phase] : []).forEach(function (entry) {
      next.actions.appendChild(button(entry[0], entry[1], null, entry[2] ? "button button-primary" : "button"));
      next.actionCount += 1;
    });
    return next;
  }

  function show(next) {
    card.setAttribute("data-phase", next.phase);
    if (next.partial) card.setAttribute("data-partial", "true");
    else card.removeAttribute("data-partial");
    lead.replaceChildren();
    if (next.lead) {
      lead.appendChild(icon(next.lead.icon));
      lead.setAttribute("data-tint", next.lead.tint);
    } else {
      lead.removeAttribute("data-tint");
    }
    if (title.textContent !== next.title) title.textContent = next.title;
    detail.textContent = next.detail;
    detail.hidden = next.detail === "";
    patients.replaceChildren(next.patients);
    patients.hidden = next.patientCount === 0;
    rows.replaceChildren(next.rows);
    rows.hidden = next.rowCount === 0;
    hint.textContent = next.hint;
    hint.hidden = next.hint === "";
    actions.replaceChildren(next.actions);
    actions.hidden = next.actionCount === 0;
    body.hidden = detail.hidden && patients.hidden && rows.hidden && hint.hidden;
  }

  // A view that cannot be built leaves no button of an older question on the card.
  function disarm() {
    rows.replaceChildren();
    rows.hidden = true;
    actions.replaceChildren();
    actions.hidden = true;
    body.hidden = detail.hidden && patients.hidden && hint.hidden;
  }

  function render(view) {
    var next;
    try {
      next = build(isRecord(view) ? view : {});
    } catch (error) {
      disarm();
      var phase = "";
      try {
        phase = isRecord(view) && typeof view.phase === "string" ? view.phase.slice(0, 40) : "";
      } catch (ignored) {}
      log("emr card: could not render the view (phase " + (phase || "none") + ")");
      return;
    }
    show(next);
  }

  corner.addEventListener("click", function () {
    var phase = card.getAttribute("data-phase");
    act(phase === "confirm" || phase === "approve" ? "cancel" : "close");
  });

  // The window's height follows the card's natural height: its padding and border, the head,
  // the whole of the middle (even the part its scroller hides) and the actions, with the gaps
  // between them. None of these depends on the window's height, so the window's resize never
  // feeds back into what the card asks for.
  var head = card.querySelector(".card-head");
  var lastAsked = null;
  function size(node, property) {
    var value = parseFloat(window.getComputedStyle(node)[property]);
    return isFinite(value) ? value : 0;
  }
  function naturalHeight() {
    var parts = [head];
    if (!body.hidden) parts.push(content);
    if (!actions.hidden) parts.push(actions);
    var total = size(card, "paddingTop") + size(card, "paddingBottom") + size(card, "borderTopWidth") +
      size(card, "borderBottomWidth") + size(card, "rowGap") * (parts.length - 1);
    parts.forEach(function (part) {
      total += size(part, "height");
    });
    return total;
  }
  function askForHeight() {
    var wanted = Math.ceil(naturalHeight()) + 16;
    if (wanted === lastAsked) return;
    lastAsked = wanted;
    act("resize", wanted);
  }
  if (typeof ResizeObserver === "function") {
    var observer = new ResizeObserver(askForHeight);
    [head, content, actions].forEach(function (part) {
      observer.observe(part);
    });
  }

  // The card slides in each time the window appears.
  function replayEntrance() {
    card.classList.remove("card-enter");
    void card.offsetWidth;
    card.classList.add("card-enter");
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") replayEntrance();
  });
  replayEntrance();

  Object.defineProperty(window, "__tavoEmrCard", {
    value: Object.freeze({ render: render }),
    writable: false,
    configurable: false
  });

  // Views that arrive as events win over the answer to the first read: the answer is drawn
  // only when no event came while it was on its way.
  var eventsSeen = 0;
  var channel = ipc();
  if (channel && typeof channel.listen === "function") {
    try {
      Promise.resolve(channel.listen("emr-state", function (message) {
        eventsSeen += 1;
        render(message && typeof message === "object" ? message.payload : undefined);
      })).catch(function () {});
    } catch (ignored) {}
  }
  var seenAtCall = eventsSeen;
  invoke("get_emr_state", {}).then(function (view) {
    if (eventsSeen === seenAtCall) render(view);
  }, function () {});
})();
