// The dialog page's few behaviours: the caller's answers are saved on the
// server as they type (so a reload or a dropped connection loses nothing,
// also what was typed before this script arrived), a second click on a
// button sends nothing more, an edit box counts what is typed as the host
// does (in characters of the board's code page, bytes under UTF-8, a line
// break as the two the host keeps for it, CR LF) and refuses a character
// the code page cannot hold before OK, with the host's message, the arrow
// keys move through a multiple-selection list, and the page tells the
// caller before an idle session ends.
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
    var asked = Date.now();
    fetch("/dialog/draft", { method: "POST", body: draftBody(), credentials: "same-origin", keepalive: true })
      .then(function (reply) {
        if (reply.ok) heard(asked);
        else if (reply.status === 403) ended();
      })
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
  function limitOf(box) { return parseInt(box.getAttribute("data-limit"), 10); }

  // The message the host gives for a character its code page lacks.
  function characterName(c) {
    var code = c.codePointAt(0);
    var number = "U+" + code.toString(16).toUpperCase().padStart(4, "0");
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) ? number : "\"" + c + "\" (" + number + ")";
  }
  // What no box holds, as the host refuses it: a line break in a box of
  // one line (a pasted one), and control characters.
  function boxRefusal(box, text) {
    var oneLine = box.tagName === "INPUT";
    for (var c of text) {
      var code = c.codePointAt(0);
      if (c === "\n" || c === "\r") {
        if (oneLine) return "A box of one line takes no line break";
      } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
        return "The control character " + characterName(c) + " cannot go in a box";
      }
    }
    return "";
  }
  function refusal(text) {
    if (held === null) return "";
    for (var c of text) {
      var code = c.codePointAt(0);
      if (code >= 0x20 && code !== 0x7f && !held.has(c)) return characterName(c) + " is not in " + codePage;
    }
    return "";
  }

  // What a change put in a box: the text before and after the selection it
  // replaced stays, the rest is new. The selection is taken as the change
  // begins; without it (or if the change went elsewhere) the longest common
  // start and end of the two texts stand for it.
  var selections = new Map();
  function changeOf(box, before, value) {
    var selection = selections.get(box);
    selections.delete(box);
    if (selection) {
      var head = before.slice(0, selection[0]), tail = before.slice(selection[1]);
      if (value.length >= head.length + tail.length && value.startsWith(head) && value.endsWith(tail))
        return [head, value.slice(head.length, value.length - tail.length), tail];
    }
    var start = 0;
    while (start < before.length && start < value.length && before[start] === value[start]) ++start;
    var end = 0;
    while (end < before.length - start && end < value.length - start &&
           before[before.length - 1 - end] === value[value.length - 1 - end]) ++end;
    return [value.slice(0, start), value.slice(start, value.length - end), value.slice(value.length - end)];
  }

  // Typing stops at the box's limit, as in the host: what a keystroke or a
  // paste would add past it is dropped, never a character split. Taking
  // text out is always allowed, also from a text the module set longer.
  var fitted = new Map();
  function fitLimit(box) {
    var limit = limitOf(box);
    var value = box.value;
    var before = fitted.has(box) ? fitted.get(box) : value;
    if (units(value) > limit) {
      var change = changeOf(box, before, value);
      var added = Array.from(change[1]);
      if (added.length > 0) {
        while (added.length > 0 && units(change[0] + added.join("") + change[2]) > limit) added.pop();
        box.value = change[0] + added.join("") + change[2];
        var caret = change[0].length + added.join("").length;
        box.setSelectionRange(caret, caret);
      }
    }
    selections.delete(box);
    fitted.set(box, box.value);
    box.maxLength = box.value.length + Math.max(0, limit - units(box.value));
  }

  // A text the module set may be longer than the limit, which stops typing
  // only: left alone it is sent whole. Once changed it is typed text, which
  // the host cuts at the limit, so OK waits until it fits.
  function tooLong(box) {
    var over = units(box.value) - limitOf(box);
    return box.value !== box.defaultValue && over > 0
      ? "This box takes " + limitOf(box) + " characters: take out " + over + " more, or put the text back as it was"
      : "";
  }

  // What keeps OK from closing the dialog shows at the box and is read out.
  function check(box) {
    var message = boxRefusal(box, box.value) || refusal(box.value) || tooLong(box);
    var note = document.getElementById(box.id + "-note");
    box.setCustomValidity(message);
    if (message) box.setAttribute("aria-invalid", "true"); else box.removeAttribute("aria-invalid");
    if (note) { note.textContent = message; note.hidden = message === ""; }
  }

  Array.prototype.forEach.call(form.querySelectorAll("[data-limit]"), function (box) {
    fitLimit(box);
    check(box);
    box.addEventListener("beforeinput", function () { selections.set(box, [box.selectionStart, box.selectionEnd]); });
    box.addEventListener("input", function () { fitLimit(box); check(box); });
  });

  // In a multiple-selection list the arrow keys, Home, End and the page keys
  // move from entry to entry, as in a list box, and Tab leaves the list.
  Array.prototype.forEach.call(form.querySelectorAll(".entries"), function (list) {
    var boxes = Array.prototype.slice.call(list.querySelectorAll("input"));
    if (boxes.length === 0) return;
    var page = Math.max(1, parseInt(getComputedStyle(list).getPropertyValue("--rows"), 10) || 1);
    function current(i) { boxes.forEach(function (box, k) { box.tabIndex = k === i ? 0 : -1; }); }
    current(Math.max(0, boxes.findIndex(function (box) { return box.checked; })));
    list.addEventListener("focusin", function (event) {
      var i = boxes.indexOf(event.target);
      if (i >= 0) current(i);
    });
    list.addEventListener("keydown", function (event) {
      var i = boxes.indexOf(document.activeElement);
      var moves = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: boxes.length - 1, PageDown: i + page, PageUp: i - page };
      if (i < 0 || !(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      var k = Math.min(boxes.length - 1, Math.max(0, moves[event.key]));
      current(k);
      boxes[k].focus();
    });
  });

  // The server ends a session that has sent nothing for its idle time (and
  // cancels its dialog). Every draft saved restarts that clock; the notice
  // shows before the end, with a button that saves one at once.
  var notice = document.getElementById("idle");
  var idleMs = notice ? parseInt(notice.getAttribute("data-idle-seconds"), 10) * 1000 : 0;
  var warnMs = Math.min(120000, idleMs / 4);
  var lastHeard = Date.now() - (window.performance ? Math.min(performance.now(), 60000) : 0);
  var idleTimer = null;

  function clock(time) {
    return new Date(time).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
  }
  function say(text, button) {
    document.getElementById("idle-text").textContent = text;
    document.getElementById("idle-stay").textContent = button;
    notice.hidden = false;
  }
  function watch() {
    if (!notice || sent || notice.hasAttribute("data-ended")) return;
    clearTimeout(idleTimer);
    var left = lastHeard + idleMs - Date.now();
    if (left <= 0) return ended();
    if (left <= warnMs) {
      say("This session ends at " + clock(lastHeard + idleMs) + " unless you type something or keep it: the" +
          " dialog is then cancelled, and nothing of it is sent.", "Keep the session");
      idleTimer = setTimeout(watch, left);
      return;
    }
    notice.hidden = true;
    idleTimer = setTimeout(watch, left - warnMs);
  }
  function heard(time) {
    lastHeard = Math.max(lastHeard, time);
    watch();
  }
  function ended() {
    if (!notice) return;
    clearTimeout(idleTimer);
    notice.setAttribute("data-ended", "");
    say("This session has ended: the dialog was cancelled, and nothing of it was sent.", "Start again");
  }
  if (notice) {
    document.getElementById("idle-stay").addEventListener("click", function () {
      if (notice.hasAttribute("data-ended")) { window.location.href = "/"; return; }
      if (timer !== null) clearTimeout(timer);
      saveDraft();
    });
    document.addEventListener("visibilitychange", watch);
    watch();
  }

  // What the caller changed before this script arrived (on a slow line the
  // page shows first) is saved now, not at their next change.
  function changedSinceServed(element) {
    if (element.type === "checkbox" || element.type === "radio") return element.checked !== element.defaultChecked;
    if (element.tagName === "TEXTAREA") return element.value !== element.defaultValue;
    if (element.tagName === "SELECT")
      return Array.prototype.some.call(element.options, function (o) { return o.selected !== o.defaultSelected; });
    return false;
  }
  if (Array.prototype.some.call(form.elements, changedSinceServed)) saveDraft();
})();
