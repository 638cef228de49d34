// SPDX-License-Identifier: GPL-3.0-or-later
// A whole first capture driven through an RFB client from the npm registry
// (rfb2, written by others, raw encoding in the server's own pixel format):
// after every step the frame it received equals the headless screenshot, and
// so does the frame of a second client that joined during the capture.
// PM_SCRIPT drives the VNC display to the same pixels.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import * as cap from './capture.mjs';

const [rfb] = cap.requirePackages('rfb2');
const dir = cap.binDir();

function connect(port, password) {
  return new Promise((resolve, reject) => {
    const r = rfb.createConnection({ host: '127.0.0.1', port, password, security: [rfb.security.VNC] });
    const frame = new Uint32Array(cap.CX * cap.CY);
    r.on('error', reject);
    r.on('connect', () => {
      r.autoUpdate = true;
      resolve({ r, frame, format: { bpp: r.bpp, red: r.redShift, green: r.greenShift, blue: r.blueShift } });
    });
    r.on('rect', (rect) => {
      assert.equal(rect.encoding, rfb.encodings.raw, 'only raw rectangles were asked for');
      const words = new Uint32Array(rect.data.buffer, rect.data.byteOffset, rect.width * rect.height);
      for (let y = 0; y < rect.height; y++)
        for (let x = 0; x < rect.width; x++)
          frame[(rect.y + y) * cap.CX + rect.x + x] = words[y * rect.width + x] & 0xffffff;
    });
  });
}

function send(r, step) {
  if (step.click) {
    const { x, y } = step.click;
    r.pointerEvent(x, y, 0);
    r.pointerEvent(x, y, 1);
    r.pointerEvent(x, y, 0);
    return;
  }
  for (const chord of step.keys) {
    for (const k of chord) r.keyEvent(cap.keysym(k), 1);
    for (const k of [...chord].reverse()) r.keyEvent(cap.keysym(k), 0);
  }
}

// Sample: from this step on a second client watches, and a third comes and
// drops its connection unannounced while the capture runs.
const SAMPLE_STEP = cap.STEPS.findIndex((s) => s.script === 'key Alt+S');

test('an RFB client drives the first capture and sees every pixel the headless display shows', async () => {
  const shots = cap.headlessShots(dir);
  const port = await cap.freeDisplayPort();
  const prog = await cap.startVnc(dir, port);
  try {
    assert.match(prog.password ?? '', /^[A-Za-z0-9]{8}$/, `no password of the run said: ${prog.said()}`);
    const { r, frame, format } = await connect(port, prog.password);
    assert.deepEqual(format, { bpp: 32, red: 16, green: 8, blue: 0 }, "the framebuffer's own format: 0x00RRGGBB");
    assert.equal(r.width, cap.CX);
    assert.equal(r.height, cap.CY);
    const viewers = [{ name: 'the client that drives', frame }];
    let watcher = null;
    for (let i = 0; i < cap.STEPS.length; i++) {
      if (i === SAMPLE_STEP) {
        watcher = await connect(port, prog.password);
        viewers.push({ name: 'a client that came later', frame: watcher.frame });
      }
      send(r, cap.STEPS[i]);
      if (i === SAMPLE_STEP) (await connect(port, prog.password)).r.stream.destroy();
      for (const v of viewers) {
        const diff = await cap.waitFor(() => cap.difference(v.frame, shots[i]));
        if (diff !== null) {
          const file = cap.writeFrame(v.frame, path.join(os.tmpdir(), `rfb-step${i}.png`));
          assert.fail(`${v.name}, after "${cap.STEPS[i].script}" (step ${i}): ${diff}; its frame is in ${file}`);
        }
      }
    }
    watcher.r.end();
    r.end();
  } finally {
    assert.equal(await cap.stop(prog.child), 0, `SIGTERM ends the program with status 0; it said: ${prog.said()}`);
  }
});

test('PM_SCRIPT drives the VNC display as it drives the headless one', async (t) => {
  const shots = cap.headlessShots(dir);
  const work = cap.makeFolder('vnc-script');
  t.after(() => cap.removeFolder(work));
  const shot = path.join(work, 'end.png');
  fs.writeFileSync(path.join(work, 'run.script'), cap.STEPS.map((s) => s.script).join('\n') + `\nshot ${shot}\n`);
  const port = await cap.freeDisplayPort();
  const prog = await cap.startVnc(dir, port, { PM_SCRIPT: path.join(work, 'run.script') });
  // The script's end closes the main window; a program still running when
  // the test fails is ended.
  t.after(() => cap.stop(prog.child));
  const status = prog.child.exitCode ?? (await new Promise((resolve) => prog.child.on('exit', resolve)));
  assert.equal(status, 0, prog.said());
  const diff = cap.difference(cap.readPng(shot), shots[shots.length - 1]);
  assert.equal(diff, null, `the VNC run's last shot against the headless one: ${diff}`);
});
