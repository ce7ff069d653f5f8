#include "platform/qt/qt_channel_scripts.h"

#include <QFile>

namespace platform::qt {
namespace {

// The page's side, in the page's own world (main frame only), before any page script:
// `window.__tavoIpc` = {invoke, transformCallback, unregisterCallback, listen, emit, emitTo}.
// `invoke(command, args)` returns a promise of the reply that rejects with the error text.
// Calls go to the channel world by postMessage; replies and events come back as DOM events
// whose detail is JSON text (only text crosses between worlds unchanged).
constexpr char main_world_source[] = R"js(
(function () {
  "use strict";
  if (window.__tavoIpc) return;
  var CALL = "tavo-ipc-call", REPLY = "tavo-ipc-reply", EVENT = "tavo-ipc-event";
  var nextCall = 1, nextCallback = 1;
  var pending = new Map(), callbacks = new Map();

  function transformCallback(fn, once) {
    var id = nextCallback++;
    callbacks.set(id, function (value) {
      if (once) callbacks.delete(id);
      if (typeof fn === "function") fn(value);
    });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = nextCall++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        window.postMessage({ type: CALL, id: id, command: String(command), args: args === undefined ? {} : args }, "*");
      } catch (error) {
        pending.delete(id);
        reject("the arguments cannot be sent: " + (error && error.message ? error.message : String(error)));
      }
    });
  }

  function detail(event) {
    try { return JSON.parse(event.detail); } catch (_) { return null; }
  }
  window.addEventListener(REPLY, function (event) {
    var reply = detail(event);
    if (!reply) return;
    var call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value === undefined ? null : reply.value);
    else call.reject(reply.error);
  });
  window.addEventListener(EVENT, function (event) {
    var message = detail(event);
    var callback = message && callbacks.get(message.handler);
    if (!callback) return;
    try { callback(message.event); } catch (error) { setTimeout(function () { throw error; }); }
  });

  function listen(event, handler) {
    var id = transformCallback(handler);
    return invoke("plugin:event|listen", { event: event, target: { kind: "Any" }, handler: id }).then(
      function (eventId) {
        return function unlisten() {
          unregisterCallback(id);
          return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
        };
      },
      function (error) {
        unregisterCallback(id);
        throw error;
      });
  }
  function emit(event, payload) { return invoke("plugin:event|emit", { event: event, payload: payload }); }
  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
  }

  Object.defineProperty(window, "__tavoIpc", {
    value: Object.freeze({ invoke: invoke, transformCallback: transformCallback,
                           unregisterCallback: unregisterCallback, listen: listen, emit: emit, emitTo: emitTo }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";

// The channel's side, in a world of its own that page scripts cannot reach. It takes calls
// only from its own frame, stamps each with the document's address and a token drawn when
// the document was created, and announces that token first.
constexpr char channel_world_source[] = R"js(
(function () {
  "use strict";
  var CALL = "tavo-ipc-call", REPLY = "tavo-ipc-reply", EVENT = "tavo-ipc-event";
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var token = Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join("");
  var native = null, queue = [];

  function answer(id, reply) {
    window.dispatchEvent(new CustomEvent(REPLY, {
      detail: JSON.stringify({ id: id, ok: reply.ok === true, value: reply.value, error: reply.error })
    }));
  }
  function forward(call) {
    var text;
    try {
      text = JSON.stringify({ kind: "call", token: token, href: location.href, command: call.command, args: call.args });
    } catch (error) {
      answer(call.id, { ok: false, error: "the arguments cannot be sent: " + error.message });
      return;
    }
    native.call(text, function (replyText) {
      var reply;
      try { reply = JSON.parse(replyText); } catch (_) { reply = { ok: false, error: "unreadable reply" }; }
      answer(call.id, reply);
    });
  }

  window.addEventListener("message", function (event) {
    if (event.source !== window) return;
    var data = event.data;
    if (!data || data.type !== CALL || typeof data.id !== "number") return;
    var call = { id: data.id, command: data.command, args: data.args };
    if (native) forward(call); else queue.push(call);
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    var object = channel.objects.tavo;
    object.event.connect(function (text) { window.dispatchEvent(new CustomEvent(EVENT, { detail: text })); });
    object.call(JSON.stringify({ kind: "hello", token: token, href: location.href }), function () {
      native = object;
      queue.splice(0).forEach(forward);
    });
  });
})();
)js";

}  // namespace

QString main_world_script() { return QString::fromUtf8(main_world_source); }

std::optional<QString> channel_world_script() {
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly)) return std::nullopt;
    // The library's text goes into the script itself: the page policy would block loading it.
    return QString::fromUtf8(library.readAll()) + QString::fromUtf8(channel_world_source);
}

}  // namespace platform::qt
