// What a caller expects of a form, on the questionnaire of tests/fixtures/
// web_form: every answer set written as `ventarw run --answers` writes it
// (an untouched default longer than its box's limit whole, line breaks
// counted as the host counts them), Enter closing with OK and never Cancel,
// end pages that say what became of the answers, drafts that survive a
// script arriving late, lists that scroll where they are cut, and a notice
// before an idle session ends.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { draftSaved, fixturesFolder, launchBrowser, readBytes, runOnce, signIn, startServer, withServedPage } from './harness.mjs';

const ARGLINE = 'C:\\FORM.DLG,C:\\FORM.RES';
const folder = () => path.join(fixturesFolder(), 'web_form');
const SYSTEM_NAME = 'Northern Lights';  // 15 characters in a box of limit 12
const LETTERS = 'abcdefghijklmnopqrstuvwxyz';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withCaller = (body, { width, height, serve = {}, javaScriptEnabled } = {}) =>
  withServedPage(browser, { folder: folder(), argline: ARGLINE, ...serve }, body, { width, height, javaScriptEnabled });

const control = (page, item) => page.locator(`[data-item="${item}"]`);

// Fills the dialog as an answers file says, the way a caller would: a text
// put in at once (as a paste, which the box cuts at its limit as the batch
// run does), boxes ticked, entries chosen by their text.
async function answer(page, controls) {
  for (const [item, value] of Object.entries(controls)) {
    const target = control(page, item);
    const kind = await target.evaluate((e) => e.tagName === 'INPUT' ? e.type : e.tagName === 'SELECT' ? 'select' : e.className);
    if (kind === 'checkbox' || kind === 'radio') await target.setChecked(value);
    else if (kind === 'select') await target.selectOption({ label: value });
    else if (kind.includes('entries')) {
      for (const entry of await target.locator('label').all())
        await entry.locator('input').setChecked(value.includes(await entry.textContent()));
    } else await target.fill(value);
  }
}

// The bytes `ventarw run` writes for one answer set over a fresh copy of the fixture.
function batchRun(answers, settings) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ventarw-form-'));
  try {
    fs.cpSync(folder(), scratch, { recursive: true });
    fs.writeFileSync(path.join(scratch, 'answers.json'), JSON.stringify(answers));
    return runOnce({ folder: scratch, argline: ARGLINE, answers: 'answers.json', output: 'ANSWERS.TXT', settings });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Columns: id, the answers file's object (one dialog).
const kAnswerSets = [
  ['nothing changed: the long default whole', {}],
  ['the long default replaced, cut at the limit', { controls: { 1: 'Southern Lights' } }],
  ['the long default shortened to fit', { controls: { 1: 'Northern' } }],
  ['a line break at the limit', { controls: { 2: LETTERS.slice(0, 22) + '\nzzz' } }],
  ['a line break past the limit', { controls: { 2: LETTERS.slice(0, 23) + '\nzzz' } }],
  ['two lines within the limit', { controls: { 2: 'one\ntwo\nthree' } }],
  ['every other kind', { controls: { 3: true, 5: true, 6: 'Willow', 7: ['Alder', 'Oak'] } }],
  ['19 accented letters', { controls: { 8: 'é'.repeat(19) } }],
  ['accents past the limit', { controls: { 8: 'é'.repeat(17) + 'ab' + 'ü' } }],
  ['closed with Cancel', { close: 'Cancel', controls: { 2: 'never sent', 3: true } }],
];
// Under UTF-8 a box's limit counts bytes: an "é" takes two, an emoji four.
const kUtf8AnswerSets = [
  ['19 accented letters', { controls: { 8: 'é'.repeat(19) } }],
  ['an emoji that does not fit', { controls: { 8: 'abcdefghijklmno😀xyz' } }],
  ['an emoji that fits', { controls: { 8: 'abcdefghijklmn😀x' } }],
];

for (const [codePage, sets] of [['1252', kAnswerSets], ['UTF-8', kUtf8AnswerSets]]) {
  test(`every answer set under ${codePage} is written as \`ventarw run --answers\` writes it`, async () => {
    const settings = codePage === 'UTF-8' ? { CODEPAGE: 'UTF-8' } : undefined;
    await withCaller(async (page, server) => {
      for (const [id, answers] of sets) {
        fs.rmSync(server.file('ANSWERS.TXT'), { force: true });
        await answer(page, answers.controls ?? {});
        await page.getByRole('button', { name: answers.close === 'Cancel' ? 'Cancel' : 'Send my answers now' }).click();
        await page.locator('#done-message').waitFor();
        const served = readBytes(server.file('ANSWERS.TXT'));
        assert.deepEqual(served?.toString('latin1'), batchRun(answers, settings)?.toString('latin1'), id);
        await page.getByRole('button', { name: 'Start again' }).click();
        await page.locator('#caption').waitFor();
      }
    }, { serve: { settings } });
  });
}

test('without JavaScript the page still writes what `ventarw run --answers` writes, and Enter closes with OK', async () => {
  const sets = kAnswerSets.filter(([id]) => ['nothing changed: the long default whole', 'every other kind',
                                             '19 accented letters', 'closed with Cancel'].includes(id));
  await withCaller(async (page, server) => {
    for (const [id, answers] of sets) {
      fs.rmSync(server.file('ANSWERS.TXT'), { force: true });
      await answer(page, answers.controls ?? {});
      await page.getByRole('button', { name: answers.close === 'Cancel' ? 'Cancel' : 'Send my answers now' }).click();
      await page.locator('#done-message').waitFor();
      assert.deepEqual(readBytes(server.file('ANSWERS.TXT'))?.toString('latin1'), batchRun(answers)?.toString('latin1'), id);
      await page.getByRole('button', { name: 'Start again' }).click();
      await page.locator('#caption').waitFor();
    }
    await page.getByLabel('Send me news').check();
    await page.getByLabel('Send me news').press('Enter');
    await page.getByRole('heading', { name: 'Answers received' }).waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /\r\nNews:yes\r\n/);
  }, { javaScriptEnabled: false });
});

test('"é" typed 19 times is 19 characters of Windows 1252, and an emoji is refused, not cut', async () => {
  await withCaller(async (page, server) => {
    const word = page.getByLabel('Word:');
    await word.pressSequentially('é'.repeat(20));
    assert.equal(await word.inputValue(), 'é'.repeat(19), 'typing stops at 19');
    await word.fill('ab😀cd');
    assert.equal(await word.inputValue(), 'ab😀cd', 'nothing after it is dropped');
    const note = page.locator('#' + (await word.getAttribute('id')) + '-note');
    await note.filter({ hasText: 'is not in code page 1252' }).waitFor();
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null, 'OK waits');
    await word.fill('é'.repeat(19));
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    await page.locator('#done-message').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /\r\nWord:\xE9{19}\r\n/);
  });
});

test('a default longer than its box is shown, kept and written whole, also after a reload', async () => {
  await withCaller(async (page, server) => {
    const board = page.getByLabel('Board:');
    assert.equal(await board.inputValue(), SYSTEM_NAME);
    const saved = draftSaved(page);
    await page.getByLabel('Note:').fill('a draft');
    await saved;
    await page.reload();
    assert.equal(await board.inputValue(), SYSTEM_NAME, 'the draft leaves the untouched default whole');
    assert.equal(await page.getByLabel('Note:').inputValue(), 'a draft');
    // Typing into it adds nothing (the limit stops typing); once changed it
    // must fit, or OK waits.
    await board.press('End');
    await board.press('x');
    assert.equal(await board.inputValue(), SYSTEM_NAME);
    await board.press('Backspace');
    assert.equal(await board.evaluate((e) => e.validity.valid), false, 'a changed text past the limit');
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    assert.equal(await page.locator('#done-message').count(), 0, 'OK waits for the text to fit');
    await board.fill('Northern');
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    await page.locator('#done-message').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /^Board:Northern\r\nNote:a draft\r\n/);
  });
});

test('the box counts a line break as the host does, so what the caller sees is written', async () => {
  await withCaller(async (page, server) => {
    const note = page.getByLabel('Note:');
    // 23 letters and an Enter would be 25 of the box's 24: the Enter does
    // not go in, and one more letter does.
    await note.pressSequentially(LETTERS.slice(0, 23));
    await note.press('Enter');
    assert.equal(await note.inputValue(), LETTERS.slice(0, 23));
    await note.pressSequentially('xy');
    assert.equal(await note.inputValue(), LETTERS.slice(0, 23) + 'x');
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    await page.locator('#done-message').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), new RegExp(`\r\nNote:${LETTERS.slice(0, 23)}x\r\n`));
  });
});

test('Enter closes the dialog with OK, also in a check box, never with Cancel made first', async () => {
  await withCaller(async (page, server) => {
    await page.getByLabel('Note:').press('Enter');
    assert.equal(await page.locator('#done-message').count(), 0, 'Enter in an edit box is a line break');
    await page.getByLabel('Send me news').press('Enter');
    await page.getByRole('heading', { name: 'Answers received' }).waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /\r\nNews:no\r\n/);
  });
});

test('the pages after OK, Cancel and a failure each say what became of the answers', async () => {
  const seen = [];
  for (const close of ['Send my answers now', 'Cancel', 'failure']) {
    await withCaller(async (page, server) => {
      // A result script that names a folder that is not there: nothing can be written.
      if (close === 'failure') fs.writeFileSync(server.file('FORM.RES'), 'FORM,TO,C:\\NO\\ANSWERS.TXT\r\nLT,x\r\n');
      await page.getByRole('button', { name: close === 'failure' ? 'Send my answers now' : close }).click();
      const message = page.locator('#done-message');
      await message.waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.id), 'done-message', `${close}: the message has focus`);
      seen.push([await page.title(), await message.textContent()]);
    });
  }
  assert.match(seen[0][1], /answers were received/);
  assert.match(seen[1][1], /nothing of your answers was kept/);
  assert.match(seen[2][1], /could not be completed\. The sysop has been told\. Your answers could not be written\./);
  assert.equal(new Set(seen.map(([title]) => title)).size, 3, `three titles: ${seen}`);
});

test('a change typed before the page\'s script arrived is saved as a draft', async () => {
  await withCaller(async (page) => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/static/dialog.js', async (route) => { await held; await route.continue(); });
    await page.reload({ waitUntil: 'commit' });
    const note = page.getByLabel('Note:');
    await note.fill('typed early');
    await page.getByLabel('Send me news').check();
    const saved = draftSaved(page);
    release();
    await saved;
    await page.unroute('**/static/dialog.js');
    await page.reload();
    assert.equal(await note.inputValue(), 'typed early');
    assert.equal(await page.getByLabel('Send me news').isChecked(), true);
  });
});

// Scroll bars as a desktop browser draws them (the test browser hides them).
test('a list box cut short shows whole entries and a scroll bar, at every width', async () => {
  const scrolling = await launchBrowserWithScrollBars();
  try {
    for (const width of [1280, 375]) {
      const server = await startServer({ folder: folder(), argline: ARGLINE });
      const page = await scrolling.newPage({ viewport: { width, height: 900 } });
      try {
        await signIn(page, server, 57);
        const list = page.getByLabel('Pick:');
        await list.waitFor();
        const shape = await list.evaluate((e) => {
          const box = e.getBoundingClientRect();
          const inner = box.top + e.clientTop + e.clientHeight;
          const shown = Array.from(e.options).filter((o) => o.getBoundingClientRect().top < inner);
          return {
            entries: e.options.length, size: e.size, scrolls: e.scrollHeight > e.clientHeight,
            bar: e.offsetWidth - e.clientWidth - 2 * e.clientLeft,
            cut: shown.filter((o) => o.getBoundingClientRect().bottom > inner + 0.5).map((o) => o.textContent),
          };
        });
        assert.equal(shape.entries, 7, `${width}`);
        assert.deepEqual(shape.cut, [], `${width}: no entry drawn cut off`);
        assert.ok(shape.size < 7, `${width}: the list says it shows fewer rows (${shape.size}) than it has entries`);
        assert.ok(shape.scrolls && shape.bar > 0, `${width}: a scroll bar for the rest: ${JSON.stringify(shape)}`);
      } finally {
        await page.close();
        await server.stop();
      }
    }
  } finally {
    await scrolling.close();
  }
});

async function launchBrowserWithScrollBars() {
  const { chromium } = await import('playwright-core');
  const { chromiumPath } = await import('./harness.mjs');
  return chromium.launch({ executablePath: chromiumPath(), ignoreDefaultArgs: ['--hide-scrollbars'] });
}

test('a multiple-selection list takes a click and the space bar alike, and says how', async () => {
  await withCaller(async (page, server) => {
    const tick = page.getByRole('group', { name: 'Tick:' });
    assert.match(await tick.getAttribute('aria-describedby').then((id) => page.locator(`#${id}`).textContent()),
      /Choose any number/);
    await tick.getByLabel('Birch').click();
    await tick.getByLabel('Alder').focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');  // Cedar
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Space');  // Birch again: off
    assert.deepEqual(await tick.locator('input:checked').evaluateAll((boxes) => boxes.map((b) => b.parentElement.textContent)),
      ['Cedar']);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.item), '8', 'Tab leaves the list');
    await page.getByRole('button', { name: 'Send my answers now' }).click();
    await page.locator('#done-message').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /\r\nTick:Cedar,\r\n/);
  });
});

test('a long button label fits its button, inside the dialog', async () => {
  for (const width of [1280, 375]) {
    await withCaller(async (page) => {
      const fits = await page.getByRole('button', { name: 'Send my answers now' }).evaluate((b) => {
        const box = b.getBoundingClientRect(), dialog = document.querySelector('.client').getBoundingClientRect();
        return b.scrollWidth <= b.clientWidth && b.scrollHeight <= b.clientHeight &&
          box.left >= dialog.left && box.right <= dialog.right;
      });
      assert.equal(fits, true, `${width}`);
    }, { width });
  }
});

test('the page says when an idle session will end, and typing keeps it', async () => {
  await withCaller(async (page) => {
    await page.clock.install();
    await page.reload();
    const notice = page.locator('#idle');
    assert.equal(await notice.isHidden(), true);
    // --idle is 30 minutes: the notice comes two minutes before the end.
    await page.clock.fastForward('27:00');
    assert.equal(await notice.isHidden(), true);
    await page.clock.fastForward('01:30');
    await notice.getByText('This session ends at').waitFor();
    assert.equal(await notice.getAttribute('role'), 'alert');
    // A keystroke saves a draft, which the server counts as the caller being there.
    const saved = draftSaved(page);
    await page.getByLabel('Note:').pressSequentially('still here');
    await page.clock.fastForward('00:01');
    await saved;
    await notice.waitFor({ state: 'hidden' });
    // The button keeps it as well.
    await page.clock.fastForward('29:00');
    await notice.waitFor();
    const kept = draftSaved(page);
    await notice.getByRole('button', { name: 'Keep the session' }).click();
    await kept;
    await notice.waitFor({ state: 'hidden' });
  });
});
