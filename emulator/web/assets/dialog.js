// The dialog page's few behaviours: the caller's answers are saved on the
// server as they type (so a reload or a dropped connection loses nothing),
// a second click on a button sends nothing more, a multiple-selection list
// toggles an entry per click, and an edit box counts what is typed as the
// host does: in characters of the board's code page (bytes under UTF-8), a
// line break as the two the host keeps for it (CR LF), and refuses a
// character the code page cannot hold before OK, with the host's message.
(function () {
  "use strict";
  var form = document.getElementById("dialog");
  if (!form) return;

  var DRAFT_DELAY_MS = 400;
  var timer = null;
  var sent = false;

  function draftBody() {
    var body = new FormData(form);
    body.delete("close");
    return body;
  }

  function saveDraft() {
    timer = null;
    if (sent) return;
    fetch("/dialog/draft", { method: "POST", body: draftBody(), credentials: "same-origin", keepalive: true })
      .catch(function () { /* the next change tries again */ });
  }

  function changed() {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(saveDraft, DRAFT_DELAY_MS);
  }

  form.addEventListener("input", changed);
  form.addEventListener("change", changed);
  window.addEventListener("pagehide", function () {
    if (timer !== null) { clearTimeout(timer); saveDraft(); }
  });

  form.addEventListener("submit", function (event) {
    if (sent) { event.preventDefault(); return; }
    sent = true;
    if (timer !== null) { clearTimeout(timer); timer = null; }
  });

  var codePage = form.getAttribute("data-code-page");
  var countsBytes = form.getAttribute("data-counts") === "utf-8";
  var held = form.hasAttribute("data-repertoire") ? new Set(Array.from(form.getAttribute("data-repertoire"))) : null;

  // The host's characters a character takes: a line break is CR LF, and
  // under UTF-8 a character is as many as its bytes.
  function unitsOf(c) {
    if (c === "\n") return 2;
    if (!countsBytes) return 1;
    var code = c.codePointAt(0);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  function units(text) {
    var n = 0;
    for (var c of text) n += unitsOf(c);
    return n;
  }

  // The message the host gives for a character its code page lacks.
  function characterName(c) {
    var code = c.codePointAt(0);
    var number = "U+" + code.toString(16).toUpperCase().padStart(4, "0");
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) ? number : "\"" + c + "\" (" + number + ")";
  }
  function refusal(text) {
    if (held === null) return "";
    for (var c of text) {
      var code = c.codePointAt(0);
      if (code >= 0x20 && code !== 0x7f && !held.has(c)) return characterName(c) + " is not in " + codePage;
    }
    return "";
  }

  function showRefusal(box) {
    var message = refusal(box.value);
    var note = document.getElementById(box.id + "-note");
    box.setCustomValidity(message);
    if (message) box.setAttribute("aria-invalid", "true"); else box.removeAttribute("aria-invalid");
    if (note) { note.textContent = message; note.hidden = message === ""; }
  }

  // Typing stops at the box's limit, as in the host: what a keystroke or a
  // paste would add past it is dropped, never a character split.
  var fitted = new Map();
  function fitLimit(box) {
    var limit = parseInt(box.getAttribute("data-limit"), 10);
    var value = box.value;
    var before = fitted.has(box) ? fitted.get(box) : value;
    if (units(value) > limit && units(value) > units(before)) {
      var start = 0;
      while (start < before.length && start < value.length && before[start] === value[start]) ++start;
      var end = 0;
      while (end < before.length - start && end < value.length - start &&
             before[before.length - 1 - end] === value[value.length - 1 - end]) ++end;
      var head = value.slice(0, start), tail = value.slice(value.length - end);
      var added = Array.from(value.slice(start, value.length - end));
      while (added.length > 0 && units(head + added.join("") + tail) > limit) added.pop();
      box.value = head + added.join("") + tail;
      var caret = head.length + added.join("").length;
      box.setSelectionRange(caret, caret);
    }
    fitted.set(box, box.value);
    box.maxLength = box.value.length + Math.max(0, limit - units(box.value));
  }
  Array.prototype.forEach.call(form.querySelectorAll("textarea[data-limit]"), function (box) {
    fitLimit(box);
    showRefusal(box);
    box.addEventListener("input", function () { fitLimit(box); showRefusal(box); });
  });

  // A click toggles one entry of a multiple-selection list, as the host's
  // list does, instead of replacing the selection.
  form.addEventListener("mousedown", function (event) {
    var option = event.target;
    if (option.tagName !== "OPTION" || !option.parentElement.multiple || option.disabled) return;
    event.preventDefault();
    var list = option.parentElement;
    var top = list.scrollTop;
    option.selected = !option.selected;
    list.focus();
    list.scrollTop = top;
    list.dispatchEvent(new Event("change", { bubbles: true }));
  });
})();
