// Marks the running system on the root element before the body is drawn, so the tray hint
// shows the right wording and picture from the first paint.
(function () {
  var agent = navigator.userAgent || "";
  var os = /mac/i.test(agent) ? "mac" : /linux/i.test(agent) ? "linux" : "windows";
  document.documentElement.setAttribute("data-os", os);
})();
