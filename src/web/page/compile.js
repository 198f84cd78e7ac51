"use strict";
// pado.wasm, fetched and compiled once for every session, from the page's
// start. This small script comes first (index.html preloads pado.wasm beside
// it), so the compilation takes the module's bytes as they arrive, while
// pado.js and page.js are still on their way; page.js starts each session as
// a fresh instance of the module. What keeps the page from having it is told
// with what to do.
function startfailure(reason, remedy) {
  const failure = new Error(reason);
  failure.remedy = remedy;
  return failure;
}
const compiled = (async () => {
  const served = "Serve the page's files from a web server, for example with " +
    "sh tools/web-demo.sh, and open the address it prints.";
  if (location.protocol === "file:")
    throw startfailure("The page was opened as a file (" + location.href + "); a browser " +
      "does not let such a page load pado.wasm.", served);
  let response;
  try {
    response = await fetch("pado.wasm", {credentials: "same-origin"});
  } catch (error) {
    throw startfailure("pado.wasm could not be fetched (" + error.message + ").",
      "Check the connection to the server and reload the page.");
  }
  if (!response.ok)
    throw startfailure("pado.wasm could not be loaded: the server answered " +
      response.status + " " + response.statusText + ".", "Put pado.wasm beside index.html " +
      "(every file of build-web/) and reload the page.");
  try {
    const wasm = (response.headers.get("Content-Type") || "").startsWith("application/wasm")
      ? await WebAssembly.compileStreaming(response)
      : await WebAssembly.compile(await response.arrayBuffer());
    performance.mark("pado-compiled");
    return wasm;
  } catch (error) {
    if (/Content.Security.Policy|unsafe-eval/i.test(error.message))
      throw startfailure("The page's Content-Security-Policy does not allow WebAssembly (" +
        error.message + ").", "Add 'wasm-unsafe-eval' to the policy's script-src, as in " +
        "script-src 'self' 'wasm-unsafe-eval'.");
    throw startfailure("pado.wasm could not be compiled (" + error.message + ").",
      "Build the page again (sh tools/web-build.sh) and put all of build-web/ in place.");
  }
})();
// page.js shows the failure; until it runs, nothing is to be reported here.
compiled.catch(() => {});
