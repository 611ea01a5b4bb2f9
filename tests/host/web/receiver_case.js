// The page sending its application to the board's own receiver: the real quorvelin --receive on
// 127.0.0.1 (another origin than the page's, allowed by --allow-origin), the file landing in its
// save directory byte for byte, the page's line saying the board has it, and the receiver ending
// with 0 on SIGTERM. The receiver comes from the native build beside the site (make test-web
// builds it), or QUORVELIN_RECEIVER names it.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

// Starts the receiver; resolves with its process and port once it says where it listens.
function startReceiver(binary, saveDir, origin) {
  const args = ["--receive", "--save-dir", saveDir, "--listen", "127.0.0.1:0",
                "--allow-origin", origin];
  if (process.getuid && process.getuid() === 0) args.push("--allow-root");
  const child = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe"] });
  child.log = "";
  return new Promise((resolve, reject) => {
    child.stderr.on("data", (chunk) => {
      child.log += chunk.toString();
      const port = /http:\/\/127\.0\.0\.1:(\d+)\/applications/.exec(child.log);
      if (port) resolve({ child, port: Number(port[1]) });
    });
    child.on("exit", (code) => reject(new Error("the receiver ended with " + code + ":\n" + child.log)));
    child.on("error", reject);
  });
}

const exited = (child) =>
  new Promise((resolve) => child.exitCode !== null ? resolve(child.exitCode) : child.on("exit", resolve));

module.exports = ({ open, typeApplication, kPpeCoder, golden }) => ({
  async "the board's receiver saves the sent file in its save directory"(context) {
    const site = path.resolve(process.argv[2] || "build-web/site");
    const binary = process.env.QUORVELIN_RECEIVER || path.join(site, "..", "native", "quorvelin");
    if (!fs.existsSync(binary)) throw new Error("no receiver at " + binary + " (make test-web builds it)");
    const saveDir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvelin-web-receive-"));
    const origin = new URL(context.url).origin;
    const { child, port } = await startReceiver(binary, saveDir, origin);
    try {
      const page = await open(context, "?sound=no", new Map([
        ["/quorvelin.toml", `submit_url = "http://127.0.0.1:${port}/applications"\n`]]));
      await typeApplication(page, kPpeCoder);
      await page.waitFor("document.getElementById('line').textContent.includes('The board received')",
                         "the line to say the board received the file");
      const saved = path.join(saveDir, kPpeCoder.file);
      if (!fs.existsSync(saved)) {
        throw new Error("nothing in the save directory: " + fs.readdirSync(saveDir) + "\n" + child.log);
      }
      if (!fs.readFileSync(saved).equals(golden(kPpeCoder.file))) {
        throw new Error("the receiver saved other bytes than tests/app/golden/" + kPpeCoder.file);
      }
      if (!child.log.includes("POST /applications 201 saved " + kPpeCoder.file)) {
        throw new Error("the receiver's log has no line for the save:\n" + child.log);
      }
    } finally {
      child.kill("SIGTERM");
      const code = await exited(child);
      fs.rmSync(saveDir, { recursive: true, force: true });
      if (code !== 0) throw new Error("the receiver ended with " + code + " after SIGTERM");
    }
  },
});
