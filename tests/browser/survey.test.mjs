// The two-page survey in a browser, chained with VNSLOTPLUGIN, answered by
// two callers at the same time: each gets the second page after the first,
// and every answer set goes to a numbered file of its own.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { assertControlsNamed, examplesFolder, launchBrowser, signIn, startServer, withServedPage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// The answers of examples/survey/answers.json.
async function pageOne(page) {
  await page.getByRole('heading', { name: 'Board survey (page 1 of 2)' }).waitFor();
  await page.getByRole('group', { name: /How did you find this board/ }).getByLabel('A BBS list').check();
  await page.getByLabel('Anything else?').fill('Found you on a list of boards in my area.');
  await page.getByLabel('I would recommend this board').check();
}
async function pageTwo(page, handle) {
  await page.getByRole('heading', { name: 'Board survey (page 2 of 2)' }).waitFor();
  const areas = page.getByRole('group', { name: 'Which file areas do you use?' });
  for (const area of ['Games', 'Music']) await areas.getByLabel(area).check();
  await page.getByLabel('Your handle:').fill(handle);
  await page.getByLabel('Rate us (1-5):').selectOption({ label: '4 - good' });
}

test('two callers at once each answer both pages into numbered files of their own', async () => {
  const server = await startServer({
    example: 'survey',
    argline: 'C:\\PAGE1.DLG,C:\\PAGE1.RES',
    extraUsers: [{ ID: 102, FIRST: 'Bo', LAST: 'Berg', HANDLE: 'bober' }],
  });
  const contexts = [await browser.newContext(), await browser.newContext()];
  try {
    const [ann, bo] = await Promise.all(contexts.map((c) => c.newPage()));
    await Promise.all([signIn(ann, server, 57), signIn(bo, server, 102)]);
    await Promise.all([pageOne(ann), pageOne(bo)]);
    await Promise.all([ann, bo].map((p) => p.getByRole('button', { name: 'Next' }).click()));
    await Promise.all([pageTwo(ann, 'AnnL'), pageTwo(bo, 'BoB')]);
    await Promise.all([ann, bo].map((p) => p.getByRole('button', { name: 'Finish' }).click()));
    await Promise.all([ann, bo].map((p) => p.getByText('The questionnaire is over').waitFor()));

    const results = server.file('RESULTS');
    const files = fs.readdirSync(results).filter((f) => /^\d+\.\d+$/.test(f));
    const numbers = files.map((f) => Number(f.split('.')[1])).sort((a, b) => a - b);
    assert.deepEqual(numbers, [1, 2, 3, 4], `one number per answer set: ${files}`);
    assert.equal(fs.readFileSync(path.join(results, 'recnum.dat'), 'latin1'), '5');

    const of = (id) => files.filter((f) => f.startsWith(`${id}.`)).sort((a, b) => Number(a.split('.')[1]) - Number(b.split('.')[1]));
    const expected = path.join(examplesFolder(), 'survey', 'expected', 'RESULTS');
    const annFiles = of(57);
    assert.equal(annFiles.length, 2);
    assert.deepEqual(fs.readFileSync(path.join(results, annFiles[0])), fs.readFileSync(path.join(expected, '57.1')));
    assert.deepEqual(fs.readFileSync(path.join(results, annFiles[1])), fs.readFileSync(path.join(expected, '57.2')));
    const boFiles = of(102);
    assert.equal(boFiles.length, 2);
    assert.match(fs.readFileSync(path.join(results, boFiles[1]), 'latin1'), /^102,page2,4 - good,Games,Music,\r\nHandle: BoB\r\n/);
    assert.equal(server.user(57).HANDLE, 'AnnL');
    assert.equal(server.user(102).HANDLE, 'BoB');
  } finally {
    for (const c of contexts) await c.close();
    await server.stop();
  }
});

test('every control of both pages is found by its role and its right name', async () => {
  const found = 'How did you find this board? Pick one and tell us more.';
  await withServedPage(browser, { example: 'survey', argline: 'C:\\PAGE1.DLG,C:\\PAGE1.RES' }, async (page) => {
    await page.getByRole('heading', { name: 'Board survey (page 1 of 2)' }).waitFor();
    await assertControlsNamed(page, [
      ['group', found, null],
      ['radio', 'A friend', 1, found], ['radio', 'A BBS list', 2, found], ['radio', 'A magazine', 3, found],
      ['textbox', 'Anything else?', 4],
      ['checkbox', 'I would recommend this board', 5],
      ['button', 'Next', null], ['button', 'Cancel', null],
    ]);
    await pageOne(page);
    await page.getByRole('button', { name: 'Next' }).click();
    await page.getByRole('heading', { name: 'Board survey (page 2 of 2)' }).waitFor();
    const areas = 'Which file areas do you use?';
    await assertControlsNamed(page, [
      ['group', areas, 1],
      ...['Documents', 'Games', 'Graphics', 'Music', 'Source code', 'Utilities'].map((e) => ['checkbox', e, null, areas]),
      ['textbox', 'Your handle:', 2],
      ['combobox', 'Rate us (1-5):', 3],
      ['button', 'Finish', null], ['button', 'Cancel', null],
    ]);
  });
});
