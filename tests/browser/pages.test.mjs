// The pages a caller sees, on a phone (375 px) and a desktop: axe-core finds
// nothing wrong on the sign-in, dialog, end and error pages; the dialog keeps
// the script's layout where the window is wide enough and flows one item
// under another where it is not; text is legible and targets take a finger;
// zoom and the browser's own font size enlarge it; focus goes where the
// caller has to look.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser, signIn, startServer } from './harness.mjs';

const ARGLINE = 'C:\\REGISTER.DLG,C:\\REGISTER.RES';
const PHONE = { width: 375, height: 740 };
const DESKTOP = { width: 1280, height: 900 };
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await startServer({ example: 'registration', argline: ARGLINE });
});
after(async () => {
  await server?.stop();
  await browser?.close();
});

async function withPage(viewport, body, options = {}) {
  const context = await browser.newContext({ viewport, ...options });
  try {
    await body(await context.newPage());
  } finally {
    await context.close();
  }
}

// axe-core's WCAG 2.2 A and AA rules and its best practices.
async function violations(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
  }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

for (const [name, viewport] of [['phone', PHONE], ['desktop', DESKTOP]]) {
  test(`${name}: axe-core finds no violation on the sign-in, dialog, end and error pages`, async () => {
    await withPage(viewport, async (page) => {
      const seen = {};
      await page.goto(server.url + 'signin');
      assert.equal(await focused(page), 'user', 'a fresh sign-in opens in the id box');
      seen['sign-in'] = await violations(page);
      await signIn(page, server, 57, 'not the password');
      await page.getByRole('alert').waitFor();
      assert.equal(await focused(page), 'signin-error', 'a refused sign-in opens on its message');
      seen['refused sign-in'] = await violations(page);
      await signIn(page, server, 57);
      await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-item')), '1', 'the first field');
      seen.dialog = await violations(page);
      await page.getByRole('button', { name: 'Cancel' }).click();
      await page.locator('#done-message').waitFor();
      assert.equal(await focused(page), 'done-message');
      seen.done = await violations(page);
      await page.goto(server.url + 'no/such/page');
      assert.equal(await page.getByRole('link', { name: 'Back to the start' }).getAttribute('href'), '/');
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.notice')).borderTopStyle), 'solid',
        'the error page has the pages\' style sheet');
      seen.error = await violations(page);
      for (const [where, found] of Object.entries(seen)) assert.deepEqual(found, [], where);
    });
  });
}

test('a locked sign-in says how long to wait, and opens on that message', async () => {
  await withPage(PHONE, async (page) => {
    const alert = page.getByRole('alert');
    for (let tries = 0; tries < 10; ++tries) {
      await signIn(page, server, 102, 'a wrong guess');
      if (/Wait/.test(await alert.textContent())) break;
    }
    assert.match(await alert.textContent(), /Too many failed sign-ins .*Wait \d+ seconds?, then try again\./);
    assert.equal(await focused(page), 'signin-error');
    assert.deepEqual(await violations(page), []);
  });
});

// Each answerable control and its box, in the page's order.
function controlsOf(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('[data-item]')).map((e) => {
    const target = e.closest('label') ?? e;
    const box = target.getBoundingClientRect();
    return { item: Number(e.dataset.item), top: box.top, bottom: box.bottom, left: box.left, width: box.width,
             height: box.height, font: parseFloat(getComputedStyle(e).fontSize) };
  }));
}

test('on a phone the items flow one under another in the script\'s order, each after its label', async () => {
  await withPage(PHONE, async (page) => {
    await signIn(page, server, 57);
    await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
    const controls = await controlsOf(page);
    assert.deepEqual(controls.map((c) => c.item), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    for (let i = 1; i < controls.length; ++i)
      assert.ok(controls[i].top >= controls[i - 1].bottom - 0.5, `item ${controls[i].item} under item ${controls[i - 1].item}`);
    for (const label of ['First name:', 'City:', 'About you:', 'Main interest:', 'Age group:']) {
      const [text, box] = await Promise.all([page.getByText(label, { exact: true }).boundingBox(),
                                             page.getByLabel(label).boundingBox()]);
      assert.ok(text.y + text.height <= box.y + 0.5 && box.y - (text.y + text.height) < 16, `${label} right above its box`);
    }
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'no sideways scrolling');
  });
});

test('text is 16 px or more and every target at least 24 x 24 px, on a phone and a desktop', async () => {
  for (const viewport of [PHONE, DESKTOP]) {
    await withPage(viewport, async (page) => {
      await signIn(page, server, 57);
      await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
      const small = await page.evaluate(() => {
        const found = [];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const element = node.parentElement;
          if (!node.textContent.trim() || element.closest('[hidden], .unseen, option')) continue;
          if (parseFloat(getComputedStyle(element).fontSize) < 16) found.push(node.textContent.trim());
        }
        for (const e of document.querySelectorAll('button, input:not([type=hidden]), select, textarea, a')) {
          if (e.closest('[hidden]')) continue;
          const box = (e.closest('label') ?? e).getBoundingClientRect();
          if (box.width < 24 || box.height < 24) found.push(`${e.tagName} ${e.name || e.textContent}: ${box.width} x ${box.height}`);
        }
        for (const o of document.querySelectorAll('.list option'))
          if (o.getBoundingClientRect().height < 24) found.push(`entry ${o.textContent}`);
        return found;
      });
      assert.deepEqual(small, [], `${viewport.width} px`);
    });
  }
});

test('on a desktop the dialog keeps the script\'s layout, larger than the script\'s units', async () => {
  await withPage(DESKTOP, async (page) => {
    await signIn(page, server, 57);
    await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
    const client = await page.locator('.client').boundingBox();
    // REGISTER.DLG: 270 x 250 units; edit box 1 at 75,40, list box 10 at 10,175.
    const unit = client.width / 270;
    assert.ok(unit >= 3, `a unit is ${unit} px`);
    assert.ok(Math.abs(client.height - 250 * unit) < 1);
    for (const [item, x, y] of [[1, 75, 40], [10, 10, 175], [12, 180, 175]]) {
      const box = await page.locator(`[data-item="${item}"]`).boundingBox();
      assert.ok(Math.abs(box.x - client.x - x * unit) < 1 && Math.abs(box.y - client.y - y * unit) < 1, `item ${item}`);
    }
  });
});

test('zooming to 400% keeps enlarging the text, with nothing to scroll sideways', async () => {
  let last = 0;
  for (const zoom of [1, 1.5, 2, 3, 4]) {
    // Zoom shrinks the window in CSS pixels and grows each of them on the screen.
    await withPage({ width: Math.round(DESKTOP.width / zoom), height: Math.round(DESKTOP.height / zoom) }, async (page) => {
      await signIn(page, server, 57);
      await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
      const [first] = await controlsOf(page);
      const onScreen = first.font * zoom;
      assert.ok(onScreen > last, `${zoom * 100}%: ${onScreen} px on the screen after ${last}`);
      last = onScreen;
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), `${zoom * 100}%`);
    }, { deviceScaleFactor: zoom });
  }
});

test('the browser\'s own font size sets the size of the text and of the layout', async () => {
  const sizes = {};
  for (const standard of [16, 32]) {
    await withPage(DESKTOP, async (page) => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Page.setFontSizes', { fontSizes: { standard, fixed: 13 } });
      await signIn(page, server, 57);
      await page.getByRole('heading', { name: 'New caller registration' }).waitFor();
      const [first] = await controlsOf(page);
      sizes[standard] = { font: first.font, laidOut: await page.evaluate(() => getComputedStyle(document.querySelector('.client')).position === 'relative') };
    });
  }
  assert.equal(sizes[32].font, sizes[16].font * 2, JSON.stringify(sizes));
  assert.deepEqual([sizes[16].laidOut, sizes[32].laidOut], [true, false],
    'at twice the font size the script\'s layout no longer fits 1280 px, and the items flow');
});
