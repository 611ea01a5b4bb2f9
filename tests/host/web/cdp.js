// A small client of Chromium's DevTools protocol over --remote-debugging-pipe: starts a headless
// Chromium with a fresh profile, opens pages, sends commands and waits for events.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

// The Chromium on PATH (Debian's package installs /usr/bin/chromium), or null.
function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      const found = execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
      if (found) return found;
    } catch (e) {
      // not this name
    }
  }
  return null;
}

class Browser {
  static async launch(extraFlags = []) {
    const executable = findChromium();
    if (!executable) throw new Error("chromium is not on PATH (Debian package chromium)");
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-chromium-"));
    // The first tab on about:blank: without a URL it would load the New Tab Page, whose scripts
    // compete for the CPU with the page under test.
    const flags = [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--user-data-dir=" + profile, "--remote-debugging-pipe", ...extraFlags, "about:blank",
    ];
    // The sandbox cannot start as root; a normal user keeps it.
    if (process.getuid?.() === 0) flags.push("--no-sandbox");
    // Its own process group: closing ends the browser's helper processes too.
    const child = spawn(executable, flags,
                        { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], detached: true });
    const browser = new Browser(child, profile);
    child.stderr.on("data", (d) => { browser.log += d; });
    await browser.send("Target.setDiscoverTargets", { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.log = "";
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.exited = new Promise((resolve) => child.on("exit", resolve));
    child.stdio[4].on("data", (chunk) => this.receive(chunk));
    child.on("exit", () => {
      for (const { reject } of this.pending.values()) reject(new Error("chromium exited:\n" + this.log));
      this.pending.clear();
    });
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (let end; (end = this.buffer.indexOf(0)) >= 0;) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString("utf8"));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(method + ": " + message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of [...this.listeners]) listener(message);
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // already gone
    }
    if (this.child.exitCode === null) this.child.kill("SIGKILL");
    await this.exited;
    try {
      process.kill(-this.child.pid, "SIGKILL");  // helpers still writing to the profile
    } catch (e) {
      // none left
    }
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// KeyboardEvent.code, key and Windows virtual key code for the names the tests type.
const kNamedKeys = {
  Enter: ["Enter", "Enter", 13, "\r"], Escape: ["Escape", "Escape", 27], Tab: ["Tab", "Tab", 9],
  Backspace: ["Backspace", "Backspace", 8], Up: ["ArrowUp", "ArrowUp", 38],
  Down: ["ArrowDown", "ArrowDown", 40], Left: ["ArrowLeft", "ArrowLeft", 37],
  Right: ["ArrowRight", "ArrowRight", 39], Home: ["Home", "Home", 36], End: ["End", "End", 35],
  PgUp: ["PageUp", "PageUp", 33], PgDn: ["PageDown", "PageDown", 34],
  Del: ["Delete", "Delete", 46], Ins: ["Insert", "Insert", 45],
};
for (let n = 1; n <= 12; n++) kNamedKeys["F" + n] = ["F" + n, "F" + n, 111 + n];

// The physical key of a character on a US layout: [code, shifted].
function physicalKey(ch) {
  if (/[a-z]/.test(ch)) return ["Key" + ch.toUpperCase(), false];
  if (/[A-Z]/.test(ch)) return ["Key" + ch, true];
  if (/[0-9]/.test(ch)) return ["Digit" + ch, false];
  const plain = { " ": "Space", "-": "Minus", "=": "Equal", "[": "BracketLeft", "]": "BracketRight",
    ";": "Semicolon", "'": "Quote", "`": "Backquote", "\\": "Backslash", ",": "Comma",
    ".": "Period", "/": "Slash" };
  const shifted = { "!": "Digit1", "@": "Digit2", "#": "Digit3", "$": "Digit4", "%": "Digit5",
    "^": "Digit6", "&": "Digit7", "*": "Digit8", "(": "Digit9", ")": "Digit0", "_": "Minus",
    "+": "Equal", "{": "BracketLeft", "}": "BracketRight", ":": "Semicolon", "\"": "Quote",
    "~": "Backquote", "|": "Backslash", "<": "Comma", ">": "Period", "?": "Slash" };
  if (plain[ch]) return [plain[ch], false];
  if (shifted[ch]) return [shifted[ch], true];
  return ["", false];
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled") {
        this.console.push(m.params.args.map((a) => a.value).join(" "));
      } else if (m.method === "Runtime.exceptionThrown") {
        this.console.push("exception: " + JSON.stringify(m.params.exceptionDetails));
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  waitForEvent(method, predicate = () => true, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.browser.listeners = this.browser.listeners.filter((l) => l !== listener);
        reject(new Error("no " + method + " within " + timeoutMs + " ms"));
      }, timeoutMs);
      const listener = (m) => {
        if (m.sessionId !== this.sessionId || m.method !== method || !predicate(m.params)) return;
        clearTimeout(timer);
        this.browser.listeners = this.browser.listeners.filter((l) => l !== listener);
        resolve(m.params);
      };
      this.browser.listeners.push(listener);
    });
  }

  async goto(url) {
    const loaded = this.waitForEvent("Page.loadEventFired");
    await this.send("Page.navigate", { url });
    await loaded;
  }

  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate",
                                   { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error("page: " + (result.exceptionDetails.exception?.description ||
                                  result.exceptionDetails.text));
    }
    return result.result.value;
  }

  // Polls `expression` until it is truthy; returns its value. The page is never waited for with
  // a fixed sleep: the tests look for what it shows.
  async waitFor(expression, what, timeoutMs = 15000) {
    const start = Date.now();
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() - start > timeoutMs) {
        throw new Error("timed out waiting for " + what + "\nconsole:\n" + this.console.join("\n"));
      }
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  async keyEvent(type, code, key, windowsCode, text, modifiers) {
    const params = { type, code, key, windowsVirtualKeyCode: windowsCode, modifiers };
    if (text !== undefined) params.text = params.unmodifiedText = text;
    await this.send("Input.dispatchKeyEvent", params);
  }

  // Presses a named key ("Enter", "F10", "Ctrl-S", "Shift-Tab") or types one character.
  async press(name) {
    let modifiers = 0;
    let rest = name;
    for (;;) {
      const m = /^(Ctrl|Alt|Shift)-(.+)$/.exec(rest);
      if (!m) break;
      modifiers |= { Alt: 1, Ctrl: 2, Shift: 8 }[m[1]];
      rest = m[2];
    }
    let code, key, vk, text;
    if (kNamedKeys[rest]) {
      [code, key, vk, text] = kNamedKeys[rest];
      if (modifiers & 2) text = undefined;
    } else if (rest.length === 1) {
      const [physical, shifted] = physicalKey(rest);
      code = physical;
      key = rest;
      vk = rest.toUpperCase().charCodeAt(0);
      if (shifted) modifiers |= 8;
      text = modifiers & 3 ? undefined : rest;
    } else {
      throw new Error("unknown key " + name);
    }
    await this.keyEvent(text === undefined ? "rawKeyDown" : "keyDown", code, key, vk, text, modifiers);
    await this.keyEvent("keyUp", code, key, vk, undefined, modifiers);
  }

  // Types a script in the headless front end's notation: text as it stands, <Name> for keys.
  async type(script) {
    for (let i = 0; i < script.length;) {
      if (script[i] === "<") {
        const end = script.indexOf(">", i);
        await this.press(script.slice(i + 1, end));
        i = end + 1;
      } else {
        await this.press(script[i]);
        i++;
      }
    }
  }
}

module.exports = { Browser, findChromium };
