// Minifies the site's scripts with Debian's terser (node-terser): the program's script, and the
// inline scripts of an HTML page (the page itself is copied as it is otherwise). Names are
// shortened only inside functions; property names, which the page and the program share
// (Module['page'], quorvelinPage ...), stay as written.
//   node host/web/minify.js INPUT OUTPUT      (.js or .html)
"use strict";
const fs = require("fs");

let terser;
try {
  terser = require("terser");
} catch (e) {
  console.error("minify.js: needs Debian's node-terser (tools/setup.sh web installs it), and " +
                "NODE_PATH=/usr/share/nodejs");
  process.exit(1);
}

const options = { ecma: 2020, compress: { passes: 2 }, mangle: true };

async function minifyScript(code, what) {
  const result = await terser.minify(code, options);
  if (result.error) throw new Error(`${what}: ${result.error.message}`);
  return result.code;
}

async function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) {
    console.error("usage: node host/web/minify.js INPUT OUTPUT");
    process.exit(2);
  }
  const text = fs.readFileSync(input, "utf8");
  let result;
  if (input.endsWith(".html")) {
    // Each <script> with a body and no src; its end tag is the first "</script>" after it.
    const parts = [];
    let at = 0;
    for (const match of text.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
      parts.push(text.slice(at, match.index), "<script>",
                 await minifyScript(match[1], `${input}: a script`), "</script>");
      at = match.index + match[0].length;
    }
    parts.push(text.slice(at));
    result = parts.join("");
  } else {
    result = await minifyScript(text, input);
  }
  fs.writeFileSync(output, result);
}

main().catch((e) => {
  console.error("minify.js: " + e.message);
  process.exit(1);
});
