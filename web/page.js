// The page around the game (web/shell.html): the page's storage as the game's folder, the
// canvas scaled to the window, the keys kept from the browser, the "Press any key" start
// that lets sound begin, full screen on a key press, the page after Exit, the service worker
// that keeps the game for play without a network, and, when a score server served the page,
// the line under the game that says the games go there.
(function() {
  var canvas = document.getElementById('canvas');
  var screen = document.getElementById('screen');
  var startNote = document.getElementById('start');
  var endPage = document.getElementById('ended');
  var worldNote = document.getElementById('world');
  var sendBox = document.getElementById('send-scores');
  // The room the line under the game takes when it shows (px, as web/shell.html sets it).
  var worldNoteRoom = 32;
  var started = false;
  var fullScreenWanted = false;
  var swallowedKey = null;

  // The game's folder is the page's storage, read in before the game starts. A browser
  // that refuses storage (a private window in some browsers) still plays; its saves fail
  // and the game says so, as it does on a bad disk.
  addOnPreRun(function() {
    FS.mkdir('/vorrakai');
    FS.mount(IDBFS, {}, '/vorrakai');
    FS.chdir('/vorrakai');
    addRunDependency('vorrakai-storage');
    try {
      FS.syncfs(true, function(error) {
        if (error) storageRefused(error);
        removeRunDependency('vorrakai-storage');
      });
    } catch (error) {
      storageRefused(error);
      removeRunDependency('vorrakai-storage');
    }
  });
  function storageRefused(error) {
    VorrakaiStorage.refused = true;
    console.error('Vorrakai: this browser gives the page no storage; nothing will be kept (' + error + ')');
  }

  // As on the desktop: scaled by one factor both ways, as large as fits, centred; sharp at
  // whole multiples, smoothed otherwise. The line under the game, when it shows, has its
  // room below the canvas, so that the page never scrolls.
  function fitCanvas() {
    var room = worldNote.hidden ? 0 : worldNoteRoom;
    var height = window.innerHeight - room;
    var scale = Math.min(window.innerWidth / 800, height / 600);
    if (!(scale > 0)) scale = 1;
    var screenHeight = Math.floor(600 * scale);
    screen.style.width = Math.floor(800 * scale) + 'px';
    screen.style.height = screenHeight + 'px';
    screen.style.top = room ? Math.floor(height / 2) + 'px' : '';
    screen.style.fontSize = (18 * scale).toFixed(1) + 'px';
    worldNote.style.top = Math.floor(height / 2) - Math.floor(screenHeight / 2) + screenHeight + 'px';
    canvas.classList.toggle('sharp', scale === Math.floor(scale));
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  function resumeSound() {
    var sdl = Module['SDL2'];
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  function goFullScreen() {
    fullScreenWanted = false;
    var page = document.documentElement;
    if (page.requestFullscreen && !document.fullscreenElement) page.requestFullscreen().catch(function() {});
  }
  function begin() {
    started = true;
    startNote.style.display = 'none';
    resumeSound();
    if (fullScreenWanted) goFullScreen();
  }

  // Keys that would scroll the page or move the browser's focus are the game's. Space is
  // left to the browser (the page cannot scroll anyway) so that it still types in a name.
  var browserKeys = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home',
                     'End', 'Tab', 'Backspace', 'F2', 'Enter'];
  window.addEventListener('keydown', function(event) {
    if (endPage.style.display === 'flex') return;
    if (!started) {
      // The first key starts the page: sound may begin now. It is not a key of the game's.
      swallowedKey = event.code;
      event.preventDefault();
      event.stopImmediatePropagation();
      begin();
      return;
    }
    if (browserKeys.indexOf(event.key) >= 0) event.preventDefault();
    if (fullScreenWanted) goFullScreen();
  }, true);
  window.addEventListener('keyup', function(event) {
    if (event.code === swallowedKey) {
      swallowedKey = null;
      event.stopImmediatePropagation();
    }
  }, true);
  window.addEventListener('mousedown', function() {
    if (!started) begin();
    canvas.focus();
  }, true);
  window.addEventListener('load', function() {
    window.focus();
    canvas.focus();
  });

  Module['fullScreenOnNextKey'] = function() { fullScreenWanted = true; };

  Module['showEndOfPlay'] = function() {
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function() {});
    screen.style.display = 'none';
    worldNote.hidden = true;
    endPage.style.display = 'flex';
    document.getElementById('again').focus();
  };
  document.getElementById('again').addEventListener('click', function() { location.reload(); });

  // This build's version, as the build wrote it into the page (and into its service worker).
  var buildMeta = document.querySelector('meta[name="vorrakai-build"]');
  Module['build'] = buildMeta ? buildMeta.content : '';
  document.getElementById('build-shown').textContent = 'Version ' + Module['build'];

  // Play without a network: the service worker (sw.js) keeps every file of this version. A
  // new version it finds waits until the next start; a page the player has not begun to use
  // hands over to it at once and loads itself anew, so that the new version is the one
  // played. Browsers allow workers only on a secure origin (https, or this machine).
  function takeOver(worker) {
    if (started) return;
    worker.addEventListener('statechange', function() {
      if (worker.state === 'activated' && !started) location.reload();
    });
    worker.postMessage('take-over');
  }
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(function(registration) {
      // Only a worker that comes after one already in charge is a new version.
      var replacing = !!navigator.serviceWorker.controller;
      if (registration.waiting && replacing) takeOver(registration.waiting);
      registration.addEventListener('updatefound', function() {
        var worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', function() {
          if (worker.state === 'installed' && replacing) takeOver(worker);
        });
      });
    }).catch(function(error) {
      console.error('Vorrakai: the page cannot be kept for play without a network (' + error + ')');
    });
  }

  // The world's table. The score server (vorrakai-scores --web) serves the page at its own
  // address, beside its API: the page asks its own site whether one is there, and only when
  // it answers as one does are the games sent there (platform/web_page.js tells the game).
  // Any other server of the page (web/serve.mjs) has no such answer: nothing is sent, and
  // nothing about it shows. The player's choice to stop sending is kept for the next visit.
  var sendChoiceKey = 'vorrakai-send-games';
  function storedSendChoice() {
    try {
      return localStorage.getItem(sendChoiceKey) !== 'off';
    } catch (error) {
      return true;  // no storage: the default, on
    }
  }
  sendBox.checked = storedSendChoice();
  Module['sendsScores'] = sendBox.checked;
  sendBox.addEventListener('change', function() {
    Module['sendsScores'] = sendBox.checked;
    try {
      localStorage.setItem(sendChoiceKey, sendBox.checked ? 'on' : 'off');
    } catch (error) {
      // Kept for this visit only.
    }
    // The keys are the game's again (Space would otherwise toggle the box).
    canvas.focus();
  });
  // How the score server answers /healthz: well, or (503) with its database not answering
  // for now, which is still the score server: the game keeps what it could not send and
  // tries again later.
  function isScoresServerAnswer(status, body) {
    if (!body || typeof body !== 'object') return false;
    if (status === 200) return body.status === 'ok' && typeof body.verifierVersion === 'string';
    return status === 503 && typeof body.error === 'string';
  }
  if (window.fetch && /^https?:$/.test(location.protocol)) {
    fetch('/healthz', {cache: 'no-store', credentials: 'omit', redirect: 'error'}).then(function(answer) {
      if (!/^application\/json\b/.test(answer.headers.get('Content-Type') || '')) return null;
      return answer.json().then(function(body) { return {status: answer.status, body: body}; });
    }).then(function(answer) {
      if (!answer || !isScoresServerAnswer(answer.status, answer.body)) return;
      Module['scoresServer'] = location.origin;
      document.getElementById('world-site').textContent = location.host;
      worldNote.hidden = false;
      fitCanvas();
    }).catch(function() {
      // No score server here.
    });
  }
})();
