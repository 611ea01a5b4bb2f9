// Serves the static site on 127.0.0.1 for trying the page out (make web-serve) and for the
// browser tests, which also use its test hooks: files served from memory instead of the site
// (a quorvelin.toml) and a handler for POST requests (a board that receives application files).
//   node host/web/serve.js [site directory] [port]
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const kTypes = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".toml": "text/plain; charset=utf-8", ".png": "image/png",
};

// Resolves with the listening server. `overrides`: URL path -> body (null: 404) for GETs;
// `onPost(request, bodyBuffer)` -> [status, text]. With `compress`, files go gzipped to clients
// that accept it, as a production server or CDN sends them.
function serve({ root, port = 0, overrides = new Map(), onPost = null, compress = false }) {
  const rootDir = path.resolve(root);
  const gzipped = new Map();  // file -> { mtimeMs, body }: compressed once, as a CDN keeps it
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "POST") {
      const chunks = [];
      request.on("data", (c) => chunks.push(c));
      request.on("end", () => {
        const [status, text] = onPost ? onPost(request, Buffer.concat(chunks)) : [405, "no"];
        response.writeHead(status, { "Content-Type": "text/plain" });
        response.end(text);
      });
      return;
    }
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405).end();
      return;
    }
    if (overrides.has(url.pathname)) {
      const body = overrides.get(url.pathname);
      if (body === null) response.writeHead(404).end();
      else response.writeHead(200, { "Content-Type": kTypes[path.extname(url.pathname)] || "text/plain" }).end(body);
      return;
    }
    const relative = decodeURIComponent(url.pathname === "/" ? "/index.html" : url.pathname);
    const file = path.join(rootDir, relative);
    if (!file.startsWith(rootDir + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = {
        "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
      };
      if (compress && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
        headers["Content-Encoding"] = "gzip";
        const mtimeMs = fs.statSync(file).mtimeMs;
        if (gzipped.get(file)?.mtimeMs !== mtimeMs) {
          gzipped.set(file, { mtimeMs, body: zlib.gzipSync(data, { level: 9 }) });
        }
        data = gzipped.get(file).body;
      }
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || "build-web/site";
  const port = Number(process.argv[3] || process.env.PORT || 8080);
  serve({ root, port }).then((server) => {
    console.log(`Quorvelin on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  }, (error) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
