// The dialog page's few behaviours: the caller's answers are saved on the
// server as they type (so a reload or a dropped connection loses nothing),
// a second click on a button sends nothing more, a multiple-selection list
// toggles an entry per click, and an edit box counts a line break as the
// two characters the host keeps for it.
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

  // A line break is CR LF in the host's edit box: two of its characters.
  function fitLimit(box) {
    var limit = parseInt(box.getAttribute("data-limit"), 10);
    var breaks = (box.value.match(/\n/g) || []).length;
    box.maxLength = Math.max(box.value.length, limit - breaks);
  }
  Array.prototype.forEach.call(form.querySelectorAll("textarea[data-limit]"), function (box) {
    fitLimit(box);
    box.addEventListener("input", function () { fitLimit(box); });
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
