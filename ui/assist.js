// The EMR Assist card: renders each view the program sends as `assist-state` (and the one it
// answers to `get_assist_state` at load), sends the clicks back through `assist_action`, and
// asks for the window height the card needs. Every text goes in as text: flow names come from
// the service, patient names from another application's screen.
(function () {
  "use strict";

  var SVG = "http://www.w3.org/2000/svg";
  var DEFAULT_TITLE = "EMR Assist";

  // Lead picture and badge tint per shown phase.
  var LEADS = {
    pick: { icon: "wand", tint: "brand" },
    working: { icon: "spinner", tint: "brand" },
    confirm: { icon: "person", tint: "brand" },
    done: { icon: "check", tint: "success" },
    stopped: { icon: "stop", tint: "warning" },
    stop: { icon: "warning", tint: "alarm" },
    error: { icon: "warning", tint: "alarm" }
  };
  var OTHER_LEAD = LEADS.error;

  // The action row per shown phase, left to right; any phase not listed but "pick" gets Close.
  var ACTIONS = {
    pick: [],
    working: [["Stop", "stop", "button button-stop"]],
    confirm: [["Not this patient", "cancel", "button"], ["Fill this chart", "confirm", "button button-primary"]]
  };
  var OTHER_ACTIONS = [["Close", "close", "button button-primary"]];

  var card = document.getElementById("card");
  var lead = document.getElementById("lead");
  var mode = document.getElementById("mode");
  var title = document.getElementById("title");
  var progress = document.getElementById("progress");
  var step = document.getElementById("step");
  var fill = document.getElementById("fill");
  var detail = document.getElementById("detail");
  var flows = document.getElementById("flows");
  var patients = document.getElementById("patients");
  var hint = document.getElementById("hint");
  var actions = document.getElementById("actions");
  var corner = document.getElementById("corner");

  function ipc() {
    var channel = window.__tavoIpc;
    return channel && typeof channel.invoke === "function" ? channel : null;
  }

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
    invoke("assist_action", { action: action, value: value === undefined || value === null ? null : String(value) })
      .catch(function () {});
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

  // A count as the program sends it; anything else is absent.
  function count(value) {
    return typeof value === "number" && isFinite(value) && value >= 0 ? Math.floor(value) : null;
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

  function flowButton(flow, action) {
    var node = element("button", "flow");
    node.type = "button";
    var words = element("span", "flow-text");
    words.appendChild(element("span", "flow-name", text(flow.name)));
    var fields = Array.isArray(flow.fields) ? flow.fields.filter(present) : [];
    words.appendChild(element("span", "flow-fields", fields.join(", ")));
    node.appendChild(words);
    node.appendChild(icon("arrow"));
    node.addEventListener("click", function () {
      act(action, text(flow.id));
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

  // Everything the view asks for, built apart from the page; nothing on screen changes here.
  function build(view) {
    var raw = view.phase;
    var phase = raw === undefined || raw === null || raw === "" || raw === "closed" ? "pick" : text(raw) || "?";
    var viewMode = text(view.mode);
    var next = {
      phase: phase,
      lead: LEADS.hasOwnProperty(phase) ? LEADS[phase] : OTHER_LEAD,
      mode: viewMode,
      title: present(view.title) ? view.title : DEFAULT_TITLE,
      detail: text(view.detail),
      progress: null,
      flows: document.createDocumentFragment(),
      flowCount: 0,
      patients: document.createDocumentFragment(),
      patientCount: 0,
      actions: document.createDocumentFragment(),
      actionCount: 0
    };
    if (phase === "working") {
      var at = count(view.step) || 0;
      var total = count(view.total);
      if (total !== null && total > 0) {
        var shown = Math.min(at, total);
        next.progress = { text: "Step " + shown + " of " + total, percent: Math.round((shown / total) * 100) };
      } else {
        next.progress = { text: "Step " + at + " · learning", percent: null };
      }
    }
    if (phase === "pick" && Array.isArray(view.flows)) {
      var action = present(viewMode) ? viewMode : "run";
      view.flows.filter(isRecord).forEach(function (flow) {
        next.flows.appendChild(flowButton(flow, action));
        next.flowCount += 1;
      });
    }
    var screen = isRecord(view.screenPatient) ? view.screenPatient : null;
    var expected = isRecord(view.expectedPatient) ? view.expectedPatient : null;
    if (phase === "confirm" && screen) {
      next.patients.appendChild(patientCard("Chart on screen", screen, false));
      next.patientCount = 1;
    } else if (phase === "stop") {
      next.patients.appendChild(patientCard("Chart on screen", screen || {}, true));
      next.patientCount = 1;
      if (expected) {
        next.patients.appendChild(patientCard("This visit", expected, false));
        next.patientCount = 2;
      }
    }
    (ACTIONS.hasOwnProperty(phase) ? ACTIONS[phase] : OTHER_ACTIONS).forEach(function (entry) {
      next.actions.appendChild(button(entry[0], entry[1], null, entry[2]));
      next.actionCount += 1;
    });
    return next;
  }

  function show(next) {
    card.setAttribute("data-phase", next.phase);
    lead.replaceChildren(icon(next.lead.icon));
    lead.setAttribute("data-tint", next.lead.tint);
    mode.textContent = next.mode;
    mode.hidden = next.mode === "";
    if (title.textContent !== next.title) title.textContent = next.title;
    if (next.progress) {
      step.textContent = next.progress.text;
      if (next.progress.percent === null) {
        fill.setAttribute("data-pulse", "true");
        fill.style.width = "";
      } else {
        fill.removeAttribute("data-pulse");
        fill.style.width = next.progress.percent + "%";
      }
    }
    progress.hidden = next.progress === null;
    detail.textContent = next.detail;
    detail.hidden = next.detail === "";
    flows.replaceChildren(next.flows);
    flows.hidden = next.flowCount === 0;
    patients.replaceChildren(next.patients);
    patients.hidden = next.patientCount === 0;
    hint.hidden = next.phase !== "working";
    actions.replaceChildren(next.actions);
    actions.hidden = next.actionCount === 0;
  }

  // A view that cannot be built leaves no button of an older question on the card.
  function disarm() {
    flows.replaceChildren();
    flows.hidden = true;
    actions.replaceChildren();
    actions.hidden = true;
  }

  function render(view) {
    var next;
    try {
      next = build(isRecord(view) ? view : {});
    } catch (error) {
      disarm();
      invoke("ui_log", { message: "assist card: could not render the view" }).catch(function () {});
      return;
    }
    show(next);
  }

  corner.addEventListener("click", function () {
    var phase = card.getAttribute("data-phase");
    act(phase === "working" ? "stop" : phase === "confirm" ? "cancel" : "close");
  });

  // The window follows the card's height; the card takes none of it from the window, so a
  // resize of the window never feeds into the next height asked for.
  var lastAsked = null;
  function askForHeight() {
    // The card's laid-out height, not its drawn box: the entrance animation scales it for a moment.
    var height = parseFloat(window.getComputedStyle(card).height);
    var wanted = Math.ceil(isFinite(height) ? height : card.offsetHeight) + 16;
    if (wanted === lastAsked) return;
    lastAsked = wanted;
    act("resize", wanted);
  }
  if (typeof ResizeObserver === "function") new ResizeObserver(askForHeight).observe(card);

  function replayEntrance() {
    card.classList.remove("card-enter");
    void card.offsetWidth;
    card.classList.add("card-enter");
  }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") replayEntrance();
  });
  replayEntrance();

  Object.defineProperty(window, "__tavoAssistCard", {
    value: Object.freeze({ render: render }),
    writable: false,
    configurable: false
  });

  // Views that arrive as events win over the answer to the first read.
  var eventsSeen = 0;
  var channel = ipc();
  if (channel && typeof channel.listen === "function") {
    try {
      Promise.resolve(channel.listen("assist-state", function (message) {
        eventsSeen += 1;
        render(message && typeof message === "object" ? message.payload : undefined);
      })).catch(function () {});
    } catch (ignored) {}
  }
  var seenAtCall = eventsSeen;
  invoke("get_assist_state", {}).then(function (view) {
    if (eventsSeen === seenAtCall) render(view);
  }, function () {});
})();
