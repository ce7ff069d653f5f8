// The dictation guide: the live set-up steps, how to dictate, and the dictation key, its mode
// and the dictation language. It draws the last two replies of the native side and refreshes
// them from the settings event, focus and a timer; every change goes back as a command.
(function () {
  "use strict";

  var REFRESH_MS = 3000;
  var TOAST_MS = 2600;
  var CUSTOM = "__custom";
  var MODIFIER_KEYS = { Control: true, Alt: true, Shift: true, Meta: true };
  var KEY_CHOICES = [["RightControl", "Right Ctrl"], ["Control+Alt+Space", "Ctrl+Alt+Space"]];
  var MAC_KEY_CHOICES = [
    ["RightOption", "Right ⌥ Option"], ["RightCommand", "Right ⌘ Command"], ["RightControl", "Right ⌃ Control"],
    ["Control+Alt+Space", "⌃⌥Space"],
  ];
  var LANGUAGES = [
    ["detect", "Auto-detect (switches between languages)"], ["eng", "English"], ["cmn", "Mandarin (普通话)"],
    ["por", "Portuguese (Português)"], ["spa", "Spanish (Español)"], ["fra", "French (Français)"],
    ["jap", "Japanese (日本語)"],
  ];
  var MODE_TOASTS = { hold: "Hold to talk", toggle: "Press to start and stop" };

  var $ = function (id) { return document.getElementById(id); };
  var app = null;   // the last get_state reply
  var ptt = null;   // the last get_ptt_state reply
  var toastTimer = null;
  var saveQueue = Promise.resolve();
  var savesWaiting = 0;

  function invoke(command, args) {
    var ipc = window.__tavoIpc;
    if (!ipc || typeof ipc.invoke !== "function") return Promise.reject("TAVO Desktop cannot be reached.");
    try {
      return Promise.resolve(ipc.invoke(command, args || {}));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function errorText(error) {
    if (typeof error === "string" && error !== "") return error;
    if (error && typeof error.message === "string" && error.message !== "") return error.message;
    return "Something went wrong. Try again.";
  }

  function isObject(value) { return !!value && typeof value === "object" && !Array.isArray(value); }
  function text(value) { return typeof value === "string" ? value : ""; }

  function isStateReply(reply) { return isObject(reply) && isObject(reply.settings); }
  function isPttReply(reply) { return isObject(reply); }

  function isMac() {
    return (ptt && ptt.platform === "macos") || (app && app.platform === "macos");
  }

  // "Control+Shift+KeyD" reads "Ctrl+Shift+D" (on macOS "⌃⇧D").
  function keyLabel(spec) {
    var mac = isMac();
    var names = mac
      ? { control: "⌃", alt: "⌥", shift: "⇧", super: "⌘" }
      : { control: "Ctrl", alt: "Alt", shift: "Shift", super: "Win" };
    return text(spec).split("+").map(function (part) {
      var lower = part.toLowerCase();
      return Object.prototype.hasOwnProperty.call(names, lower) ? names[lower] : part.replace(/^(Key|Digit)/, "");
    }).join(mac ? "" : "+");
  }

  // ---- toast ----

  function toast(message) {
    $("toast-text").textContent = message;
    $("toast").classList.add("shown");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () {
      $("toast").classList.remove("shown");
    }, TOAST_MS);
  }

  // ---- drawing ----

  function setPill(id, label, done) {
    var pill = $(id);
    pill.textContent = label;
    pill.classList.toggle("done", !!done);
  }

  function account() {
    var a = ptt && isObject(ptt.account) ? ptt.account : {};
    return {
      known: a.known === true,
      signedIn: a.signedIn === true,
      enabled: a.enabled === true,
      templates: Array.isArray(a.templates) ? a.templates.filter(isObject) : [],
      language: typeof a.language === "string" ? a.language : null,
    };
  }

  function drawAccess(mac) {
    $("step-access").hidden = !mac;
    var accessibility = !!ptt && ptt.accessibility === true;
    var monitoring = !!ptt && ptt.inputMonitoring === true;
    var singleKey = !!ptt && ptt.keyIsModifier === true;
    var done = accessibility && (monitoring || !singleKey);
    setPill("step-access-pill", done ? "On" : "Needed", done);
    setPill("access-pill", accessibility ? "On" : "Needed", accessibility);
    $("access-button").hidden = accessibility;
    $("monitoring-row").hidden = !singleKey;
    var worksWithout = accessibility && !!ptt && ptt.keyWatch === true;
    setPill("monitoring-pill", monitoring ? "On" : worksWithout ? "Off" : "Needed", monitoring);
    $("monitoring-text").textContent = worksWithout
      ? "The key works without it on this Mac. If holding " + text(ptt && ptt.keyLabel) + " does nothing, turn it on."
      : "Newer macOS versions also need this to hear the key.";
    $("monitoring-button").hidden = monitoring;
    return { accessibility: accessibility, monitoring: monitoring || !singleKey, shown: mac };
  }

  function drawMic() {
    var mic = ptt && typeof ptt.mic === "string" ? ptt.mic : null;
    var done = mic === "ok";
    var label = mic === null ? "Needed" : mic === "ok" ? "On" : mic === "permission" ? "Blocked" : "No microphone";
    setPill("step-mic-pill", label, done);
    var buttonNode = $("mic-button");
    buttonNode.textContent = mic === "permission" ? "Try again" : "Allow microphone";
    buttonNode.hidden = done;
    return done;
  }

  function drawAccount() {
    var a = account();
    var count = a.templates.length;
    var pill;
    var line;
    if (!a.known || !a.signedIn) {
      pill = "Sign in";
      line = "Sign in to TAVO in the TAVO window. Your dictation templates are the ones you made in TAVO.";
    } else if (!a.enabled) {
      pill = "Not on";
      line = "Radiology dictation is not on for this account yet.";
    } else if (count > 0) {
      pill = count + (count === 1 ? " template" : " templates");
      line = "Say the name to pick one: " + a.templates.map(function (t) { return text(t.name); }).join(", ") + ".";
    } else {
      pill = "No templates";
      line = "Add one in TAVO: New visit › Voice to Text Dictation › Dictate into a report template.";
    }
    var done = a.known && a.signedIn && a.enabled && count > 0;
    setPill("step-account-pill", pill, done);
    $("step-account-text").textContent = line;
    $("account-button").hidden = done;
    return done;
  }

  // Only the first step still to do gets the primary button.
  function drawPrimary(access, micDone, accountDone) {
    var order = [
      [$("access-button"), access.shown && !access.accessibility],
      [$("monitoring-button"), access.shown && !$("monitoring-row").hidden && !access.monitoring],
      [$("mic-button"), !micDone],
      [$("account-button"), !accountDone],
    ];
    var given = false;
    order.forEach(function (entry) {
      var primary = !given && entry[1];
      if (primary) given = true;
      entry[0].classList.toggle("button-primary", primary);
      entry[0].classList.toggle("button-default", !primary);
    });
  }

  function drawLabels() {
    var key = text(ptt && ptt.keyLabel);
    var box = text(ptt && ptt.boxKeyLabel);
    Array.prototype.forEach.call(document.querySelectorAll(".key-label"), function (node) { node.textContent = key; });
    Array.prototype.forEach.call(document.querySelectorAll(".box-key-label"), function (node) { node.textContent = box; });
  }

  function currentHotkey() {
    if (ptt && typeof ptt.hotkey === "string" && ptt.hotkey !== "") return ptt.hotkey;
    var dictation = app && isObject(app.settings) && isObject(app.settings.dictation) ? app.settings.dictation : {};
    return typeof dictation.hotkey === "string" ? dictation.hotkey : "RightControl";
  }

  function option(value, label) {
    var node = document.createElement("option");
    node.value = value;
    node.textContent = label;
    return node;
  }

  function drawKeyChoice() {
    var select = $("key-choice");
    var hotkey = currentHotkey();
    var choices = (isMac() ? MAC_KEY_CHOICES : KEY_CHOICES).slice();
    var known = choices.some(function (c) { return c[0] === hotkey; });
    if (!known && hotkey !== "") choices.push([hotkey, keyLabel(hotkey)]);
    select.textContent = "";
    choices.forEach(function (c) { select.appendChild(option(c[0], c[1])); });
    select.appendChild(option(CUSTOM, "Other combination…"));
    select.value = $("recorder-row").hidden ? hotkey : CUSTOM;
  }

  function drawMode() {
    var mode = ptt && typeof ptt.mode === "string" ? ptt.mode : "hold";
    Array.prototype.forEach.call(document.querySelectorAll('input[name="mode"]'), function (radio) {
      radio.checked = radio.value === mode;
    });
  }

  function languageName(code) {
    for (var i = 0; i < LANGUAGES.length; i += 1) if (LANGUAGES[i][0] === code) return LANGUAGES[i][1];
    return null;
  }

  function drawLanguage() {
    var select = $("language");
    var accountName = languageName(account().language) || "English";
    select.textContent = "";
    select.appendChild(option("account", "Same as my TAVO account (" + accountName + ")"));
    LANGUAGES.forEach(function (l) { select.appendChild(option(l[0], l[1])); });
    var chosen = ptt && typeof ptt.language === "string" ? ptt.language : null;
    if (chosen === null && app && isObject(app.settings) && isObject(app.settings.dictation)) {
      chosen = text(app.settings.dictation.language);
    }
    select.value = chosen && languageName(chosen) ? chosen : "account";
  }

  function render() {
    var access = drawAccess(isMac());
    // Step numbers follow the steps shown.
    $("step-mic-number").textContent = access.shown ? "2" : "1";
    $("step-account-number").textContent = access.shown ? "3" : "2";
    var micDone = drawMic();
    var accountDone = drawAccount();
    drawPrimary(access, micDone, accountDone);
    drawLabels();
    drawKeyChoice();
    drawMode();
    drawLanguage();
  }

  // ---- refresh ----

  function refresh() {
    return Promise.all([
      invoke("get_state").then(function (reply) { return { ok: true, reply: reply }; },
        function (error) { return { ok: false, error: error }; }),
      invoke("get_ptt_state").then(function (reply) { return { ok: true, reply: reply }; },
        function (error) { return { ok: false, error: error }; }),
    ]).then(function (answers) {
      if (answers[0].ok && isStateReply(answers[0].reply)) app = answers[0].reply;
      if (answers[1].ok && isPttReply(answers[1].reply)) ptt = answers[1].reply;
      // A queued change is drawn by its own reply; an older one must not undo what was chosen.
      if (savesWaiting === 0) render();
      var failed = !answers[0].ok ? answers[0] : !answers[1].ok ? answers[1] : null;
      if (failed) toast(errorText(failed.error));
    });
  }

  // ---- saving ----

  // Each save starts from a fresh get_state, queued behind the previous one, so a change made
  // in another window meanwhile is kept: only the patched members of `dictation` change.
  function save(patch, message) {
    savesWaiting += 1;
    saveQueue = saveQueue.then(function () {
      return invoke("get_state").then(function (fresh) {
        if (!isStateReply(fresh)) throw "The settings could not be read.";
        app = fresh;
        var settings = JSON.parse(JSON.stringify(fresh.settings));
        var dictation = isObject(settings.dictation) ? settings.dictation : {};
        Object.keys(patch).forEach(function (key) { dictation[key] = patch[key]; });
        settings.dictation = dictation;
        return invoke("save_settings", { settings: settings });
      }).then(function (reply) {
        if (isStateReply(reply)) app = reply;
        return invoke("get_ptt_state").then(function (next) {
          if (isPttReply(next)) ptt = next;
        }, function () {});
      }).then(function () {
        savesWaiting -= 1;
        if (savesWaiting === 0) render();
        toast(message);
      }, function (error) {
        savesWaiting -= 1;
        toast(errorText(error));
        if (savesWaiting === 0) render();
      });
    });
    return saveQueue;
  }

  function hudAction(action, value) {
    return invoke("hud_action", { action: action, value: value === undefined ? null : value });
  }

  // ---- actions ----

  $("access-button").addEventListener("click", function () {
    invoke("request_accessibility").then(function () {
      return invoke("open_accessibility_settings");
    }).catch(function (error) { toast(errorText(error)); });
  });
  $("monitoring-button").addEventListener("click", function () {
    hudAction("openInputMonitoring").catch(function (error) { toast(errorText(error)); });
  });
  $("mic-button").addEventListener("click", function () {
    hudAction("micCheck").catch(function (error) { toast(errorText(error)); });
  });
  $("account-button").addEventListener("click", function () {
    hudAction("openTavo").catch(function (error) { toast(errorText(error)); });
  });

  $("key-choice").addEventListener("change", function () {
    var select = $("key-choice");
    var value = select.value;
    if (value === CUSTOM) {
      $("recorder-row").hidden = false;
      $("recorder").focus();
      return;
    }
    var label = select.selectedOptions.length ? select.selectedOptions[0].textContent : keyLabel(value);
    save({ hotkey: value }, "Dictation key: " + label);
  });

  Array.prototype.forEach.call(document.querySelectorAll('input[name="mode"]'), function (radio) {
    radio.addEventListener("change", function () {
      if (!radio.checked) return;
      save({ mode: radio.value }, MODE_TOASTS[radio.value] || radio.value);
    });
  });

  // The language goes through the bar action, not a settings save, so that no older copy of
  // the settings can bring an old language back.
  $("language").addEventListener("change", function () {
    var select = $("language");
    var label = select.selectedOptions.length ? select.selectedOptions[0].textContent : select.value;
    hudAction("setLanguage", select.value).then(function () {
      return refresh();
    }).then(function () {
      toast("Dictation language: " + label);
    }, function (error) {
      toast(errorText(error));
      render();
    });
  });

  // ---- key recorder ----

  // The dictation key of a key press, or the refusal's toast.
  function recordedKey(event) {
    var code = event.code || "";
    var key = code === "Space" ? "Space" : code.replace(/^(Key|Digit)/, "");
    var fKey = /^F[0-9]{1,2}$/.test(key);
    if (!(key === "Space" || /^[A-Z0-9]$/.test(key) || fKey)) return { refusal: "Use a letter, digit, Space or F-key" };
    var modifiers = [];
    if (event.ctrlKey) modifiers.push("Control");
    if (event.altKey) modifiers.push("Alt");
    if (event.shiftKey) modifiers.push("Shift");
    if (event.metaKey) modifiers.push("Super");
    if (modifiers.length < 2 && !fKey) return { refusal: "Use at least two modifier keys, e.g. Ctrl+Option" };
    return { hotkey: modifiers.concat([key]).join("+") };
  }

  function recorderFocused() { return document.activeElement === $("recorder"); }

  function hideRecorder() {
    $("recorder-row").hidden = true;
    $("recorder").value = "";
    if (recorderFocused()) $("recorder").blur();
  }

  $("recorder").addEventListener("focus", function () {
    $("recorder").value = "Press keys…";
  });
  $("recorder").addEventListener("keydown", function (event) {
    event.preventDefault();
    if (event.key === "Escape") {
      hideRecorder();
      render();
      return;
    }
    if (MODIFIER_KEYS[event.key]) return;
    var result = recordedKey(event);
    if (result.refusal) {
      toast(result.refusal);
      return;
    }
    hideRecorder();
    save({ hotkey: result.hotkey }, "Dictation key: " + keyLabel(result.hotkey));
  });

  // ---- start ----

  window.__tavoGuide = Object.freeze({
    render: function (nextApp, nextPtt) {
      if (isStateReply(nextApp)) app = nextApp;
      if (isPttReply(nextPtt)) ptt = nextPtt;
      render();
    },
  });

  var ipc = window.__tavoIpc;
  if (ipc && typeof ipc.listen === "function") {
    try {
      Promise.resolve(ipc.listen("tavo-settings", function () { refresh(); })).catch(function () {});
    } catch (ignored) {}
  }
  window.addEventListener("focus", function () { refresh(); });
  setInterval(function () {
    if (document.visibilityState === "visible" && !recorderFocused()) refresh();
  }, REFRESH_MS);
  render();
  refresh();
})();
