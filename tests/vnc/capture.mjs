// SPDX-License-Identifier: GPL-3.0-or-later
// What the VNC client tests share: the first capture as steps, the headless
// screenshots of those steps, the program serving the VNC display, and
// frames compared pixel for pixel.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const CX = 640, CY = 480;

// Exits with ctest's skip status when the npm packages are not installed.
export function requirePackages(...names) {
  try {
    return names.map((n) => require(n));
  } catch (e) {
    console.log(`skipped: ${e.message.split('\n')[0]}; tools/deps.sh installs the test clients (npm ci in tests/vnc)`);
    process.exit(77);
  }
}

// The first capture, as a user does it: Configure (buffer 64 kB, port 0x378,
// OK), Sample, Zoom 4, a click on the slider. Each step is a line of the
// automation script and what a VNC viewer sends for it; `y` counts from the
// top, as viewers do.
export const STEPS = [
  { script: 'key Alt+C', keys: [['Alt_L', 'c']] },
  { script: 'key Tab', keys: [['Tab']] },
  { script: 'key Tab', keys: [['Tab']] },
  { script: 'type 64', keys: [['6'], ['4']] },
  { script: 'key Tab', keys: [['Tab']] },
  { script: 'key Tab', keys: [['Tab']] },
  { script: 'type 0x378', keys: [['0'], ['x'], ['3'], ['7'], ['8']] },
  { script: 'key Enter', keys: [['Return']] },
  { script: 'key Alt+S', keys: [['Alt_L', 's']] },
  { script: 'key Alt+Z', keys: [['Alt_L', 'z']] },
  { script: 'key Down', keys: [['Down']] },
  { script: 'key Down', keys: [['Down']] },
  { script: 'key Enter', keys: [['Return']] },
  { script: 'click 300 199', click: { x: 300, y: CY - 1 - 199 } },
];

// X keysyms of the key names above.
export const KEYSYM = {
  Alt_L: 0xffe9, Tab: 0xff09, Return: 0xff0d, Down: 0xff54,
};
export const keysym = (name) => KEYSYM[name] ?? name.codePointAt(0);

export function binDir() {
  const dir = process.argv[2];
  if (!dir || !fs.existsSync(path.join(dir, 'sample'))) {
    console.error('usage: node <test> BUILD_DIR (with the built sample in it)');
    process.exit(2);
  }
  return dir;
}

// A PNG as 0x00RRGGBB words, top row first.
export function readPng(file) {
  const { PNG } = require('pngjs');
  const png = PNG.sync.read(fs.readFileSync(file));
  const a = new Uint32Array(CX * CY);
  for (let p = 0; p < a.length; p++)
    a[p] = (png.data[4 * p] << 16) | (png.data[4 * p + 1] << 8) | png.data[4 * p + 2];
  return a;
}

// A fresh folder under TMPDIR; removeFolder takes it away with what it holds.
export const makeFolder = (what) => fs.mkdtempSync(path.join(os.tmpdir(), `sample-${what}-`));
export const removeFolder = (folder) => fs.rmSync(folder, { recursive: true, force: true });

// Runs the steps headless, one screenshot after each; returns the shots as
// 0x00RRGGBB arrays, top row first.
export function headlessShots(dir) {
  const work = makeFolder('vnc-ref');
  try {
    const script = STEPS.map((s, i) => `${s.script}\nshot step${i}.png\n`).join('');
    fs.writeFileSync(path.join(work, 'run.script'), script);
    const env = { ...process.env, PM_DISPLAY: 'headless', PM_SCRIPT: 'run.script' };
    delete env.PM_PORTS;
    const run = spawnSync(path.join(dir, 'sample'), [], { cwd: work, env, encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`the headless run ended with ${run.status}: ${run.stderr}`);
    return STEPS.map((_, i) => readPng(path.join(work, `step${i}.png`)));
  } finally {
    removeFolder(work);
  }
}

export function freePort() {
  return new Promise((resolve) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// The port browsers' WebSockets take: a hundred below the display's.
export const webSocketPort = (port) => port - 100;

// A port for the display whose WebSocket port is free too.
export async function freeDisplayPort() {
  for (;;) {
    const port = await freePort();
    if (port < 6000) continue;
    const free = await new Promise((resolve) => {
      const srv = net.createServer();
      srv.once('error', () => resolve(false));
      srv.listen(webSocketPort(port), '127.0.0.1', () => srv.close(() => resolve(true)));
    });
    if (free) return port;
  }
}

// Starts the program on the VNC display; resolves once it says it serves,
// with the password it made for the run (the first line of the file it names).
// Its TMPDIR is a folder of its own, where it makes the password's folder,
// removed once the program has ended, however it ended.
export function startVnc(dir, port, extraEnv = {}) {
  const env = { ...process.env };
  for (const name of ['PM_SCRIPT', 'PM_PORTS', 'PM_VNC_LISTEN', 'PM_VNC_PASSWORD_FILE', 'PM_VNC_AUTH', 'PM_VNC_ORIGINS',
    'XDG_RUNTIME_DIR'])
    delete env[name];
  const work = makeFolder('vnc');
  Object.assign(env, { PM_DISPLAY: 'vnc', PM_VNC_DISPLAY: String(port - 5900), TMPDIR: work, ...extraEnv });
  const child = spawn(path.join(dir, 'sample'), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  child.on('close', () => removeFolder(work));
  let said = '';
  return new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      said += d;
      if (!said.includes('VNC display on')) return;
      const m = said.match(/password of this run is the first line of (\S+);/);
      const password = m ? fs.readFileSync(m[1], 'utf8').split('\n')[0] : null;
      resolve({ child, said: () => said, password });
    });
    child.on('exit', (code) => reject(new Error(`the program ended with ${code}: ${said}`)));
  });
}

// Ends the program as SIGTERM does; resolves with its exit status.
export function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    child.removeAllListeners('exit');
    child.on('exit', (code, sig) => resolve(code ?? 128 + os.constants.signals[sig]));
    child.kill('SIGTERM');
  });
}

// null when equal, else where the first difference is.
export function difference(got, want) {
  for (let p = 0; p < want.length; p++)
    if (got[p] !== want[p]) {
      const x = p % CX, y = Math.floor(p / CX);
      return `at ${x},${y} (from the top) the client has ${got[p].toString(16).padStart(6, '0')}, ` +
        `the headless screenshot ${want[p].toString(16).padStart(6, '0')}`;
    }
  return null;
}

// Writes a frame as a PNG next to the failure, to look at.
export function writeFrame(frame, file) {
  const { PNG } = require('pngjs');
  const png = new PNG({ width: CX, height: CY });
  for (let p = 0; p < frame.length; p++) {
    png.data[4 * p] = frame[p] >> 16;
    png.data[4 * p + 1] = (frame[p] >> 8) & 0xff;
    png.data[4 * p + 2] = frame[p] & 0xff;
    png.data[4 * p + 3] = 0xff;
  }
  fs.writeFileSync(file, PNG.sync.write(png));
  return file;
}

// Polls fn until it returns null or time runs out; returns its last answer.
export async function waitFor(fn, ms = 20000) {
  const end = Date.now() + ms;
  let last = await fn();
  while (last !== null && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 20));
    last = await fn();
  }
  return last;
}
