// A questionnaire in Windows 1252 (tests/fixtures/code_page) in a browser:
// its texts show decoded, "Tromsø café" typed and chosen is written as the
// bytes F8 and E9, the same bytes `ventarw run` writes for the same answers,
// a box counts the code page's characters, and a character the code page
// cannot hold is refused at its box before OK, with the host's message.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fixturesFolder, launchBrowser, readBytes, runOnce, withServedPage } from './harness.mjs';

const ARGLINE = 'C:\\CAFE.DLG,C:\\CAFE.RES';
const TYPED = 'Tromsø café';
const folder = () => path.join(fixturesFolder(), 'code_page');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withCaller = (body, settings) =>
  withServedPage(browser, { folder: folder(), argline: ARGLINE, settings }, body, { width: 640, height: 480 });

test('"Tromsø café" typed and chosen is written as F8 and E9, as the batch run writes it', async () => {
  await withCaller(async (page, server) => {
    assert.equal(await page.locator('#caption').textContent(), 'Kafé i Tromsø');
    assert.deepEqual(await page.getByLabel('Café:').locator('option').allTextContents(), ['Bodø', 'Kirkenes', TYPED]);
    await page.getByLabel('Where:').pressSequentially(TYPED);
    await page.getByLabel('Short:').pressSequentially(TYPED);
    assert.equal(await page.getByLabel('Short:').inputValue(), 'Tromsø', 'typing stops at six characters');
    await page.getByLabel('Café:').selectOption({ label: TYPED });
    await page.getByRole('button', { name: 'OK' }).click();
    await page.getByText('The questionnaire is over').waitFor();

    const served = readBytes(server.file('ANSWERS.TXT'));
    const ran = runOnce({ folder: folder(), argline: ARGLINE, answers: 'answers.json', output: 'ANSWERS.TXT' });
    assert.deepEqual(served, ran);
    assert.equal(served.toString('latin1'), 'Where: Troms\xF8 caf\xE9\r\nShort: Troms\xF8\r\nCaf\xE9: Troms\xF8 caf\xE9\r\n');
  });
});

test('a character outside the code page is refused at its box, and nothing is sent', async () => {
  await withCaller(async (page, server) => {
    const where = page.getByLabel('Where:');
    await where.pressSequentially('Tromsø Ω');
    const note = page.locator('#' + (await where.getAttribute('id')) + '-note');
    await assert.doesNotReject(note.filter({ hasText: '"Ω" (U+03A9) is not in code page 1252' }).waitFor());
    assert.equal(await where.getAttribute('aria-invalid'), 'true');

    let posted = false;
    page.on('request', (r) => { if (r.method() === 'POST' && r.url().endsWith('/dialog')) posted = true; });
    await page.getByRole('button', { name: 'OK' }).click();
    await page.waitForTimeout(300);
    assert.equal(posted, false, 'OK sends nothing while a text is refused');
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null);

    // Past the page's own check the host refuses it too: the page comes back
    // with the text as typed and the message at its box.
    await page.evaluate(async () => {
      const body = new FormData(document.getElementById('dialog'));
      body.append('close', '1');
      await fetch('/dialog', { method: 'POST', body });
    });
    await page.reload();
    assert.equal(await where.inputValue(), 'Tromsø Ω');
    await assert.doesNotReject(note.filter({ hasText: 'is not in code page 1252' }).waitFor());
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null);

    await where.fill('');
    await where.pressSequentially(TYPED);
    assert.equal(await note.isHidden(), true, 'the message goes with the character');
    await page.getByRole('button', { name: 'OK' }).click();
    await page.getByText('The questionnaire is over').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('latin1'), /^Where: Troms\xF8 caf\xE9\r\n/);
  });
});

test('under UTF-8 a box counts bytes, as the host does', async () => {
  await withCaller(async (page, server) => {
    const short = page.getByLabel('Short:');
    // Six bytes: "Troms" and the two of "ø" would be seven. A keystroke that
    // does not fit is dropped and the next one that fits is taken, as in
    // the host's box; a paste is cut where the host cuts a text.
    await short.pressSequentially(TYPED);
    assert.equal(await short.inputValue(), 'Troms ');
    await short.fill('');
    await short.focus();
    await page.keyboard.insertText(TYPED);
    assert.equal(await short.inputValue(), 'Troms');
    await page.getByLabel('Where:').pressSequentially('€ ✓');
    await page.getByRole('button', { name: 'OK' }).click();
    await page.getByText('The questionnaire is over').waitFor();
    assert.match(readBytes(server.file('ANSWERS.TXT')).toString('utf8'), /^Where: € ✓\r\nShort: Troms\r\n/);
  }, { CODEPAGE: 'UTF-8' });
});
