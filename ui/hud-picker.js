// The dictation bar's template picker as plain functions: the filter's ranking and the
// keyboard's step through the rows.
(function () {
  "use strict";

  function words(text) {
    if (typeof text !== "string") return [];
    return text.toLowerCase().match(/[\p{L}\p{N}]+/gu) || [];
  }

  function startsWith(word, prefix) {
    return word.slice(0, prefix.length) === prefix;
  }

  // Every word of the query starts a word of the name: 2; every one occurs inside the name: 1;
  // a name whose first word starts with the query's first word goes ahead within its score.
  // Ties keep the list's order.
  function filter(templates, query) {
    var list = Array.isArray(templates) ? templates : [];
    var wanted = words(query);
    if (wanted.length === 0) return list.slice();
    var ranked = [];
    list.forEach(function (template, index) {
      var name = template && typeof template.name === "string" ? template.name : "";
      var own = words(name);
      var lower = name.toLowerCase();
      var score = 0;
      if (wanted.every(function (q) { return own.some(function (w) { return startsWith(w, q); }); })) score = 2;
      else if (wanted.every(function (q) { return lower.indexOf(q) >= 0; })) score = 1;
      if (score === 0) return;
      var first = own.length > 0 && startsWith(own[0], wanted[0]) ? 1 : 0;
      ranked.push({ template: template, key: score * 2 + first, index: index });
    });
    ranked.sort(function (a, b) { return b.key - a.key || a.index - b.index; });
    return ranked.map(function (entry) { return entry.template; });
  }

  function step(active, count, key) {
    var rows = typeof count === "number" && count > 0 ? Math.floor(count) : 0;
    if (rows === 0) return -1;
    var at = typeof active === "number" && active >= 0 && active < rows ? Math.floor(active) : -1;
    switch (key) {
      case "Home": return 0;
      case "End": return rows - 1;
      case "ArrowDown": return at < 0 ? 0 : (at + 1) % rows;
      case "ArrowUp": return at < 0 ? rows - 1 : (at - 1 + rows) % rows;
      default: return at;
    }
  }

  window.tavoPicker = Object.freeze({ words: words, filter: filter, step: step });
})();
