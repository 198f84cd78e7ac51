"use strict";
// The page around the editor. Each editing session is a fresh instance of the
// module: the game's files are put into its memory file system, the editor
// runs with its command line, and a save is done only once the game's folder
// holds what it wrote there (or its downloads were taken).
const $ = (id) => document.getElementById(id);
const canvas = $("screen");
// The canvas's drawing context is made at the first frame, not while the
// page loads.
let context = null;
let image = null;

// What the tests and the measurements read.
const pado = window.pado = {
  idle: false, idlecount: 0, running: false, exited: false, exitcode: null,
  console: "", firstframe: null, loaded: null, session: null, violations: [], tones: [],
};
// What a Content-Security-Policy refused, for the tests of a strict host.
document.addEventListener("securitypolicyviolation", (event) => {
  pado.violations.push(event.violatedDirective + " " + event.blockedURI);
});
window.addEventListener("load", () => { pado.loaded = performance.now(); });

// ---- The screen's place: the largest 4:3 rectangle in the area, centred,
// in whole pixels, as in the desktop window.
function place(areawidth, areaheight) {
  if (areawidth * 3 >= areaheight * 4) {
    const width = Math.floor(areaheight * 4 / 3);
    return {left: Math.floor((areawidth - width) / 2), top: 0, width, height: areaheight};
  }
  const height = Math.floor(areawidth * 3 / 4);
  return {left: 0, top: Math.floor((areaheight - height) / 2), width: areawidth, height};
}
function layout() {
  // The area's size in whole pixels, rounded down: bars above it may be of
  // fractional height, and the screen must end inside the window.
  const area = $("area").getBoundingClientRect();
  const spot = place(Math.floor(area.width), Math.floor(area.height));
  Object.assign(canvas.style, {left: spot.left + "px", top: spot.top + "px",
    width: spot.width + "px", height: spot.height + "px"});
}
// Laid out again whenever the area changes: a resize or rotation of the
// window, and a bar of the page (a notice, the downloads) that comes or goes.
// The observer's first call lays it out once the page is; asking for the
// area's size here would lay the page out while the script still runs.
new ResizeObserver(layout).observe($("area"));
window.addEventListener("resize", layout);

// Ends the current task: what follows runs in a new one, once the browser has
// had its turn (a paint, a press). A session's start takes a few of these, so
// that a phone's slow processor is never held long at once.
function nexttask() {
  if (window.scheduler && scheduler.yield) return scheduler.yield();
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// ---- The left button, as the mouse driver reports it: a press latches only
// while the editor waits idle for one. The editor's keys queue for it, each
// press and release in order, and are never lost.
const input = {down: false, latched: false, quitrequested: false, x: 0, y: 0, keys: []};
let idle = false;
let waker = null;
function wake() {
  if (waker) waker();
}
canvas.addEventListener("pointerdown", (event) => {
  if (event.button !== 0 || !pado.running) return;
  event.preventDefault();
  startaudio();
  // Window pixels to mouse units, as the desktop window maps them.
  const rect = canvas.getBoundingClientRect();
  const width = Math.round(rect.width), height = Math.round(rect.height);
  const dx = Math.floor(event.clientX - rect.left), dy = Math.floor(event.clientY - rect.top);
  if (dx < 0 || dy < 0 || dx >= width || dy >= height) return;
  input.x = Math.floor(dx * 640 / width);
  input.y = Math.floor(dy * 200 / height);
  input.down = true;
  pado.lastpress = [input.x, input.y];
  if (idle) input.latched = true;
  canvas.setPointerCapture(event.pointerId);
  wake();
});
window.addEventListener("pointerup", (event) => {
  if (event.button === 0) input.down = false;
  // A touch lets the page make sound only once the finger is lifted.
  startaudio();
});
window.addEventListener("pointercancel", () => { input.down = false; });
// The release may go elsewhere now; a button or key left down would repeat
// forever ("*" lets every key go).
window.addEventListener("blur", () => {
  input.down = false;
  input.keys.push({key: "*", ctrl: false, shift: false, up: true});
});
// The editor's keys by the browser's names, each as the one character the
// editor reads for it (webinput.cpp).
const editorkeys = {ArrowUp: "U", ArrowDown: "D", ArrowLeft: "L", ArrowRight: "R", Tab: "T",
  PageUp: "P", PageDown: "N", "+": "+", "=": "+", "-": "-", F1: "1",
  c: "c", v: "v", z: "z", s: "s", q: "q", o: "o"};
function keyname(event) {
  return editorkeys[event.key.length === 1 ? event.key.toLowerCase() : event.key];
}
function editorkey(event) {
  const key = keyname(event);
  // Letters are the editor's only with Ctrl, the rest never with Alt or the
  // system's key; and none while the page shows a message or a question.
  if (!key || event.altKey || event.metaKey || !pado.running || !$("message").hidden ||
      !$("question").hidden || !$("overwrite").hidden) return null;
  if (/[a-z]/.test(key) && !event.ctrlKey) return null;
  return key;
}
document.addEventListener("keydown", (event) => {
  if (event.key === "F11" || (event.key === "Enter" && event.altKey)) {
    event.preventDefault();
    togglefullscreen();
    return;
  }
  const key = editorkey(event);
  if (!key) return;
  event.preventDefault();
  if (event.repeat) return;
  input.keys.push({key, ctrl: event.ctrlKey, shift: event.shiftKey, up: false});
  wake();
});
document.addEventListener("keyup", (event) => {
  // A release counts whatever is held with it: Ctrl may go up first.
  const key = keyname(event);
  if (key) input.keys.push({key, ctrl: false, shift: false, up: true});
});
function wait(timeout_ms) {
  return new Promise((resolve) => {
    if (input.latched || input.keys.length || input.quitrequested) return resolve();
    let timer = null;
    idle = true;
    if (timeout_ms < 0) {
      pado.idle = true;
      pado.idlecount++;
    }
    waker = () => {
      idle = false;
      pado.idle = false;
      waker = null;
      clearTimeout(timer);
      resolve();
    };
    if (timeout_ms >= 0) timer = setTimeout(waker, timeout_ms);
  });
}

// ---- The speaker: a square wave once the browser allows sound (after the
// first press); before that the tones are silent and only their time passes.
let audio = null;
let tone = null;
function startaudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!audio && Context) audio = new Context();
  if (audio && audio.state === "suspended") audio.resume();
}
function sound(frequency_hz) {
  if (frequency_hz) pado.tones.push(frequency_hz);
  if (tone) {
    tone.stop();
    tone = null;
  }
  if (!frequency_hz || !audio || audio.state !== "running") return;
  const gain = audio.createGain();
  gain.gain.value = 0.08;
  gain.connect(audio.destination);
  tone = audio.createOscillator();
  tone.type = "square";
  tone.frequency.value = frequency_hz;
  tone.connect(gain);
  tone.start();
}

// ---- Full screen, by the button, F11 and Alt+Enter.
function togglefullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
$("fullscreen").addEventListener("click", togglefullscreen);
document.addEventListener("fullscreenchange", layout);

// ---- Panels.
const panels = ["welcome", "chooser", "picker", "message", "question", "overwrite", "failure",
  "ended", "untaken"];
function showpanel(name) {
  for (const panel of panels) $(panel).hidden = panel !== name;
}
function notice(text) {
  $("notice").textContent = text;
  $("notice").hidden = !text;
}
// The editor's message in the page's words: what the editor printed before
// it (the reason, such as "Version of GP.EXE unknown.") in the same box, and
// the folder as the user chose it rather than the memory file system's path.
function message(text) {
  const session = pado.session;
  const printed = pado.console.split("\n");
  const banner = printed.findIndex((line) => line.startsWith("PADO v"));
  const reason = printed.slice(0, banner < 0 ? printed.length : banner)
    .filter((line) => line.trim()).join("\n");
  text = text.replace(/The directory searched: .*/, "The folder searched: " +
    (session && session.where ? session.where : "the one you chose") + ".");
  if (reason && !text.includes(reason)) text = reason + "\n\n" + text;
  return new Promise((resolve) => {
    $("messagetext").textContent = text;
    showpanel("message");
    $("messageok").onclick = () => {
      showpanel(null);
      resolve();
    };
    $("messageok").focus();
  });
}

// The question of the window's close button, when a button of the bar ends
// a session whose table changed: 0 save, 1 do not save, 2 cancel.
function askbeforeclosing() {
  return new Promise((resolve) => {
    showpanel("question");
    const answer = (choice) => () => {
      showpanel(null);
      resolve(choice);
    };
    $("answersave").onclick = answer(0);
    $("answerdiscard").onclick = answer(1);
    $("answercancel").onclick = answer(2);
    $("answersave").focus();
  });
}
document.addEventListener("keydown", (event) => {
  if (event.key === "Escape" && !$("question").hidden) $("answercancel").click();
  if (event.key === "Escape" && !$("overwrite").hidden) $("answerkeep").click();
  if (event.key === "Escape" && !$("untaken").hidden) $("answerstay").click();
});
// Before a save overwrites what another program wrote into the game folder:
// true to save this table over it.
function askoverwrite() {
  return new Promise((resolve) => {
    showpanel("overwrite");
    const answer = (choice) => () => {
      showpanel(null);
      resolve(choice);
    };
    $("answeroverwrite").onclick = answer(true);
    $("answerkeep").onclick = answer(false);
    $("answerkeep").focus();
  });
}

// ---- A session: the game's files, the command line and where saved files go.
// The editor saves into its own copies of the files and then has them
// written where they came from (webfiles.cpp, as a save writes a disk); the
// page only moves the bytes. session.destination: 0 nowhere but the page (a
// sample game), 1 the game's folder (session.folder, a directory handle), 2
// downloads.

// One file of the game's folder into the editor's file system at path: 0
// when read, 1 when there is none, 2 when it cannot be read now (another
// program's writer holds it).
async function folderread(session, name, path) {
  try {
    const file = await (await session.folder.getFileHandle(name)).getFile();
    session.module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    return 0;
  } catch (error) {
    return error.name === "NotFoundError" ? 1 : 2;
  }
}
// One whole file into the folder: false leaves it as it was, since what a
// writable stream takes reaches the file only when the stream is closed.
async function folderwrite(session, name, bytes) {
  try {
    const writable = await (await session.folder.getFileHandle(name, {create: true}))
      .createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      writable.abort().catch(() => {});
      throw error;
    }
    return true;
  } catch (error) {
    console.error("pado: " + name + ": " + error);
    return false;
  }
}
async function folderremove(session, name) {
  try {
    await session.folder.removeEntry(name);
    return true;
  } catch (error) {
    if (error.name === "NotFoundError") return true;
    console.error("pado: " + name + ": " + error);
    return false;
  }
}

// Without folder access the files of a save are offered as downloads, and
// the save is done once each of them was taken: until then the table counts
// as unsaved, and leaving asks.
function cleardownloads() {
  const box = $("downloads");
  for (const link of box.querySelectorAll("a")) URL.revokeObjectURL(link.href);
  box.textContent = "";
  box.hidden = true;
}
function offer(session, files) {
  cleardownloads();
  const box = $("downloads");
  const names = files.map(([name]) => name).join(" and ");
  const text = document.createElement("span");
  text.textContent = "Ready: download " + names + ", and put them into the game folder in " +
    "place of the old ones: ";
  box.append(text);
  session.untaken = new Set(files.map(([name]) => name));
  for (const [name, bytes] of files) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes]));
    link.download = name;
    link.textContent = name;
    link.addEventListener("click", () => {
      if (!session.untaken.delete(name) || session.untaken.size) return;
      text.textContent = "Downloaded " + names + ": put them into the game folder in place " +
        "of the old ones. ";
      if (pado.running && pado.session === session) session.module._webofferedtaken();
    });
    box.append(link, " ");
  }
  box.hidden = false;
}

// ---- The module: compile.js fetches and compiles pado.wasm (compiled) from
// the page's start. A page that cannot have it, or pado.js, says why and what
// to do.
function showfailure(error) {
  pado.failure = error.message;
  pado.running = false;
  $("failurereason").textContent = error.message;
  $("failureremedy").textContent = error.remedy || "";
  showpanel("failure");
}
// The module with pado.js to run it; a page opened as a file is told so
// first, as that is why it has neither.
const ready = compiled.then((wasm) => {
  if (typeof createPado !== "function")
    throw startfailure("pado.js could not be loaded.", "Put pado.js beside index.html " +
      "(every file of build-web/) and reload the page.");
  return wasm;
});
ready.catch(showfailure);

// What a button of the bar does once the session that runs has ended: the
// editor ends it first, as the window's close button does (asking when the
// table changed), and the page forgets it when the user stays.
function thenstart(action) {
  const session = pado.session;
  if (!pado.running && session && session.untaken.size) return askuntaken(action);
  if (!pado.running) return action();
  pado.pending = action;
  input.quitrequested = true;
  wake();
}

// A session that ended with downloads not yet taken: its bar goes with it,
// so the user is asked first.
function askuntaken(action) {
  const shown = panels.find((panel) => !$(panel).hidden);
  showpanel("untaken");
  $("answerleave").onclick = () => {
    showpanel(shown);
    pado.session.untaken.clear();
    action();
  };
  $("answerstay").onclick = () => showpanel(shown);
  $("answerstay").focus();
}

async function start(session) {
  if (typeof createPado !== "function") return ready.catch(showfailure);
  // The instance's runtime is made while pado.wasm may still be arriving; the
  // editor starts once it is compiled. Each step is a task of its own.
  await nexttask();
  pado.session = session;
  pado.pending = null;
  pado.exited = false;
  pado.exitcode = null;
  pado.console = "";
  document.title = "PADO";
  notice("");
  // The downloads of the session before go with it.
  cleardownloads();
  showpanel(null);
  session.untaken = new Set();
  const module = {
    arguments: session.args,
    print: (line) => { pado.console += line + "\n"; },
    printErr: (line) => { console.error(line); },
    preRun: [() => {
      const FS = module.FS;
      FS.mkdir("/" + session.dir);
      FS.chdir("/" + session.dir);
      for (const [name, bytes] of session.files) FS.writeFile(name, bytes);
    }],
    onExit: (code) => ended(session, code),
    instantiateWasm(imports, receive) {
      compiled.then((wasm) => WebAssembly.instantiate(wasm, imports).then(async (instance) => {
        await nexttask();
        receive(instance, wasm);
      }, showfailure), showfailure);
      return {};
    },
    page: {
      input, wait, sound, message, askbeforeclosing, askoverwrite, notice,
      destination: session.destination,
      folderread: (name, path) => folderread(session, name, path),
      folderwrite: (name, bytes) => folderwrite(session, name, bytes),
      folderremove: (name) => folderremove(session, name),
      offer: (files) => offer(session, files),
      stays() { pado.pending = null; },
      present(pixels) {
        if (!context) {
          context = canvas.getContext("2d");
          image = context.createImageData(320, 200);
        }
        image.data.set(pixels);
        context.putImageData(image, 0, 0);
        if (pado.firstframe === null) pado.firstframe = performance.now();
      },
      title(text) { document.title = text; },
      display(opened) {
        canvas.hidden = !opened;
        layout();
      },
      cursor(visible) { canvas.style.cursor = visible ? "default" : "none"; },
      nexttask,
      opengame,
    },
  };
  session.module = module;
  Object.assign(input, {down: false, latched: false, quitrequested: false, keys: []});
  pado.running = true;
  await createPado(module);
}

// The editor ended: its banner and message, and a way back in with the files
// as they are now.
function ended(session, code) {
  pado.running = false;
  pado.idle = false;
  const FS = session.module.FS;
  const files = new Map();
  for (const name of FS.readdir("/" + session.dir)) {
    const path = "/" + session.dir + "/" + name;
    if (FS.isFile(FS.stat(path).mode)) files.set(name, FS.readFile(path));
  }
  session.after = files;
  canvas.hidden = true;
  const pending = pado.pending;
  pado.pending = null;
  if (pending) {
    pado.exitcode = code;
    pado.exited = true;
    return pending();
  }
  $("console").textContent = pado.console;
  showpanel("ended");
  pado.exitcode = code;
  pado.exited = true;
}
$("openagain").addEventListener("click", () => thenstart(() => {
  const session = pado.session;
  if (session.reopen) return session.reopen();
  start({...session, files: session.after, args: [session.namefile]});
}));
// An ended instance throws its exit status out of the wait it ended in.
window.addEventListener("unhandledrejection", (event) => {
  if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
});
window.addEventListener("beforeunload", (event) => {
  const session = pado.session;
  if (session && ((pado.running && session.module._webunsaved && session.module._webunsaved()) ||
      session.untaken.size)) {
    event.preventDefault();
    event.returnValue = "";
  }
});

// ---- The three ways in.
// A sample game is kept nowhere but in the page.
function trysample(build) {
  return start({dir: "sample", files: new Map(), args: ["--sample", build],
    namefile: "names.nam", destination: 0});
}
$("trysample").addEventListener("click", () => {
  const build = $("samplebuild").value;
  thenstart(() => trysample(build));
});

// The game's folder: gp.exe, pado.dta, gp.bak and a save's journal in any case
// of letters and
// the name file chosen from the folder's files.
const gamefiles = ["gp.exe", "pado.dta", "gp.bak", "pado.jnl"];
async function folderfiles(handle) {
  const names = [];
  for await (const [name, entry] of handle.entries())
    if (entry.kind === "file") names.push(name);
  return names.sort();
}
function choosenamefile(folder, names) {
  return new Promise((resolve) => {
    const namefiles = names.filter((name) => name.toLowerCase().endsWith(".nam"));
    const others = names.filter((name) => !gamefiles.includes(name.toLowerCase()));
    const list = $("chooserlist");
    list.textContent = "";
    // A folder without a name file is most likely not the game's; should the
    // names be in a file of another name, that one can still be chosen.
    $("choosertext").textContent = namefiles.length
      ? "Which file in " + folder + " holds the names of the teams and drivers?"
      : "No name file in " + folder + ": choose the game's folder, the one that holds " +
        "gp.exe and the game's name file." + (others.length ? " If one of these files " +
        "holds the names of the teams and drivers, choose it and Start." : "");
    const start = $("chooserstart");
    for (const name of others) {
      const label = document.createElement("label");
      const radio = document.createElement("input");
      radio.type = "radio";
      radio.name = "namefile";
      radio.value = name;
      radio.checked = namefiles.length === 1 && namefiles[0] === name;
      radio.addEventListener("change", () => { start.disabled = false; });
      label.append(radio, " " + name);
      list.append(label, document.createElement("br"));
    }
    // Start waits for a choice rather than do nothing without one.
    start.disabled = !list.querySelector("input:checked");
    $("chooseragain").hidden = !window.showDirectoryPicker;
    showpanel("chooser");
    start.onclick = () => {
      const chosen = list.querySelector("input:checked");
      if (chosen) resolve(chosen.value);
    };
    $("chooseragain").onclick = () => {
      showpanel("welcome");
      resolve(null);
      chooseandopenfolder();
    };
    $("choosercancel").onclick = () => {
      showpanel("welcome");
      resolve(null);
    };
  });
}
async function openfolder(handle, namefile) {
  const names = await folderfiles(handle);
  const folder = handle.name || "game";
  if (!namefile) namefile = await choosenamefile(folder, names);
  if (!namefile) return;
  const files = new Map();
  for (const name of names) {
    if (!gamefiles.includes(name.toLowerCase()) && name !== namefile) continue;
    const file = await (await handle.getFileHandle(name)).getFile();
    files.set(name, new Uint8Array(await file.arrayBuffer()));
  }
  await start({dir: folder.replace(/[/\\]/g, "_"), files, args: [namefile], namefile,
    where: "\"" + folder + "\", the folder you chose",
    destination: 1, folder: handle, reopen: () => openfolder(handle, namefile)});
}
pado.openfolder = openfolder;
// Folders open only where the browser gives a page a folder's handle (Chrome,
// Edge and the other Chromium browsers); elsewhere the button says so before
// it is tried.
if (!window.showDirectoryPicker) {
  $("openfolder").disabled = true;
  $("openfolderwhy").hidden = false;
}
async function chooseandopenfolder() {
  // The folder is chosen first (the browser lets the picker open only
  // straight from the click or key), then the session that runs ends.
  let handle;
  try {
    handle = await window.showDirectoryPicker({mode: "readwrite"});
  } catch (error) {
    if (error.name !== "AbortError") notice("The folder cannot be opened: " + error.message);
    return;
  }
  thenstart(() => openfolder(handle).catch((error) =>
    notice("The folder cannot be opened: " + error.message)));
}
$("openfolder").addEventListener("click", chooseandopenfolder);

// Single files: the saved ones come back as downloads.
$("openfiles").addEventListener("click", () => thenstart(() => showpanel("picker")));
// Ctrl+O in the editor: the bar's way in, a folder where the browser opens one.
function opengame() {
  if (window.showDirectoryPicker) chooseandopenfolder();
  else thenstart(() => showpanel("picker"));
}
$("pickcancel").addEventListener("click", () => showpanel("welcome"));
$("pickstart").addEventListener("click", async () => {
  const game = $("pickgame").files[0], names = $("pickname").files[0];
  const settings = $("picksettings").files[0];
  if (!game || !names) {
    notice("Choose gp.exe and the name file.");
    return;
  }
  const bytes = async (file) => new Uint8Array(await file.arrayBuffer());
  // The name file keeps its name unless it would take the place of a game file.
  const namefile = gamefiles.includes(names.name.toLowerCase()) ? "names.nam" : names.name;
  const files = new Map([["gp.exe", await bytes(game)], [namefile, await bytes(names)]]);
  if (settings) files.set("pado.dta", await bytes(settings));
  await start({dir: "game", files, args: [namefile], namefile, destination: 2,
    where: "the files you chose"});
});

const sample = new URLSearchParams(location.search).get("sample");
if (sample === "first" || sample === "second") {
  $("samplebuild").value = sample;
  trysample(sample);
}

// Kept for use offline after the first visit; a new build replaces it. The
// worker fetches the page's files again for its cache, so it is registered
// once the page has loaded, out of the first screen's way.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  window.addEventListener("load", () => setTimeout(() =>
    navigator.serviceWorker.register("sw.js").catch(() => {}), 1000));
}
