// The dictation bar in its plainest form: the phase, the two lines and the names of the card's
// buttons of each view the native side sends, as text. The first view is asked for at load;
// views that arrive as events win over that answer.
(function () {
  "use strict";

  var $ = function (id) { return document.getElementById(id); };

  function ipc() {
    var channel = window.__tavoIpc;
    return channel && typeof channel.invoke === "function" ? channel : null;
  }

  function text(value) { return typeof value === "string" ? value : ""; }

  function render(view) {
    if (!view || typeof view !== "object") return;
    $("phase").textContent = text(view.phase);
    $("title").textContent = text(view.title);
    $("detail").textContent = text(view.detail);
    var list = $("actions");
    list.textContent = "";
    (Array.isArray(view.actions) ? view.actions : []).forEach(function (name) {
      var item = document.createElement("li");
      item.textContent = text(name);
      list.appendChild(item);
    });
  }

  var eventsSeen = 0;
  var channel = ipc();
  if (!channel) return;
  if (typeof channel.listen === "function") {
    try {
      Promise.resolve(channel.listen("ptt-hud", function (message) {
        eventsSeen += 1;
        render(message && typeof message === "object" ? message.payload : undefined);
      })).catch(function () {});
    } catch (ignored) {}
  }
  var seenAtCall = eventsSeen;
  try {
    Promise.resolve(channel.invoke("get_ptt_state", {})).then(function (reply) {
      if (eventsSeen === seenAtCall && reply && typeof reply === "object") render(reply.hud);
    }, function () {});
  } catch (ignored) {}
})();
