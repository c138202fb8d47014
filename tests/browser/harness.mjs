// What every browser test needs: a `ventarw serve` of its own over a copy of
// an example (temporary folder and database, a free loopback port), and
// Debian's Chromium driven by playwright-core. CTest passes the paths in
// VENTARW (the program), EXAMPLES (the examples folder) and FIXTURES
// (tests/fixtures).
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const PASSWORD = 'harbour lights';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the browser tests through ctest`);
  return value;
}

export const ventarwProgram = () => required('VENTARW');
export const examplesFolder = () => required('EXAMPLES');
export const fixturesFolder = () => required('FIXTURES');

function ventarw(args, input) {
  return execFileSync(ventarwProgram(), args, { input, encoding: 'utf8', stdio: ['pipe', 'pipe', 'pipe'] });
}

// Chromium as Debian installs it: found on PATH, never downloaded.
export function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH: scripts/deps test installs it');
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath() });
}

// A scratch folder with a copy of `folder` as drive C: and a database
// holding its users (and its settings.json, then `settings` on top).
function board(folder, extraUsers, settings) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'ventarw-browser-'));
  const drive = path.join(root, 'c');
  fs.cpSync(folder, drive, { recursive: true });
  const db = path.join(root, 'ventarw.db');
  const users = JSON.parse(fs.readFileSync(path.join(drive, 'users.json'), 'utf8'));
  const all = (Array.isArray(users) ? users : [users]).concat(extraUsers);
  fs.writeFileSync(path.join(root, 'users.json'), JSON.stringify(all));
  ventarw(['users', 'import', '--db', db, path.join(root, 'users.json')]);
  if (fs.existsSync(path.join(drive, 'settings.json')))
    ventarw(['settings', 'import', '--db', db, path.join(drive, 'settings.json')]);
  if (settings) {
    fs.writeFileSync(path.join(root, 'settings.json'), JSON.stringify(settings));
    ventarw(['settings', 'import', '--db', db, path.join(root, 'settings.json')]);
  }
  return { root, drive, db, users: all };
}

// `ventarw run` over a copy of `folder` with its answers file: the bytes the
// run writes to the answers file named, or null for none.
export function runOnce({ folder, argline, answers, output, settings }) {
  const { root, drive, db } = board(folder, [], settings);
  try {
    ventarw(['run', '--db', db, '--drive', `C=${drive}`, '--answers', path.join(drive, answers), argline]);
    return readBytes(path.join(drive, output));
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

// Starts `ventarw serve` over a copy of examples/EXAMPLE (or of `folder`) as
// drive C:. users: extra user records besides the example's; every user
// gets PASSWORD. settings: imported after the folder's own.
export async function startServer({ example, folder, argline, extraUsers = [], settings, open = false,
                                    now = '2026-12-22T14:05:00' }) {
  const { root, drive, db, users: all } = board(folder ?? path.join(examplesFolder(), example), extraUsers, settings);
  for (const user of all) ventarw(['users', 'passwd', '--db', db, '--id', String(user.ID)], PASSWORD + '\n');

  const args = ['serve', '--db', db, '--drive', `C=${drive}`, '--listen', '127.0.0.1:0', '--now', now];
  if (open) args.push('--open');
  args.push(argline);
  const child = spawn(ventarwProgram(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`ventarw serve exited with ${code} before serving:\n${out}${log}`)));
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  return {
    url,
    drive,
    db,
    log: () => log,
    file: (name) => path.join(drive, name),
    user: (id) => JSON.parse(ventarw(['users', 'show', '--db', db, '--id', String(id)])),
    // Stops the server as Ctrl-C would; it must end cleanly.
    async stop() {
      child.kill('SIGTERM');
      const { code, signal } = await exited;
      fs.rmSync(root, { recursive: true, force: true });
      if (code !== 0) throw new Error(`ventarw serve ended with ${code ?? signal}:\n${log}`);
    },
  };
}

export async function signIn(page, server, id, password = PASSWORD) {
  await page.goto(server.url);
  await page.getByLabel('User id').fill(String(id));
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

// Waits until the server has the draft of the last change.
// One caller's browser context over a server of its own (startServer's
// options), closed with it after `body`; caller 57 is signed in and at the
// dialog first unless `signedIn` is false.
export async function withServedPage(browser, serve, body,
                                     { width = 1280, height = 900, javaScriptEnabled = true, signedIn = true } = {}) {
  const server = await startServer(serve);
  const context = await browser.newContext({ viewport: { width, height }, javaScriptEnabled });
  try {
    const page = await context.newPage();
    if (signedIn) {
      await signIn(page, server, 57);
      await page.locator('#caption').waitFor();
    }
    await body(page, server);
  } finally {
    await context.close();
    await server.stop();
  }
}

export function draftSaved(page) {
  return page.waitForResponse((r) => r.url().endsWith('/dialog/draft') && r.status() === 204);
}

export function readBytes(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// Every control of the page found by its role and its exact accessible name.
// Rows: [role, name, item]: the item number the control carries (a group's:
// the one inside it, or null), and [role, name, item, group] for one within
// a group. Every item number on the page must be among the rows.
export async function assertControlsNamed(page, rows) {
  const named = new Set();
  for (const [role, name, item, group] of rows) {
    const scope = group ? page.getByRole('group', { name: group, exact: true }) : page;
    const found = scope.getByRole(role, { name, exact: true });
    assert.equal(await found.count(), 1, `one ${role} named "${name}"`);
    if (item === null) continue;
    const carrier = role === 'group' ? found.locator(`[data-item="${item}"]`) : found.and(page.locator(`[data-item="${item}"]`));
    assert.equal(await carrier.count(), 1, `the ${role} named "${name}" is item ${item}`);
    named.add(String(item));
  }
  const items = await page.locator('[data-item]').evaluateAll((all) => all.map((e) => e.dataset.item));
  assert.deepEqual([...new Set(items)].sort(), [...named].sort(), 'every control of the page is named');
}
