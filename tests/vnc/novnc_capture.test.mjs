// SPDX-License-Identifier: GPL-3.0-or-later
// The first capture in a browser: headless Chromium opens the distribution's
// noVNC (vnc_lite.html, served over http by this test; libvncserver answers
// the WebSocket itself), drives the capture with keyboard and mouse, and its
// canvas equals the headless screenshot after every step.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import * as cap from './capture.mjs';

const NOVNC = '/usr/share/novnc';
const CHROMIUM = '/usr/bin/chromium';
const [{ chromium }, { PNG }] = cap.requirePackages('playwright-core', 'pngjs');
for (const need of [path.join(NOVNC, 'vnc_lite.html'), CHROMIUM]) {
  if (!fs.existsSync(need)) {
    console.log(`skipped: ${need} is missing (tools/deps.sh installs novnc and chromium)`);
    process.exit(77);
  }
}
const dir = cap.binDir();

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.ico': 'image/x-icon', '.json': 'application/json' };

// noVNC's files, read-only, on loopback.
function serveNoVnc() {
  const srv = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(NOVNC, path.normalize(rel));
    if (!file.startsWith(NOVNC + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve(srv)));
}

// Playwright's names of the keys the steps press.
const KEY = { Alt_L: 'Alt', Tab: 'Tab', Return: 'Enter', Down: 'ArrowDown' };

async function send(page, box, step) {
  if (step.click) {
    await page.mouse.click(box.x + step.click.x + 0.5, box.y + step.click.y + 0.5);
    return;
  }
  for (const chord of step.keys) await page.keyboard.press(chord.map((k) => KEY[k] ?? k).join('+'));
}

async function canvasFrame(page) {
  const url = await page.evaluate(() => document.querySelector('#screen canvas').toDataURL('image/png'));
  const png = PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  if (png.width !== cap.CX || png.height !== cap.CY) return null;
  const a = new Uint32Array(cap.CX * cap.CY);
  for (let p = 0; p < a.length; p++)
    a[p] = (png.data[4 * p] << 16) | (png.data[4 * p + 1] << 8) | png.data[4 * p + 2];
  return a;
}

test('noVNC in Chromium drives the first capture and its canvas shows every pixel the headless display shows', async () => {
  const shots = cap.headlessShots(dir);
  const port = await cap.freeDisplayPort();
  const prog = await cap.startVnc(dir, port);
  const web = await serveNoVnc();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 });
    // noVNC takes the run's password in its address, as the program says.
    const query = `host=127.0.0.1&port=${cap.webSocketPort(port)}&password=${encodeURIComponent(prog.password)}`;
    await page.goto(`http://127.0.0.1:${web.address().port}/vnc_lite.html?${query}`);
    await page.waitForFunction(() => document.getElementById('status')?.textContent.startsWith('Connected'));
    const canvas = page.locator('#screen canvas');
    await canvas.focus();
    const box = await canvas.boundingBox();
    assert.deepEqual([box.width, box.height], [cap.CX, cap.CY], 'no scaling');
    let frame = null;
    for (let i = 0; i < cap.STEPS.length; i++) {
      await send(page, box, cap.STEPS[i]);
      const diff = await cap.waitFor(async () => {
        frame = await canvasFrame(page);
        return frame ? cap.difference(frame, shots[i]) : 'no canvas of the desktop size';
      });
      if (diff !== null) {
        const file = frame ? cap.writeFrame(frame, path.join(os.tmpdir(), `novnc-step${i}.png`)) : 'nowhere';
        assert.fail(`after "${cap.STEPS[i].script}" (step ${i}): ${diff}; the canvas is in ${file}`);
      }
    }
  } finally {
    await browser.close();
    web.close();
    assert.equal(await cap.stop(prog.child), 0, `SIGTERM ends the program with status 0; it said: ${prog.said()}`);
  }
});
