// Runs the real pawvella build in a throw-away home and watches it from outside.
import { appendFileSync, existsSync, mkdtempSync, mkdirSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { spawnTracked } from './children.mjs';
import { freePort } from './ports.mjs';

const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const appPath = join(repoRoot, 'build', 'pawvella');
const ctlPath = join(repoRoot, 'build', 'pawvella-ctl');

// Every folder made here, so that none outlives the test run, however it ends (children.mjs stops the processes).
const folders = new Set();
process.on('exit', () => {
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
});

function requireBuilt(path) {
  if (!existsSync(path)) throw new Error(`${path} is missing: build with cmake --build --preset default`);
}

const exitText = ({ code, signal }) => (signal ? `signal ${signal}` : `code ${code}`);

// The app's fatal-signal line and the first frame past the signal's own, when that frame lies in a Mesa
// driver (`…/dri/swrast_dri.so`): the software rasteriser's known crash, not ours. Null otherwise.
function driverCrash(lines) {
  const at = lines.findIndex((l) => /^\[Pawvella\] fatal signal \d+ /.test(l));
  if (at < 0) return null;
  const frame = lines.slice(at + 1, at + 8).find((l) => !/\/pawvella(-\w+)?\(|\/libc\.so/.test(l));
  return frame && /\/dri\/[\w-]+_dri\.so\(/.test(frame) ? { line: lines[at], frame } : null;
}

// One started process: its stderr lines as they arrive, and bounded waits on its output and its exit.
class RunningProcess {
  constructor(label, child) {
    this.label = label;
    this.child = child;
    this.pid = child.pid;
    this.stderrLines = [];
    this.stdoutLines = [];
    this.exitStatus = null;
    this.outputClosed = false;
    this._waiters = new Set();
    createInterface({ input: child.stderr }).on('line', (line) => { this.stderrLines.push(line); this._notify(); });
    createInterface({ input: child.stdout }).on('line', (line) => { this.stdoutLines.push(line); });
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => {
        this.exitStatus = { code, signal };
        this._notify();
        resolve(this.exitStatus);
      });
      // Output ends after the exit when children of the process (web engine helpers) hold the pipes.
      child.on('close', () => {
        this.outputClosed = true;
        this._reportDriverCrash();
        this._notify();
      });
      child.on('error', (err) => {
        this.exitStatus = { code: null, signal: null, error: err };
        this._notify();
        resolve(this.exitStatus);
      });
    });
  }

  get running() {
    return this.exitStatus === null;
  }

  // Tells the test runner (through PAWVELLA_DRIVER_CRASHES) that this process ended in the graphics
  // driver's crash, so that it can run the file once more.
  _reportDriverCrash() {
    const crash = driverCrash(this.stderrLines);
    if (!crash || !process.env.PAWVELLA_DRIVER_CRASHES) return;
    appendFileSync(process.env.PAWVELLA_DRIVER_CRASHES, `${JSON.stringify({ label: this.label, ...crash })}\n`);
  }

  stderrTail(n = 20) {
    return this.stderrLines.slice(-n).join('\n');
  }

  _notify() {
    for (const check of this._waiters) check();
  }

  // Resolves once stderr holds a line exactly equal to `line`; fails on timeout or exit.
  waitForStderrLine(line, timeoutMs) {
    return new Promise((resolve, reject) => {
      const done = (err) => { clearTimeout(timer); this._waiters.delete(check); err ? reject(err) : resolve(); };
      const check = () => {
        if (this.stderrLines.includes(line)) done();
        else if (this.outputClosed) done(new Error(`${this.label} exited (${exitText(this.exitStatus)}) before printing ${JSON.stringify(line)}; stderr:\n${this.stderrTail()}`));
      };
      const timer = setTimeout(() => done(new Error(`${this.label} printed no line ${JSON.stringify(line)} within ${timeoutMs} ms; stderr:\n${this.stderrTail()}`)), timeoutMs);
      this._waiters.add(check);
      check();
    });
  }

  // Resolves with { code, signal } once the process has exited; fails if it is still running after timeoutMs.
  async waitForExit(timeoutMs) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${this.label} still running after ${timeoutMs} ms; stderr:\n${this.stderrTail()}`)), timeoutMs);
    });
    try {
      const status = await Promise.race([this.exited, timeout]);
      if (status.error) throw status.error;
      return status;
    } finally {
      clearTimeout(timer);
    }
  }

  // Resolves once the output has ended (the process and whatever it started that held it are gone), or
  // after timeoutMs.
  outputGone(timeoutMs) {
    if (this.outputClosed) return Promise.resolve(true);
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), timeoutMs);
      this.child.once('close', () => { clearTimeout(timer); resolve(true); });
    });
  }

  // Stops the process if it still runs: SIGTERM, then SIGKILL when it does not go.
  async stop() {
    if (!this.running) return;
    this.child.kill('SIGTERM');
    try {
      await this.waitForExit(5000);
    } catch {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

// A private HOME, XDG folders and runtime folder: instances in one sandbox see each other, and nothing else.
class AppSandbox {
  constructor() {
    if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: run these tests under scripts/with-xvfb');
    this.home = mkdtempSync(join(tmpdir(), 'pawvella-home-'));
    this.runtimeDir = mkdtempSync(join(tmpdir(), 'pawvella-runtime-'));
    chmodSync(this.runtimeDir, 0o700);
    folders.add(this.home).add(this.runtimeDir);
    const xdg = {
      XDG_DATA_HOME: join(this.home, '.local', 'share'),
      XDG_CONFIG_HOME: join(this.home, '.config'),
      XDG_CACHE_HOME: join(this.home, '.cache'),
    };
    for (const dir of Object.values(xdg)) mkdirSync(dir, { recursive: true });
    this.env = { ...process.env, HOME: this.home, XDG_RUNTIME_DIR: this.runtimeDir, ...xdg };
    this.processes = [];
  }

  _spawn(label, path, args) {
    requireBuilt(path);
    const child = spawnTracked(path, args, { env: this.env, cwd: this.home, stdio: ['ignore', 'pipe', 'pipe'] });
    const proc = new RunningProcess(label, child);
    this.processes.push(proc);
    return proc;
  }

  launch(args = []) {
    return this._spawn(`pawvella ${args.join(' ')}`.trim(), appPath, args);
  }

  // Runs pawvella-ctl to its end and returns its exit status and output.
  async ctl(args, timeoutMs = 5000) {
    const proc = this._spawn(`pawvella-ctl ${args.join(' ')}`, ctlPath, args);
    const status = await proc.waitForExit(timeoutMs);
    await new Promise((resolve) => (proc.outputClosed ? resolve() : proc.child.once('close', resolve)));
    return { ...status, stderr: proc.stderrLines.join('\n'), stdout: proc.stdoutLines.join('\n') };
  }

  async dispose() {
    await Promise.all(this.processes.map((p) => p.stop()));
    // The web engine's helpers hold the output until they are gone, writing their caches on the way out.
    await Promise.all(this.processes.map((p) => p.outputGone(5000)));
    for (const dir of [this.home, this.runtimeDir]) {
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      folders.delete(dir);
    }
  }
}

export { AppSandbox, appPath, ctlPath, freePort };
