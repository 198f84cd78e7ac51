// Minifies the web page's scripts in place, with Debian's terser (node-terser):
//
//   node tools/web-minify.js FILE...
//
// Emscripten's pado.js keeps its long names unless Closure Compiler runs,
// which Debian does not package; terser shortens the local names and drops
// what is never used, so the page downloads and parses less before its first
// frame. Top-level names stay as they are: page.js uses those of compile.js,
// and the tests read window.pado.
"use strict";
const fs = require("fs");
const {minify} = require("terser");

(async () => {
  for (const file of process.argv.slice(2)) {
    const source = fs.readFileSync(file, "utf8");
    const result = await minify(source, {ecma: 2020, compress: {passes: 2}, mangle: true});
    fs.writeFileSync(file, result.code + "\n");
  }
})().catch((error) => {
  console.error("web-minify: " + error.message);
  process.exit(1);
});
