// The settings page: draws the record the native side holds and sends every change back as a
// whole record through save_settings. The page keeps nothing of its own beyond the last reply.
(function () {
  "use strict";

  var DEFAULT_HOTKEYS = { open: "Control+Alt+R", paste: "Control+Alt+V" };
  var DEFAULT_BOX_HOTKEY = "Control+Alt+H";
  var REFRESH_MS = 3000;
  var TOAST_MS = 2600;
  var MODIFIER_KEYS = { Control: true, Alt: true, Shift: true, Meta: true, OS: true, AltGraph: true };

  var $ = function (id) { return document.getElementById(id); };
  var held = null;        // the last StateReply
  var toastTimer = null;
  var saveQueue = Promise.resolve();
  var savesWaiting = 0;

  function invoke(command, args) {
    var ipc = window.__tavoIpc;
    if (!ipc || typeof ipc.invoke !== "function") return Promise.reject("The settings cannot be reached.");
    try {
      return Promise.resolve(ipc.invoke(command, args || {}));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function errorText(error) {
    if (typeof error === "string" && error !== "") return error;
    if (error && typeof error.message === "string" && error.message !== "") return error.message;
    return "Could not save settings.";
  }

  function isStateReply(reply) {
    return !!reply && typeof reply === "object" && !!reply.settings && typeof reply.settings === "object" &&
      !Array.isArray(reply.settings);
  }

  // "Control+Alt+KeyR" and "Control+Alt+R" both read "Ctrl+Alt+R".
  function pageLabel(text) {
    if (typeof text !== "string") return "";
    return text.split("+").map(function (part) {
      var lower = part.toLowerCase();
      if (lower === "control") return "Ctrl";
      if (lower === "alt") return "Alt";
      if (lower === "shift") return "Shift";
      if (lower === "super") return "Win";
      return part.replace(/^(Key|Digit)/, "").toUpperCase();
    }).join("+");
  }

  // ---- toast ----

  function toast(text) {
    $("toast-text").textContent = text;
    $("toast").classList.add("shown");
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () {
      $("toast").classList.remove("shown");
    }, TOAST_MS);
  }

  // ---- drawing ----

  function setSwitch(id, on, disabled) {
    var node = $(id);
    node.setAttribute("aria-checked", on ? "true" : "false");
    node.disabled = !!disabled;
  }

  function drawTtl(minutes) {
    var select = $("ttl");
    var value = String(minutes);
    var known = Array.prototype.some.call(select.options, function (option) { return option.value === value; });
    if (!known && typeof minutes === "number") {
      var option = document.createElement("option");
      option.value = value;
      option.textContent = value + " minutes";
      select.appendChild(option);
    }
    select.value = value;
  }

  function drawHotkeyBox(id, text) {
    var box = $(id);
    if (!box.classList.contains("recording")) box.value = pageLabel(text);
  }

  function draw() {
    if (!held) return;
    var settings = held.settings;
    var hotkeys = settings.hotkeys || {};
    var dictation = settings.dictation || {};
    var emr = settings.emr || {};

    $("open-label").textContent = held.openLabel || "";
    $("paste-label").textContent = held.pasteLabel || "";
    $("emr-label").textContent = pageLabel(emr.hotkey);
    $("box-label").textContent = pageLabel(dictation.hudHotkey);

    setSwitch("section-mode", settings.sectionMode === true, false);
    setSwitch("strip-headings", settings.stripSectionHeadings === true, settings.sectionMode !== true);
    setSwitch("emr-enabled", emr.enabled === true, false);

    $("emr-kind").value = emr.emr;
    $("emr-kind").disabled = emr.enabled !== true;
    drawTtl(settings.noteTtlMinutes);

    drawHotkeyBox("hk-open", hotkeys.open);
    drawHotkeyBox("hk-paste", hotkeys.paste);
    drawHotkeyBox("hk-box", dictation.hudHotkey);

    Array.prototype.forEach.call(document.querySelectorAll('input[name="env"]'), function (radio) {
      radio.checked = radio.value === settings.environment;
    });

    $("version").textContent = held.version || "";
    $("config-path").textContent = held.configPath || "";
  }

  function drawDictation(reply) {
    if (!reply || typeof reply !== "object" || !reply.account || typeof reply.account !== "object") return;
    var enabled = reply.account.enabled === true;
    $("dictation-panel").hidden = !enabled;
    $("hk-box-field").hidden = !enabled;
    if (typeof reply.keyLabel === "string") $("ptt-label").textContent = reply.keyLabel;
  }

  // ---- refresh ----

  function takeState(reply) {
    if (!isStateReply(reply)) return false;
    held = reply;
    // A queued change is drawn by its own reply; an older record must not undo what the user
    // has just chosen.
    if (savesWaiting === 0) draw();
    return true;
  }

  function refresh() {
    return invoke("get_state").then(function (reply) {
      if (!takeState(reply)) return;
      return invoke("get_ptt_state").then(drawDictation, function () {});
    }, function () {});
  }

  function hotkeyBoxFocused() {
    var active = document.activeElement;
    return !!active && active.classList && active.classList.contains("hotkey");
  }

  // ---- saving ----

  // `change(settings)` returns the record with the change made; each queued change is built
  // from the record the previous reply left, so two quick changes both arrive.
  function save(change, message) {
    savesWaiting += 1;
    saveQueue = saveQueue.then(function () {
      if (!held) {
        savesWaiting -= 1;
        return;
      }
      var record = change(JSON.parse(JSON.stringify(held.settings)));
      return invoke("save_settings", { settings: record }).then(function (reply) {
        savesWaiting -= 1;
        if (isStateReply(reply)) held = reply;
        if (savesWaiting === 0) draw();
        var text = typeof message === "function" ? message(record) : message;
        if (text) toast(text);
      }, function (error) {
        savesWaiting -= 1;
        toast(errorText(error));
        if (savesWaiting === 0) draw();
      });
    });
    return saveQueue;
  }

  function setTop(key, value) {
    return function (settings) {
      settings[key] = value;
      return settings;
    };
  }

  function setNested(record, key, value) {
    return function (settings) {
      var nested = settings[record] && typeof settings[record] === "object" ? settings[record] : {};
      nested[key] = value;
      settings[record] = nested;
      return settings;
    };
  }

  function toggle(id) {
    var node = $(id);
    var on = node.getAttribute("aria-checked") !== "true";
    node.setAttribute("aria-checked", on ? "true" : "false");
    return on;
  }

  $("section-mode").addEventListener("click", function () {
    if (!held) return;
    var on = toggle("section-mode");
    $("strip-headings").disabled = !on;
    save(setTop("sectionMode", on), on ? "Section mode on" : "Section mode off");
  });

  $("strip-headings").addEventListener("click", function () {
    if (!held) return;
    save(setTop("stripSectionHeadings", toggle("strip-headings")), null);
  });

  $("ttl").addEventListener("change", function () {
    if (!held) return;
    save(setTop("noteTtlMinutes", Number($("ttl").value)), "Saved");
  });

  $("emr-enabled").addEventListener("click", function () {
    if (!held) return;
    var on = toggle("emr-enabled");
    $("emr-kind").disabled = !on;
    save(setNested("emr", "enabled", on), on ? "Send to EMR on" : "Send to EMR off");
  });

  $("emr-kind").addEventListener("change", function () {
    if (!held) return;
    save(setNested("emr", "emr", $("emr-kind").value), "Saved");
  });

  Array.prototype.forEach.call(document.querySelectorAll('input[name="env"]'), function (radio) {
    radio.addEventListener("change", function () {
      if (!held || !radio.checked) return;
      save(setTop("environment", radio.value), "Switched to " + radio.value);
    });
  });

  $("hk-reset").addEventListener("click", function () {
    if (!held) return;
    save(function (settings) {
      settings.hotkeys = { open: DEFAULT_HOTKEYS.open, paste: DEFAULT_HOTKEYS.paste };
      return setNested("dictation", "hudHotkey", DEFAULT_BOX_HOTKEY)(settings);
    }, "Default hotkeys restored");
  });

  $("open-tavo").addEventListener("click", function () {
    invoke("open_tavo", { newVisit: false }).catch(function () {});
  });
  $("new-visit").addEventListener("click", function () {
    invoke("open_tavo", { newVisit: true }).catch(function () {});
  });
  $("dictation-guide").addEventListener("click", function () {
    invoke("hud_action", { action: "guide", value: null }).catch(function () {});
  });

  // ---- hotkey recorder ----

  // The hotkey text of a key press, or the refusal's toast.
  function recordedHotkey(event) {
    var code = event.code || "";
    var key;
    if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
    else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
    else if (/^F[0-9]{1,2}$/.test(code)) key = code;
    else return { refusal: "Use a letter, digit or F-key" };
    var modifiers = [];
    if (event.ctrlKey) modifiers.push("Control");
    if (event.altKey) modifiers.push("Alt");
    if (event.shiftKey) modifiers.push("Shift");
    if (event.metaKey) modifiers.push("Super");
    // A function key may stand alone; letters and digits need two modifiers.
    if (modifiers.length < 2 && !/^F[0-9]/.test(key)) {
      return { refusal: "Use at least two modifier keys, e.g. Ctrl+Alt" };
    }
    return { hotkey: modifiers.concat([key]).join("+") };
  }

  var boxes = [
    { id: "hk-open", change: function (text) { return setNested("hotkeys", "open", text); } },
    { id: "hk-paste", change: function (text) { return setNested("hotkeys", "paste", text); } },
    { id: "hk-box", change: function (text) { return setNested("dictation", "hudHotkey", text); } },
  ];

  boxes.forEach(function (entry) {
    var box = $(entry.id);
    box.addEventListener("focus", function () {
      box.classList.add("recording");
      box.value = "Press keys…";
    });
    box.addEventListener("blur", function () {
      box.classList.remove("recording");
      draw();
    });
    box.addEventListener("keydown", function (event) {
      if (!box.classList.contains("recording")) return;
      event.preventDefault();
      if (event.key === "Escape") {
        box.blur();
        return;
      }
      if (MODIFIER_KEYS[event.key]) return;
      var result = recordedHotkey(event);
      if (result.refusal) {
        toast(result.refusal);
        return;
      }
      box.blur();
      if (!held) return;
      var text = result.hotkey;
      save(entry.change(text), "Hotkey set to " + pageLabel(text));
    });
  });

  // ---- start ----

  Array.prototype.forEach.call(document.querySelectorAll(".segment-host"), function (node) {
    try {
      node.textContent = new URL(node.getAttribute("data-origin")).host;
    } catch (ignored) {
      node.textContent = "";
    }
  });

  window.addEventListener("focus", function () {
    refresh();
  });
  setInterval(function () {
    if (document.visibilityState === "visible" && !hotkeyBoxFocused()) refresh();
  }, REFRESH_MS);
  refresh();
})();
