// The registration example in a browser: a caller signs in, fills every kind
// of control by keyboard and mouse, and closes the dialog; what is written
// must be what the batch run writes, once, and nothing on Cancel or leaving.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { assertControlsNamed, draftSaved, examplesFolder, launchBrowser, readBytes, signIn, withServedPage } from './harness.mjs';

const ARGLINE = 'C:\\REGISTER.DLG,C:\\REGISTER.RES';
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withCaller = (body) =>
  withServedPage(browser, { example: 'registration', argline: ARGLINE }, body, { width: 1024, height: 900, signedIn: false });

// The answers of examples/registration/answers.json, typed as a caller would.
async function fillLikeAnswersJson(page) {
  await page.getByLabel('First name:').fill('Ann');
  await page.getByLabel('Last name:').fill('Lee');
  await page.getByLabel('City:').fill('Springfield');
  const about = page.getByLabel('About you:');
  await about.click();
  await page.keyboard.type('I run a small board myself.');
  await page.keyboard.press('Enter');  // a line break, not a submission
  await page.keyboard.type('Chess by mail, anyone?');
  await page.getByLabel('Send me the newsletter').uncheck();
  await page.getByLabel('I am 18 or older').check();
  await page.getByRole('group', { name: 'I connect by:' }).getByLabel('Web browser').check();
  await page.getByLabel('Main interest:').selectOption({ label: 'Chess' });
  // One click per entry toggles it, as in the host's multiple-selection list.
  const languages = page.getByRole('group', { name: 'Languages:' });
  await languages.getByLabel('English').click();
  await languages.getByLabel('Norsk').click();
  await page.getByLabel('Age group:').selectOption({ label: '30 to 49' });
}

const expectedAnswers = () => fs.readFileSync(path.join(examplesFolder(), 'registration', 'expected', 'ANSWERS.TXT'));
const records = (bytes) => (bytes ? bytes.toString('latin1').split('end of record').length - 1 : 0);

test('every control kind filled and closed with OK writes the answers byte for byte', async () => {
  await withCaller(async (page, server) => {
    await signIn(page, server, 57, 'not the password');
    await assert.doesNotReject(page.getByRole('alert').filter({ hasText: 'The user id or password is wrong.' }).waitFor());
    await signIn(page, server, 57);
    await page.getByRole('heading', { name: 'New caller registration' }).waitFor();

    // Lists as the host keeps them: sorted without regard to case; the
    // drop-down list in file order, starting with nothing chosen.
    assert.deepEqual(await page.getByLabel('Main interest:').locator('option').allTextContents(),
      ['Amateur radio', 'Astronomy', 'Chess', 'Games', 'music', 'Programming']);
    assert.deepEqual(await page.getByLabel('Age group:').locator('option').allTextContents(),
      ['', 'Under 18', '18 to 29', '30 to 49', '50 or over']);
    assert.equal(await page.getByLabel('First name:').inputValue(), 'ann', 'filled from the record');

    // Tab goes in the script's order.
    await page.getByLabel('First name:').focus();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-item')), '2');

    await fillLikeAnswersJson(page);
    assert.equal(await page.getByLabel('About you:').inputValue(), 'I run a small board myself.\nChess by mail, anyone?');
    if (process.env.SCREENSHOT) {
      await page.evaluate(() => document.activeElement.blur());
      await page.locator('#dialog').screenshot({ path: process.env.SCREENSHOT });
    }
    await page.getByRole('button', { name: 'OK' }).click();
    await page.getByText('The questionnaire is over').waitFor();

    assert.deepEqual(readBytes(server.file('ANSWERS.TXT')), expectedAnswers());
    const record = server.user(57);
    assert.equal(record.FIRST, 'Ann');
    assert.equal(record.LAST, 'Lee');
    assert.equal(record.CITY, 'Springfield');
    assert.equal(record.USERBALANCE, 35);
  });
});

// Each control by its role and the text that names it (a screen reader's
// name), in the script's layout and flowed one under another on a phone.
const REGISTRATION_CONTROLS = [
  ['textbox', 'First name:', 1], ['textbox', 'Last name:', 2], ['textbox', 'City:', 3], ['textbox', 'About you:', 4],
  ['checkbox', 'Send me the newsletter', 5], ['checkbox', 'I am 18 or older', 6],
  ['group', 'I connect by:', null],
  ['radio', 'Modem', 7, 'I connect by:'], ['radio', 'Telnet', 8, 'I connect by:'], ['radio', 'Web browser', 9, 'I connect by:'],
  ['listbox', 'Main interest:', 10],
  ['group', 'Languages:', 11],
  ...['Deutsch', 'English', 'Espanol', 'Francais', 'Norsk'].map((entry) => ['checkbox', entry, null, 'Languages:']),
  ['combobox', 'Age group:', 12],
  ['button', 'OK', null], ['button', 'Cancel', null],
];

for (const width of [1024, 375]) {
  test(`every control is found by its role and its right name at ${width} px`, async () => {
    await withServedPage(browser, { example: 'registration', argline: ARGLINE }, async (page) => {
      await assertControlsNamed(page, REGISTRATION_CONTROLS);
    }, { width, height: 900 });
  });
}

test('a reload keeps the half-filled dialog, and Cancel then writes nothing', async () => {
  await withCaller(async (page, server) => {
    await signIn(page, server, 57);
    await page.getByLabel('City:').fill('Half <typed>');
    await page.getByRole('group', { name: 'I connect by:' }).getByLabel('Modem').check();
    const saved = draftSaved(page);
    await page.getByLabel('Age group:').selectOption({ label: '18 to 29' });
    await saved;
    await page.reload();
    assert.equal(await page.getByLabel('City:').inputValue(), 'Half <typed>');
    assert.equal(await page.getByLabel('Modem').isChecked(), true);
    assert.equal(await page.getByLabel('Telnet').isChecked(), false);
    assert.equal(await page.getByLabel('Age group:').inputValue(), '1');

    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.getByText('nothing of your answers was kept').waitFor();
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null);
    assert.equal(server.user(57).USERBALANCE, 25);
  });
});

test('a caller who signs out without closing the dialog has nothing written', async () => {
  await withCaller(async (page, server) => {
    await signIn(page, server, 57);
    await fillLikeAnswersJson(page);
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Sign in' }).waitFor();
    await page.goto(server.url + 'dialog');
    await page.getByRole('heading', { name: 'Sign in' }).waitFor();
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null);
    assert.match(server.log(), /caller 57 left, the dialog closed with Cancel/);
  });
});

test('a double click on OK and a resent form write the answers once', async () => {
  await withCaller(async (page, server) => {
    await signIn(page, server, 57);
    await fillLikeAnswersJson(page);
    // The same form posted twice at once and once more later, past the page's own guard.
    const statuses = await page.evaluate(async () => {
      const body = () => { const b = new FormData(document.getElementById('dialog')); b.append('close', '1'); return b; };
      const send = () => fetch('/dialog', { method: 'POST', body: body() }).then((r) => r.status);
      const both = await Promise.all([send(), send()]);
      return both.concat([await send()]);
    });
    assert.deepEqual(statuses, [200, 200, 200]);
    assert.equal(records(readBytes(server.file('ANSWERS.TXT'))), 1);

    await page.reload();
    await page.getByRole('button', { name: 'Start again' }).click();
    await fillLikeAnswersJson(page);
    await page.getByRole('button', { name: 'OK' }).dblclick();
    await page.getByText('The questionnaire is over').waitFor();
    assert.equal(records(readBytes(server.file('ANSWERS.TXT'))), 2, 'one more answer set, not two');
  });
});

test('a post without the form token is refused and changes nothing', async () => {
  await withCaller(async (page, server) => {
    await signIn(page, server, 57);
    await fillLikeAnswersJson(page);
    const status = await page.evaluate(async () => {
      const body = new FormData(document.getElementById('dialog'));
      body.delete('token');
      body.append('close', '1');
      return (await fetch('/dialog', { method: 'POST', body })).status;
    });
    assert.equal(status, 403);
    assert.equal(readBytes(server.file('ANSWERS.TXT')), null);
    await page.reload();
    await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
  });
});
