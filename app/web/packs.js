// The game's data beyond dolphin.data (which comes with the page: scenes,
// cooked texts, the font, the art's descriptions) comes in packs made by
// emscripten's file packager (cmake/web_page.cmake): the art's pixels at 1x
// and at 2x, and the sounds. The art at the scale the canvas draws at is
// fetched at once and is in before the game starts; the rest is fetched one
// pack at a time once the first frame is shown, so the first frame waits for
// none of it. Until a pack is in, the game asks Module.stillArriving() about
// a file it does not find, and tries again later (eng::Platform::stillArriving).
(function () {
  if (typeof window === "undefined") return;  // a worker's copy of the page's code fetches nothing
  // The rule the renderer uses: 2x art above 1.25 output pixels per logical pixel.
  function canvasScale() {
    var ratio = window.devicePixelRatio || 1;
    var box = Math.min(window.innerWidth * ratio / 960, window.innerHeight * ratio / 640);
    return box > 1.25 ? 2 : 1;
  }
  var first = canvasScale() === 2 ? "art2x" : "art1x";
  var packs = [
    { name: first, files: new RegExp("^/game/art/[^/]+@" + first.slice(3) + "\\.atlas$") },
    { name: "sounds", files: /^\/game\/sounds\/[^/]+\.wav$/ },
    { name: first === "art1x" ? "art2x" : "art1x", files: null },
  ];
  packs[2].files = new RegExp("^/game/art/[^/]+@" + packs[2].name.slice(3) + "\\.atlas$");
  // state: "waiting", "fetching", "in", or "lost" (it could not be fetched: its files are missing for good).
  packs.forEach(function (p) { p.state = "waiting"; });

  var tries = 3;
  function get(url, as) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error("HTTP " + r.status);
      return as === "json" ? r.json() : r.arrayBuffer();
    });
  }
  // The pack's description and its data, checked against each other before
  // anything of it is written: a file outside its own folder or beyond the
  // data is refused, and the whole pack with it.
  function fetchPack(p, attempt) {
    p.state = "fetching";
    var base = "dolphin-" + p.name;
    return Promise.all([get(base + ".json", "json"), get(base + ".data")]).then(function (got) {
      var meta = got[0], data = got[1];
      if (!meta || !Array.isArray(meta.files) || meta.remote_package_size !== data.byteLength)
        throw new Error(data.byteLength + " bytes, not what its description says");
      meta.files.forEach(function (f) {
        if (typeof f.filename !== "string" || !p.files.test(f.filename) || !(f.start >= 0 && f.start <= f.end && f.end <= data.byteLength))
          throw new Error("refused entry " + JSON.stringify(f));
      });
      return { meta: meta, data: data };
    }).catch(function (e) {
      if (attempt + 1 >= tries) throw e;
      console.warn("Packs: " + base + " could not be fetched (" + e.message + "), trying again");
      return new Promise(function (r) { setTimeout(r, 1000 * (attempt + 1)); }).then(function () { return fetchPack(p, attempt + 1); });
    });
  }
  // All of a pack's files appear in one go, between two frames.
  function unpack(p, got) {
    got.meta.files.forEach(function (f) {
      var slash = f.filename.lastIndexOf("/");
      FS.mkdirTree(f.filename.slice(0, slash));
      try { FS.unlink(f.filename); } catch (e) { /* none yet */ }
      FS.createDataFile(f.filename.slice(0, slash), f.filename.slice(slash + 1), new Uint8Array(got.data, f.start, f.end - f.start), true, true, true);
    });
    p.state = "in";
    console.log("Packs: " + p.name + " in (" + got.meta.files.length + " files, " + got.data.byteLength + " bytes)");
  }
  function lost(p, e) {
    p.state = "lost";
    console.warn("Packs: dolphin-" + p.name + " could not be fetched (" + e.message + "); the game goes on without it");
  }

  // Started while the page's code still loads; written once the file system is up.
  var firstFetch = fetchPack(packs[0], 0);
  Module.packsFirst = function () {
    return firstFetch.then(function (got) { unpack(packs[0], got); }, function (e) { lost(packs[0], e); });
  };
  // After the first frame: the rest one at a time, a pack the game has asked for first.
  var laterStarted = false;
  Module.packsLater = function () {
    if (laterStarted) return;
    laterStarted = true;
    (function next() {
      var waiting = packs.filter(function (p) { return p.state === "waiting"; });
      if (!waiting.length) return;
      var p = waiting.filter(function (q) { return q.wanted; })[0] || waiting[0];
      fetchPack(p, 0).then(function (got) { unpack(p, got); }, function (e) { lost(p, e); }).then(next);
    })();
  };
  Module.stillArriving = function (file) {
    for (var i = 0; i < packs.length; i++) {
      var p = packs[i];
      if ((p.state === "waiting" || p.state === "fetching") && p.files.test(file)) {
        p.wanted = true;
        return true;
      }
    }
    return false;
  };
  Module.packsState = function () {
    var s = {};
    packs.forEach(function (p) { s[p.name] = p.state; });
    return s;
  };
})();
