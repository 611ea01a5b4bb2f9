// The web page's tests in headless Chromium: node tests/host/web/run.js SITE_DIRECTORY [TEST_NAME...]
// Each test opens the page from a local server, types with real key events and looks at what
// the page shows: the canvas against the window front end's screenshots (of fixed screens, and of
// frames in motion drawn natively by tools/webshot from the page's picture), the downloaded and the
// sent application file against the golden files, the settings' messages, the audio.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser, findChromium } = require("./cdp.js");
const { decodePng } = require("./png.js");
const { serve } = require("../../../host/web/serve.js");

const repo = path.resolve(__dirname, "../../..");
const golden = (name) => fs.readFileSync(path.join(repo, "tests/app/golden", name));

// The main menu to the closing box, as the headless golden test types it (tests/app), in steps:
// each step's keys, then the text the screen shows once the program has taken them.
const kLongAnswer =
    "Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!";
const kPpeCoder = {
  file: "QV-PPE.APP",
  steps: [
    ["5", "QUORVELIN PPE CODER SIGN-UP"],
    ["Script Kid<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>2<Enter>" +
     "<Enter><Enter>a year<Enter>Who's Online, a voting booth<Enter>" + kLongAnswer, kLongAnswer],
    ["<F10>", "Abbreviation"],
    ["   <Enter>", "Abbreviation"],
    ["<Enter>", "Abbreviation"],
    ["qv<Enter>", null],  // the file is written: the page offers it
  ],
};

// `device`: the page as a device shows it (Emulation.setDeviceMetricsOverride's parameters, and
// touch: true for a touch screen), set before the page loads.
async function open(context, query = "", overrides = new Map(), device = null) {
  context.overrides.clear();
  for (const [k, v] of overrides) context.overrides.set(k, v);
  const page = await context.browser.newPage();
  context.pages.push(page);
  if (device) {
    const { touch, ...metrics } = device;
    await page.send("Emulation.setDeviceMetricsOverride", { mobile: false, ...metrics });
    if (touch) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  }
  await page.goto(context.url + query);
  return page;
}

// A tap at the middle of the element `selector`.
async function tap(page, selector) {
  const at = await page.evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [at] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// The downloaded application file, fetched through the page's download link.
async function download(context, page, name) {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-downloads-"));
  try {
    await context.browser.send("Browser.setDownloadBehavior",
                               { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    const done = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the download did not finish")), 10000);
      context.browser.listeners.push((m) => {
        if (m.method === "Browser.downloadProgress" && m.params.state === "completed") {
          clearTimeout(timer);
          resolve();
        }
      });
    });
    await page.evaluate("document.getElementById('download').click()");
    await done;
    const file = path.join(downloads, name);
    if (!fs.existsSync(file)) {
      throw new Error("downloaded as " + fs.readdirSync(downloads).join(", ") + ", not " + name);
    }
    return fs.readFileSync(file);
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
  }
}

const screenHas = (page, text) =>
  page.waitFor(`quorvelinText().includes(${JSON.stringify(text)})`, "the screen to show " + text);

// Types one key at a time once the program has read the one before, as a person would.
async function typeKeys(page, script) {
  for (let i = 0; i < script.length;) {
    let key = script[i];
    if (key === "<") key = script.slice(i + 1, script.indexOf(">", i));
    await page.waitFor("!quorvelinPage.keysWaiting()", "the program to read its keys");
    await page.press(key);
    i += key.length === 1 && script[i] !== "<" ? 1 : key.length + 2;
  }
}

async function typeApplication(page, application) {
  await screenHas(page, "Which Position");
  for (const [keys, shows] of application.steps) {
    await typeKeys(page, keys);
    if (shows) await screenHas(page, shows);
  }
  await page.waitFor("quorvelinPage.file && quorvelinPage.file.name", "the application file");
}

// Pixels of the canvas's frame that differ from the PNG's, or -1 for a frame of another size.
async function framePixelsDiffer(page, pngFile) {
  const png = decodePng(fs.readFileSync(pngFile));
  await page.evaluate(`window.expectedFrame = Uint8Array.from(atob(${
      JSON.stringify(png.rgba.toString("base64"))}), (c) => c.charCodeAt(0)); 0`);
  return `(() => {
    const f = quorvelinPage.framePixels();
    if (f.width !== ${png.width} || f.height !== ${png.height}) return -1;
    const d = f.data;
    let differ = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] !== expectedFrame[i] || d[i + 1] !== expectedFrame[i + 1] ||
          d[i + 2] !== expectedFrame[i + 2]) differ++;
    }
    return differ;
  })()`;
}

async function expectFrame(page, pngName) {
  const expression = await framePixelsDiffer(page, path.join(repo, "docs", pngName));
  try {
    await page.waitFor(`${expression} === 0`, "the canvas to match " + pngName, 8000);
  } catch (e) {
    throw new Error(`the canvas differs from ${pngName} in ${await page.evaluate(expression)} pixels`);
  }
}

// Frames in motion, checked against the window's screenshot code: the page keeps the first frame
// for which `predicate` holds (JS source of a function (picture, text): picture as
// host/web/picture_bytes.h lays it out, text as the screen shows it), reading the canvases and the
// machine's picture of that frame together, before the program goes on.
async function armShot(page, predicate) {
  await page.evaluate(`(() => {
    const wanted = ${predicate};
    window.quorvelinShot = null;
    quorvelinPage.onFrame = () => {
      const picture = quorvelinPage.picture();
      if (!wanted(picture, quorvelinText())) return;
      quorvelinPage.onFrame = null;
      const pixels = (c) => ({ width: c.width, height: c.height,
                               data: c.getContext("2d").getImageData(0, 0, c.width, c.height).data });
      window.quorvelinShot = { picture, frame: quorvelinPage.framePixels(),
                               screen: pixels(quorvelinPage.screenCanvas) };
    };
    return 0;
  })()`);
}

// The kept frame's picture drawn by tools/webshot (the window's renderer and screenshot writer),
// against the page's frame (1:1) and its on-screen canvas (scaled by nearest pixel).
async function expectShotMatchesWindow(context, page, what) {
  await page.waitFor("window.quorvelinShot !== null", what);
  const picture = Buffer.from(await page.evaluate("Array.from(quorvelinShot.picture)"));
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-webshot-"));
  fs.writeFileSync(path.join(directory, "picture.bin"), picture);
  let png;
  try {
    const written = execFileSync(context.webshot, [path.join(directory, "picture.bin"), directory],
                                 { encoding: "utf8" }).trim();
    png = decodePng(fs.readFileSync(written));
  } catch (e) {
    throw new Error(`${context.webshot} could not draw the picture of ${what}: ${e.message}`);
  }
  await page.evaluate(`window.expectedFrame = Uint8Array.from(atob(${
      JSON.stringify(png.rgba.toString("base64"))}), (c) => c.charCodeAt(0)); 0`);
  const differ = await page.evaluate(`(() => {
    const { frame, screen } = quorvelinShot;
    const w = ${png.width}, h = ${png.height};
    const count = (image, sx, sy) => {
      let n = 0;
      for (let y = 0; y < image.height; y++) {
        for (let x = 0; x < image.width; x++) {
          // The page's scaler: the frame pixel under each canvas pixel's centre.
          const i = (y * image.width + x) * 4;
          const e = (Math.floor((y + 0.5) / sy) * w + Math.floor((x + 0.5) / sx)) * 4;
          if (image.data[i] !== expectedFrame[e] || image.data[i + 1] !== expectedFrame[e + 1] ||
              image.data[i + 2] !== expectedFrame[e + 2]) n++;
        }
      }
      return n;
    };
    return {
      frame: frame.width === w && frame.height === h ? count(frame, 1, 1) : "a " + frame.width + "x" + frame.height + " frame",
      screen: count(screen, screen.width / w, screen.height / h),
    };
  })()`);
  if (differ.frame !== 0 || differ.screen !== 0) {
    throw new Error(`${what}: against the window's ${png.width}x${png.height} screenshot (kept in ` +
                    `${directory}) the page's frame differs in ${differ.frame} pixels, the canvas on ` +
                    `screen in ${differ.screen}`);
  }
  fs.rmSync(directory, { recursive: true, force: true });
}

const tests = {
  async "the main menu is pixel-identical to the window's screenshot"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await expectFrame(page, "window-menu.png");
  },

  async "a form is pixel-identical to the window's screenshot"(context) {
    // As the screenshot was taken: Enter answers the sound question (yes), and the form's
    // bottom line shows the music playing.
    const page = await open(context, "");
    await screenHas(page, "Sound");
    await typeKeys(page, "<Enter>");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    await typeKeys(page, "Night Owl<Enter>Jane Doe<Enter>23");
    await screenHas(page, "Jane Doe");
    await expectFrame(page, "window-form.png");
  },

  async "Ctrl-S and Esc reach the program: the sound panel opens and glides away"(context) {
    const page = await open(context, "");
    await screenHas(page, "Sound");
    await typeKeys(page, "<Enter>");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "CTRL-S For Sound Panel");
    await typeKeys(page, "<Ctrl-S>");
    await screenHas(page, "Sound Is Currently");
    await typeKeys(page, "<Escape>");
    await page.waitFor("!quorvelinText().includes('Sound Is Currently')", "the panel to glide away");
  },

  async "the sound panel half way up is pixel-identical to the window's screenshot of that frame"(context) {
    const page = await open(context, "");
    await screenHas(page, "Sound");
    await typeKeys(page, "<Enter>");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "CTRL-S For Sound Panel");
    // The panel scrolls 112 scan lines into view (CRTC start address and preset row scan): the
    // first frame at least half way there, and not yet all the way.
    await armShot(page, `(p) => {
      const scroll = Math.floor((p[10] | p[11] << 8) / 80) * p[6] + p[4];
      return scroll >= 56 && scroll < 112;
    }`);
    await typeKeys(page, "<Ctrl-S>");
    await expectShotMatchesWindow(context, page, "the sound panel half way up");
  },

  async "the exit screen with the credits rising is pixel-identical to the window's screenshot of that frame"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    // The credits rise letter by letter into their row: a frame with the first credit complete
    // and the second not yet begun.
    await armShot(page, `(p, text) => text.includes("Code: Vesk Marrow") && !text.includes("Art:")`);
    await typeKeys(page, "<Escape>");
    await expectShotMatchesWindow(context, page, "the exit screen with the credits rising");
  },

  async "a field's cursor blinking, each blink redrawn as its cell, stays pixel-identical to the window's screenshot"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    await typeKeys(page, "Ab");
    await screenHas(page, "Ab");
    // From here on only the cursor blinks: the third such frame, after both of its phases.
    await armShot(page, `(() => { let blinks = 0; return () => ++blinks === 3; })()`);
    await expectShotMatchesWindow(context, page, "a form field after three blinks of its cursor");
  },

  async "a page waiting for a key has no timer running"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    // Once the intro has settled the program waits for input with no deadline: no frames, no
    // wake-ups until a key arrives.
    await page.waitFor("quorvelinPage.sleepingMs === -1", "a wait without a deadline");
    const frames = await page.evaluate("quorvelinPage.frames");
    await typeKeys(page, "<Right>");
    await page.waitFor(`quorvelinPage.frames > ${frames}`, "the key to change the picture");
  },

  async "a whole application typed with key events downloads the golden file"(context) {
    const page = await open(context, "?sound=no");
    await typeApplication(page, kPpeCoder);
    const line = await page.evaluate("document.getElementById('line').textContent");
    if (!line.includes(kPpeCoder.file)) throw new Error("the line under the canvas says: " + line);
    if (!(await download(context, page, kPpeCoder.file)).equals(golden(kPpeCoder.file))) {
      throw new Error("the downloaded file differs from tests/app/golden/" + kPpeCoder.file);
    }
    // The closing box's key ends the program; the page keeps the file and says so.
    await typeKeys(page, "x");
    await page.waitFor("quorvelinPage.ended === 0", "the program to end with 0");
    const after = await page.evaluate("document.getElementById('line').textContent");
    if (!after.includes(kPpeCoder.file)) throw new Error("after the end the line says: " + after);
  },

  async "a full drive stops the program with its report and keeps the file as a download"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await page.evaluate("quorvelinPage.module._quorvelin_drive_free(quorvelinPage.host, 100), 0");
    await typeApplication(page, kPpeCoder);
    // The program's disk write error ends it; the page shows the report and offers the bytes.
    await page.waitFor("quorvelinPage.ended === 101", "the program to end with run-time error 101");
    const line = await page.evaluate("document.getElementById('line').textContent");
    if (!/^Runtime error 101 writing QV-PPE\.APP.*not saved.*download QV-PPE\.APP\.$/.test(line)) {
      throw new Error("the line under the canvas says: " + line);
    }
    const bytes = Buffer.from(await page.evaluate(
        "btoa(String.fromCharCode(...quorvelinPage.file.bytes))"), "base64");
    if (!bytes.equals(golden(kPpeCoder.file))) {
      throw new Error("the file offered differs from tests/app/golden/" + kPpeCoder.file);
    }
  },

  async "the submit-url receives the same bytes, and the closing box says what the board did"(context) {
    // status, answer, what the line says, what the closing box says
    const cases = [
      [201, '{"saved":"QV-PPE.AP1"}', "saved as QV-PPE.AP1", "Saved As QV-PPE.AP1"],
      [200, "thanks", "The board received your application file QV-PPE.APP", "Saved As QV-PPE.APP"],
      // Not a DOS name: the box shows the name the page sent.
      [201, '{"saved":"../../etc/x \\u001b[2J"}', "The board received your application file",
       "Saved As QV-PPE.APP"],
      [500, "full", "did not take", "Call LUMETRA At"],
    ];
    for (const [status, answer, says, box] of cases) {
      let received = null;
      context.onPost = (request, body) => {
        received = { type: request.headers["content-type"] || "", body, url: request.url };
        return [status, answer];
      };
      const page = await open(context, "?sound=no",
                              new Map([["/quorvelin.toml", 'submit_url = "/board"\n']]));
      await typeApplication(page, kPpeCoder);
      await screenHas(page, box);
      if (status < 300) await screenHas(page, "The Board Has Received Your Application");
      await page.waitFor(`document.getElementById('line').textContent.includes(${JSON.stringify(says)})`,
                         "the line to say " + says);
      if (!received || received.url !== "/board") throw new Error("nothing was sent to /board");
      const boundary = /boundary=(.+)$/.exec(received.type)?.[1];
      if (!received.type.startsWith("multipart/form-data") || !boundary) {
        throw new Error("sent as " + received.type);
      }
      const body = received.body;
      const header = body.indexOf("\r\n\r\n");
      const head = body.subarray(0, header).toString("latin1");
      if (!/name="application"; filename="QV-PPE.APP"/.test(head)) {
        throw new Error("the part is " + head);
      }
      const end = body.indexOf("\r\n--" + boundary, header);
      if (!body.subarray(header + 4, end).equals(golden(kPpeCoder.file))) {
        throw new Error("the board received other bytes than tests/app/golden/" + kPpeCoder.file);
      }
      if (!(await page.evaluate("!!document.getElementById('download')"))) {
        throw new Error("no download offered after HTTP " + status);
      }
    }
  },

  async "a bad setting in the address or the site's file shows the program's message"(context) {
    const cases = [
      ["?board-number=123", null,
       'quorvelin: BoardDialNumber "123" from --board-number must have the form (AAA)-NNN-NNNN ' +
       "with digits for A and N, e.g. (555)-013-2718"],
      ["?guest-password=quorvelin", null,
       'quorvelin: GuestPassword "quorvelin" from --guest-password must be exactly 9 capital letters A to Z'],
      ["?sound=maybe", null, 'quorvelin: sound "maybe" from the page address must be yes or no'],
      ["", "board_name = 5\n",
       "quorvelin: config file quorvelin.toml: board_name must be a string in double quotes"],
      ["", 'submit_url = "javascript:alert(1)"\n',
       'quorvelin: submit_url "javascript:alert(1)" from config file quorvelin.toml must be a ' +
       "path on the site or an http:// or https:// address"],
    ];
    for (const [query, toml, message] of cases) {
      const overrides = new Map(toml === null ? [] : [["/quorvelin.toml", toml]]);
      const page = await open(context, query, overrides);
      await page.waitFor("quorvelinPage.ended !== null", "the program to stop for " + (query || toml));
      const line = await page.evaluate("document.getElementById('line').textContent");
      if (line !== message) throw new Error(`for ${query || toml} the page says\n  ${line}\nnot\n  ${message}`);
      const code = await page.evaluate("quorvelinPage.ended");
      if (code !== 2) throw new Error("exit code " + code + " for " + (query || toml));
    }
  },

  async "url_settings = false keeps the site's board; a misspelt parameter is named"(context) {
    const site = 'board_name = "Home Desk"\nurl_settings = false\n';
    const page = await open(context, "?sound=no&board-name=Other%20Board&board-number=(555)-666-0000",
                            new Map([["/quorvelin.toml", site]]));
    await screenHas(page, "Which Position");
    const line = await page.evaluate("document.getElementById('line').textContent");
    if (!line.includes("board-name was left alone") || !line.includes("url_settings = false")) {
      throw new Error("the line under the canvas says: " + line);
    }
    await typeApplication(page, kPpeCoder);
    const text = Buffer.from(await page.evaluate("Array.from(quorvelinPage.file.bytes)")).toString("latin1");
    if (/other board|666-0000/i.test(text) || !/home desk/i.test(text)) {
      throw new Error("the file names another board than the site's");
    }

    const misspelt = await open(context, "?sound=no&board_name=Night%20Desk");
    await screenHas(misspelt, "Which Position");
    const said = await misspelt.evaluate("document.getElementById('line').textContent");
    if (!said.includes("unknown parameter 'board_name' in the page address")) {
      throw new Error("for ?board_name= the line under the canvas says: " + said);
    }
  },

  async "a quorvelin.toml answered with the host's HTML page counts as no file"(context) {
    const html = fs.readFileSync(path.join(context.site, "index.html"), "utf8");
    const page = await open(context, "?sound=no", new Map([["/quorvelin.toml", html]]));
    await screenHas(page, "Which Position");
    const line = await page.evaluate("document.getElementById('line').textContent");
    if (line !== "") throw new Error("the line under the canvas says: " + line);
  },

  async "the address's settings reach the program"(context) {
    const page = await open(context, "?sound=no&board-name=Night%20Desk");
    await typeApplication(page, kPpeCoder);
    const text = Buffer.from(await page.evaluate("Array.from(quorvelinPage.file.bytes)")).toString("latin1");
    if (!text.includes("Night Desk") && !text.includes("NIGHT DESK")) {
      throw new Error("the file does not name the board from the address");
    }
  },

  async "the page decides at once which keys the browser keeps, while the program waits"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await page.waitFor("quorvelinPage.sleepingMs === -1", "the program waiting for a key");
    // After the page's own handler: whether it kept the key from the browser, then kept from
    // the browser here all the same (so a reload or a closed tab cannot end the test).
    await page.evaluate(`window.keysSeen = [];
      window.addEventListener("keydown", (e) => {
        keysSeen.push(e.defaultPrevented ? "page" : "browser");
        e.preventDefault();
      }); 0`);
    const alt = 1, ctrl = 2, meta = 4, shift = 8;
    // code, key, modifiers, who has the key
    const table = [
      ["Tab", "Tab", 0, "browser"], ["Tab", "Tab", shift, "browser"],
      ["F5", "F5", 0, "browser"], ["KeyR", "r", ctrl, "browser"], ["F11", "F11", 0, "browser"],
      ["F12", "F12", 0, "browser"], ["KeyI", "I", ctrl | shift, "browser"],
      ["Equal", "+", ctrl | shift, "browser"], ["Minus", "-", ctrl, "browser"],
      ["Digit0", "0", ctrl, "browser"], ["KeyL", "l", ctrl, "browser"],
      ["KeyF", "f", ctrl, "browser"], ["KeyP", "p", ctrl, "browser"], ["KeyT", "t", ctrl, "browser"],
      ["KeyW", "w", ctrl, "browser"], ["KeyN", "n", ctrl, "browser"], ["KeyV", "v", ctrl, "browser"],
      ["KeyV", "v", meta, "browser"], ["ArrowLeft", "ArrowLeft", alt, "browser"],
      ["ArrowRight", "ArrowRight", alt, "browser"], ["AudioVolumeUp", "AudioVolumeUp", 0, "browser"],
      ["AudioVolumeMute", "AudioVolumeMute", 0, "browser"],
      ["MediaPlayPause", "MediaPlayPause", 0, "browser"], ["ShiftLeft", "Shift", shift, "browser"],
      ["ControlLeft", "Control", ctrl, "browser"], ["AltLeft", "Alt", alt, "browser"],
      ["MetaLeft", "Meta", meta, "browser"],
      ["F10", "F10", 0, "page"], ["F1", "F1", 0, "page"], ["KeyS", "s", ctrl, "page"],
      ["Escape", "Escape", 0, "page"], ["ArrowDown", "ArrowDown", 0, "page"],
      ["Home", "Home", 0, "page"], ["PageUp", "PageUp", 0, "page"], ["Delete", "Delete", 0, "page"],
      ["Backspace", "Backspace", 0, "page"], ["KeyX", "x", alt, "page"],
      ["KeyZ", "z", 0, "page"], ["Digit9", "(", shift, "page"],
    ];
    const got = [];
    for (const [code, key, modifiers] of table) {
      // Keys that would change the menu's choice are sent while the program waits; they reach it
      // only as BIOS keys, so the page's decision is all that is looked at here.
      await page.waitFor("quorvelinPage.sleepingMs !== null", "the program inside its wait");
      const before = await page.evaluate("keysSeen.length");
      const text = key.length === 1 && !(modifiers & (ctrl | alt | meta)) ? key : undefined;
      await page.keyEvent(text === undefined ? "rawKeyDown" : "keyDown", code, key, 0, text, modifiers);
      await page.keyEvent("keyUp", code, key, 0, undefined, modifiers);
      await page.waitFor(`keysSeen.length > ${before}`, "the keydown of " + code);
      got.push(await page.evaluate(`keysSeen[${before}]`));
    }
    const wrong = table.filter((row, i) => got[i] !== row[3])
                       .map((row, i) => `${row[0]} "${row[1]}" modifiers ${row[2]}: ${row[3]} expected`);
    if (wrong.length) throw new Error("keys decided wrongly:\n" + wrong.join("\n"));
  },

  async "AltGr and Option characters reach a field, and a letter beyond ASCII is noted once"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    const alt = 1, ctrl = 2;
    const typeChord = async (code, key, modifiers) => {
      await page.waitFor("!quorvelinPage.keysWaiting()", "the program to read its keys");
      await page.keyEvent("keyDown", code, key, 0, key, modifiers);
      await page.keyEvent("keyUp", code, key, 0, undefined, modifiers);
    };
    await typeKeys(page, "me");
    await typeChord("KeyQ", "@", ctrl | alt);      // AltGr-Q on a German layout (Windows)
    await typeChord("Digit5", "[", alt);           // Option-5 on a German Mac
    await typeChord("Digit7", "{", alt | 8);       // Shift-Option-7 on a Nordic Mac
    await typeChord("KeyE", "\u20AC", ctrl | alt); // AltGr-E: the euro sign, left out
    await typeChord("Quote", "\u00E4", 0);         // a-umlaut, left out
    await typeKeys(page, "x");
    await screenHas(page, "me@[{x");
    const line = await page.evaluate("document.getElementById('line').textContent");
    if (!/left out/.test(line)) throw new Error("the line under the canvas says: " + line);
  },

  async "fifteen pasted lines fill a form, typed as the program reads them"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await typeKeys(page, "5");
    await screenHas(page, "QUORVELIN PPE CODER SIGN-UP");
    // The form's answers as a visitor copies them from a text file: CR LF line ends.
    const lines = kPpeCoder.steps[1][0].replace(/<Enter>/g, "\n");
    if (lines.split("\n").length < 15) throw new Error("the pasted text has too few lines");
    await page.evaluate(`(() => {
      const data = new DataTransfer();
      data.setData("text/plain", ${JSON.stringify(lines.replace(/\n/g, "\r\n"))});
      document.getElementById("screen").dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      return 0;
    })()`);
    await screenHas(page, kLongAnswer);
    for (const [keys, shows] of kPpeCoder.steps.slice(2)) {
      await typeKeys(page, keys);
      if (shows) await screenHas(page, shows);
    }
    await page.waitFor("quorvelinPage.file && quorvelinPage.file.name", "the application file");
    const bytes = Buffer.from(await page.evaluate("Array.from(quorvelinPage.file.bytes)"));
    if (!bytes.equals(golden(kPpeCoder.file))) {
      throw new Error("the pasted application differs from tests/app/golden/" + kPpeCoder.file);
    }
  },

  async "a right click on the canvas opens an editable field's menu whose Paste types into the form"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    const at = await page.evaluate(`(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      window.menuTarget = null;
      // What the browser builds its menu for: the element at the point once the event is handled.
      document.addEventListener("contextmenu", (e) => {
        menuTarget = document.elementFromPoint(e.clientX, e.clientY);
      });
      return { x: r.left + r.width * 0.6, y: r.top + r.height * 0.4 };
    })()`);
    const mouse = (type) => page.send("Input.dispatchMouseEvent",
        { type, x: at.x, y: at.y, button: "right", buttons: type === "mousePressed" ? 2 : 0, clickCount: 1 });
    await mouse("mousePressed");
    await mouse("mouseReleased");
    await page.waitFor("window.menuTarget !== null", "the context menu");
    const target = await page.evaluate("[menuTarget.id, menuTarget.isContentEditable || " +
                                       "menuTarget.tagName === 'INPUT', document.activeElement.id]");
    if (target[0] !== "typing" || !target[1] || target[2] !== "typing") {
      throw new Error("the context menu is not an editable field's: " + JSON.stringify(target));
    }
    // Its Paste: the browser's paste command in the focused field, from the clipboard.
    await context.browser.send("Browser.grantPermissions",
                               { permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"] });
    await page.evaluate("navigator.clipboard.writeText('Menu\\nPerson')");
    await page.send("Input.dispatchKeyEvent", { type: "rawKeyDown", commands: ["paste"] });
    await screenHas(page, "Menu");
    await screenHas(page, "Person");
    await page.waitFor("document.getElementById('typing').value === ''", "the field left empty");
  },

  async "pointer moves before a click change nothing"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    await typeKeys(page, "Mouse");
    await screenHas(page, "Mouse");
    // Across the canvas on the way to a button, as a visitor's pointer goes.
    const box = await page.evaluate(`(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    })()`);
    const move = async (fx, fy) => page.send("Input.dispatchMouseEvent",
        { type: "mouseMoved", x: box.x + box.w * fx, y: box.y + box.h * fy });
    for (let i = 0; i <= 20; i++) await move(0.1 + i * 0.04, 0.2 + i * 0.03);
    for (let i = 0; i <= 20; i++) await move(0.9 - i * 0.04, 0.8 - i * 0.02);
    await typeKeys(page, " Person");
    await screenHas(page, "Mouse Person");
  },

  async "at a device pixel ratio of 2 a text cell has only its two colours"(context) {
    const page = await open(context, "?sound=no", new Map(),
                            { width: 1280, height: 800, deviceScaleFactor: 2 });
    await screenHas(page, "Which Position");
    await page.waitFor("quorvelinPage.sleepingMs === -1", "the menu to settle");
    const result = await page.evaluate(`(() => {
      const c = quorvelinPage.screenCanvas;
      const r = c.getBoundingClientRect();
      const lines = quorvelinText().split("\\n");
      const row = lines.findIndex((l) => l.includes("Which Position"));
      const column = lines[row].indexOf("Which Position");
      const f = quorvelinPage.framePixels();
      const sx = c.width / f.width, sy = c.height / f.height;
      const colours = [];
      // The cells of "Which": each from its first to its last device pixel.
      for (let k = 0; k < 5; k++) {
        const x0 = Math.ceil((column + k) * 9 * sx), x1 = Math.floor((column + k + 1) * 9 * sx);
        const y0 = Math.ceil(row * 16 * sy), y1 = Math.floor((row + 1) * 16 * sy);
        const d = c.getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
        colours.push(seen.size);
      }
      return { backing: [c.width, c.height], css: [r.width, r.height], colours };
    })()`);
    const [w, h] = result.backing;
    if (Math.abs(w - result.css[0] * 2) > 1 || Math.abs(h - result.css[1] * 2) > 1) {
      throw new Error(`a ${w}x${h} backing store for ${result.css.join("x")} CSS pixels at ratio 2`);
    }
    if (h % 400 !== 0) throw new Error(`${h} device rows are not whole scan lines of 400`);
    if (result.colours.some((n) => n !== 2)) {
      throw new Error("the cells of \"Which\" have " + result.colours.join(", ") + " colours");
    }
  },

  async "on a phone a whole application is typed with the on-screen keyboard and the key bar"(context) {
    const page = await open(context, "", new Map(),
                            { width: 390, height: 844, deviceScaleFactor: 3, mobile: true, touch: true });
    await screenHas(page, "Sound");
    if (await page.evaluate("document.getElementById('keys').hidden")) {
      throw new Error("no key bar on a touch screen");
    }
    // A tap on the canvas opens the on-screen keyboard: the focus is in the page's text input.
    await tap(page, "#screen");
    await page.waitFor("document.activeElement && document.activeElement.id === 'typing'",
                       "the on-screen keyboard's input to have the focus");
    const input = await page.evaluate(`(() => {
      const t = document.getElementById("typing");
      return [t.getAttribute("autocorrect"), t.getAttribute("autocapitalize"), t.spellcheck,
              t.autocomplete].join(" ");
    })()`);
    if (input !== "off off false off") throw new Error("the input has " + input);
    // Typed on the on-screen keyboard: the text reaches the focused input as insertText.
    const keyboard = (text) => page.send("Input.insertText", { text });
    const bar = (key) => tap(page, `#keyrow button[data-key="${key}"]`);
    await keyboard("n");
    await screenHas(page, "Which Position");
    const fits = await page.evaluate(`(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return r.left >= 0 && r.right <= innerWidth && r.width >= 0.9 * innerWidth;
    })()`);
    if (!fits) throw new Error("the canvas does not fit the screen's width");
    await bar("5");
    await screenHas(page, "QUORVELIN PPE CODER SIGN-UP");
    // The application's script, its text from the keyboard and its keys from the bar.
    for (const [keys, shows] of kPpeCoder.steps.slice(1)) {
      for (const part of keys.split(/(<[^>]+>)/)) {
        if (!part) continue;
        if (part.startsWith("<")) await bar(part.slice(1, -1));
        else await keyboard(part);
      }
      if (shows) await screenHas(page, shows);
    }
    await page.waitFor("quorvelinPage.file && quorvelinPage.file.name", "the application file");
    // The line naming the file, with its download link, is above the key bar, not under it.
    const covered = await page.evaluate(`(() => {
      const link = document.getElementById("download").getBoundingClientRect();
      const keys = document.getElementById("keys").getBoundingClientRect();
      return link.bottom > keys.top ? link.bottom + " > " + keys.top : "";
    })()`);
    if (covered) throw new Error("the download link is under the key bar: " + covered);
    if (!(await download(context, page, kPpeCoder.file)).equals(golden(kPpeCoder.file))) {
      throw new Error("the application typed on the phone differs from tests/app/golden/" +
                      kPpeCoder.file);
    }
  },

  async "the live region reads the question at the cursor and the answer so far"(context) {
    const page = await open(context, "?sound=no");
    await screenHas(page, "Which Position");
    await page.waitFor("document.getElementById('spoken').textContent.includes('Which Position')",
                       "the live region to read the menu");
    await typeKeys(page, "<Right>");
    await page.waitFor("document.getElementById('spoken').textContent.includes('2. Courier')",
                       "the live region to read the menu's choice");
    await typeKeys(page, "1");
    await screenHas(page, "Handle");
    await typeKeys(page, "Night Owl");
    const live = await page.waitFor(`(() => {
      const t = document.getElementById("spoken").textContent;
      return /Night Owl/.test(t) && t;
    })()`, "the live region to read the field");
    if (!/Handle/.test(live) || /[\u2500-\u259f]/.test(live) || live.includes("\n")) {
      throw new Error("the live region reads: " + live);
    }
    const region = await page.evaluate("document.getElementById('spoken').getAttribute('aria-live')");
    if (region !== "polite") throw new Error("aria-live is " + region);
  },

  async "answering the sound question with y starts audio that is not silent"(context) {
    const page = await open(context, "");
    await screenHas(page, "Sound");
    await typeKeys(page, "y");
    await page.waitFor("quorvelinPage.audioPeak > 0.05", "audible output from the worklet", 10000);
  },
};

Object.assign(tests, require("./receiver_case.js")({ open, typeApplication, kPpeCoder, golden }));

async function main() {
  const site = path.resolve(process.argv[2] || "build-web/site");
  const only = process.argv.slice(3);
  if (!findChromium()) {
    console.log("web tests: skipped: chromium is not installed (tools/setup.sh test installs it)");
    return 0;
  }
  if (!fs.existsSync(path.join(site, "quorvelin.wasm"))) {
    console.error("web tests: no site in " + site + " (make web builds it)");
    return 1;
  }
  const context = { overrides: new Map(), pages: [], onPost: null, site };
  // The native drawer of the page's pictures, from the native build beside the site (make test-web).
  context.webshot = process.env.QUORVELIN_WEBSHOT ||
                    path.join(site, "..", "native", "tools", "webshot", "quorvelin_webshot");
  const server = await serve({ root: site, overrides: context.overrides,
                               onPost: (r, b) => (context.onPost ? context.onPost(r, b) : [404, ""]) });
  context.url = `http://127.0.0.1:${server.address().port}/`;
  context.browser = await Browser.launch(["--autoplay-policy=no-user-gesture-required"]);
  let failed = 0;
  try {
    for (const [name, test] of Object.entries(tests)) {
      if (only.length && !only.some((o) => name.includes(o))) continue;
      const start = Date.now();
      try {
        await test(context);
        console.log(`ok    ${name} (${Date.now() - start} ms)`);
      } catch (e) {
        failed++;
        console.log(`FAIL  ${name}\n      ${String(e.message).replace(/\n/g, "\n      ")}`);
      } finally {
        for (const page of context.pages.splice(0)) {
          await context.browser.send("Target.closeTarget", { targetId: page.targetId }).catch(() => {});
        }
        context.onPost = null;
      }
    }
  } finally {
    await context.browser.close();
    server.close();
  }
  console.log(failed ? `web tests: ${failed} failed` : "web tests: all passed");
  return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(e);
  process.exit(1);
});
