// The sysop's pages in a browser, over the survey answered by two callers:
// the list, one application, the summary's charts against their tables and
// against `ventarw answers summary`, the export's download against `ventarw
// answers export`, the delete with its question, axe-core clean on a phone
// and a desktop, and a caller who is no sysop refused at every page.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser, signIn, startServer, ventarwProgram } from './harness.mjs';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const ventarw = (args) => execFileSync(ventarwProgram(), args, { encoding: 'utf8' });

let browser;
let server;
// Two callers, each through both pages: the radio button, the check box,
// the text (with markup in it), the areas and the rating.
const CALLERS = [
  { id: 102, found: 'A BBS list', recommend: true, text: 'Nice <b>board</b> "really"', areas: ['Games', 'Music'], rating: '4 - good', handle: 'BoB' },
  { id: 103, found: 'A magazine', recommend: false, text: '', areas: ['Music'], rating: '2 - poor', handle: 'Cy' },
];

async function answer(caller) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await signIn(page, server, caller.id);
    await page.getByRole('heading', { name: 'Board survey (page 1 of 2)' }).waitFor();
    await page.getByRole('group', { name: /How did you find this board/ }).getByLabel(caller.found).check();
    await page.getByLabel('Anything else?').fill(caller.text);
    await page.getByLabel('I would recommend this board').setChecked(caller.recommend);
    await page.getByRole('button', { name: 'Next' }).click();
    await page.getByRole('heading', { name: 'Board survey (page 2 of 2)' }).waitFor();
    const areas = page.getByRole('group', { name: 'Which file areas do you use?' });
    for (const area of caller.areas) await areas.getByLabel(area).check();
    await page.getByLabel('Your handle:').fill(caller.handle);
    await page.getByLabel('Rate us (1-5):').selectOption({ label: caller.rating });
    await page.getByRole('button', { name: 'Finish' }).click();
    await page.getByText('The questionnaire is over').waitFor();
  } finally {
    await context.close();
  }
}

before(async () => {
  browser = await launchBrowser();
  server = await startServer({
    example: 'survey',
    argline: 'C:\\PAGE1.DLG,C:\\PAGE1.RES',
    extraUsers: [{ ID: 102, FIRST: 'Bo', LAST: 'Berg' }, { ID: 103, FIRST: 'Cy', LAST: 'Dahl' }],
    settings: { SYSOPS: '57' },
  });
  for (const caller of CALLERS) await answer(caller);
});
after(async () => {
  await server?.stop();
  await browser?.close();
});

async function asSysop(viewport, body) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  try {
    const page = await context.newPage();
    await signIn(page, server, 57);
    await page.locator('#caption').waitFor();
    await body(page);
  } finally {
    await context.close();
  }
}

async function violations(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
  }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// `ventarw answers summary`'s counts: "page P item I" to [[entry, count], ...].
function summaryCounts() {
  const counts = {};
  let key = null;
  for (const line of ventarw(['answers', 'summary', '--db', server.db]).split('\n')) {
    const item = line.match(/^ {2}page (\d+), item (\d+) \((.+?)\).*: \d+ answered$/);
    if (item) { key = `page ${item[1]} item ${item[2]}`; counts[key] = []; continue; }
    if (/^ {2}page/.test(line)) { key = null; continue; }
    const row = line.match(/^ {4}(.+?)\s+(\d+)\s+[\d.]+%$/);
    if (key && row) counts[key].push([row[1].trim(), Number(row[2])]);
  }
  return counts;
}

test('the list shows the applications newest first, and one application every control with its value', async () => {
  await asSysop({ width: 1280, height: 900 }, async (page) => {
    await page.goto(server.url + 'sysop');
    assert.equal(await page.locator('#list-count').textContent(), '2 applications, newest first.');
    const users = await page.locator('table.applications tbody tr td:nth-child(3)').allTextContents();
    assert.deepEqual(users, ['103', '102']);
    await page.getByLabel('User id').fill('102');
    await page.getByRole('button', { name: 'Show' }).click();
    assert.equal(await page.locator('#list-count').textContent(), '1 application, newest first.');
    await page.locator('table.applications tbody tr a').first().click();
    await page.getByRole('heading', { name: /^Application \d+$/ }).waitFor();
    const value = (label) => page.locator('table.controls tr').filter({ has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td.value');
    assert.equal(await value('Anything else?').textContent(), 'Nice <b>board</b> "really"');
    assert.equal(await value('I would recommend this board').textContent(), 'checked');
    assert.equal(await value('Your handle:').textContent(), 'BoB');
    assert.match(await value('Which file areas do you use?').textContent(), /^Games \(entry \d+\); Music \(entry \d+\)$/);
    assert.equal(await page.getByRole('heading', { level: 2 }).count(), 2, 'both pages');
  });
});

test('every chart draws the numbers of its table and of ventarw answers summary', async () => {
  await asSysop({ width: 1280, height: 900 }, async (page) => {
    await page.goto(server.url + 'sysop/summary?questionnaire=' + encodeURIComponent('C:\\PAGE1.DLG'));
    const expected = summaryCounts();
    const items = page.locator('section.item-summary');
    let charts = 0;
    for (let i = 0; i < await items.count(); i += 1) {
      const item = items.nth(i);
      const key = `page ${await item.getAttribute('data-page')} item ${await item.getAttribute('data-item')}`;
      if (await item.locator('svg').count() === 0) {
        assert.equal(expected[key], undefined, `${key} is a text in both`);
        continue;
      }
      charts += 1;
      const svg = item.locator('svg');
      assert.equal(await svg.getAttribute('role'), 'img');
      assert.ok((await svg.locator('title').textContent()).length > 0);
      const bars = await svg.locator('g.bar').evaluateAll((all) => all.map((g) => [g.dataset.entry, Number(g.dataset.count), g.querySelector('text.count').textContent]));
      for (const [, count, shown] of bars) assert.equal(String(count), shown, `${key}: the bar shows its count`);
      const rows = await item.locator('table tbody tr').evaluateAll((all) => all.map((r) => [r.cells[0].textContent, Number(r.cells[1].textContent)]));
      assert.deepEqual(bars.map(([entry, count]) => [entry, count]), rows, `${key}: chart and table`);
      assert.deepEqual(rows, expected[key], `${key}: table and ventarw answers summary`);
    }
    assert.equal(charts, 4, 'the radio group, the check box, the areas and the rating');
    const radio = items.filter({ has: page.locator('svg') }).first().locator('table tbody');
    assert.deepEqual(await radio.locator('tr').allTextContents(),
      ['A BBS list150.0%', 'A magazine150.0%', 'none00.0%']);
  });
});

test('the export downloads what ventarw answers export writes', async () => {
  await asSysop({ width: 1280, height: 900 }, async (page) => {
    await page.goto(server.url + 'sysop');
    for (const [link, format] of [['Export CSV', 'csv'], ['Export JSON', 'json']]) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('link', { name: link }).click()]);
      assert.equal(download.suggestedFilename(), `answers.${format}`);
      const got = fs.readFileSync(await download.path(), 'utf8');
      assert.equal(got, ventarw(['answers', 'export', '--db', server.db, '--format', format]), format);
    }
  });
});

for (const [name, viewport] of [['phone', { width: 375, height: 740 }], ['desktop', { width: 1280, height: 900 }]]) {
  test(`${name}: axe-core finds no violation on the sysop's pages`, async () => {
    await asSysop(viewport, async (page) => {
      const seen = {};
      await page.goto(server.url + 'sysop');
      seen.list = await violations(page);
      await page.locator('table.applications tbody tr a').first().click();
      await page.getByRole('heading', { name: /^Application/ }).waitFor();
      seen.application = await violations(page);
      await page.goto(server.url + 'sysop/summary');
      seen.summary = await violations(page);
      await page.goto(server.url + 'sysop/user/103/delete');
      seen.delete = await violations(page);
      for (const [where, found] of Object.entries(seen)) assert.deepEqual(found, [], where);
    });
  });
}

test('a caller who is no sysop finds no sysop page at all', async () => {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const unknown = await page.goto(server.url + 'no/such/page');
    const notFound = await page.content();
    for (const path of ['sysop', 'sysop/summary', 'sysop/application/1', 'sysop/export.csv', 'sysop/user/103/delete']) {
      assert.equal((await page.goto(server.url + path)).status(), 404, `${path}, not signed in`);
      assert.equal(await page.content(), notFound, path);
    }
    assert.equal(unknown.status(), 404);
    await signIn(page, server, 102);
    await page.locator('#caption').waitFor();
    for (const path of ['sysop', 'sysop/summary', 'sysop/application/1', 'sysop/export.json', 'sysop/user/103/delete']) {
      assert.equal((await page.goto(server.url + path)).status(), 404, `${path}, signed in as 102`);
      assert.equal(await page.content(), notFound, path);
    }
  } finally {
    await context.close();
  }
});

// Last: it takes one caller's sets away.
test('the delete asks first, then removes one caller\'s sets and leaves the answers files', async () => {
  const files = fs.readdirSync(server.file('RESULTS')).sort();
  await asSysop({ width: 1280, height: 900 }, async (page) => {
    await page.goto(server.url + 'sysop');
    await page.getByRole('link', { name: 'Delete user 103\u2019s sets' }).click();
    await page.locator('#delete-question').waitFor();
    assert.match(await page.locator('#delete-question').textContent(), /^Delete 2 answer sets of user 103 from the database\? The answers files/);
    await page.getByRole('button', { name: 'Delete them' }).click();
    assert.equal(await page.getByRole('status').textContent(),
      '2 answer sets of user 103 deleted from the database. The answers files were not touched.');
    await page.goto(server.url + 'sysop');
    assert.equal(await page.locator('#list-count').textContent(), '1 application, newest first.');
  });
  assert.deepEqual(fs.readdirSync(server.file('RESULTS')).sort(), files);
  assert.match(ventarw(['answers', 'list', '--db', server.db]), /^(?![\s\S]*\b103\b)/);
});
