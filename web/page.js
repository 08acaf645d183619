// The page around the game (web/shell.html): the page's storage as the game's folder, the
// canvas scaled to the window, the keys kept from the browser, the "Press any key" start
// that lets sound begin, full screen on a key press, the page after Exit, the service worker
// that keeps the game for play without a network, and, when a score server served the page,
// the line under the game that says the games go there.
(function() {
  var canvas = document.getElementById('canvas');
  var screen = document.getElementById('screen');
  var startNote = document.getElementById('start');
  // A phone or a tablet is started by a touch.
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
    startNote.firstChild.textContent = 'Touch the screen to start';
  }
  var endPage = document.getElementById('ended');
  var worldNote = document.getElementById('world');
  var sendBox = document.getElementById('send-scores');
  // The room the line under the game takes when it shows (px, as web/shell.html sets it).
  var worldNoteRoom = 32;
  var started = false;
  var fullScreenWanted = false;
  var fullScreenAsked = false;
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
  // A phone held upright with the touch controls shown: the field at the top, and below it
  // the room the controls take (px).
  var controlsRoom = 250;
  function fitCanvas() {
    // The page's own size, not window.innerWidth: a phone's browser that has zoomed the
    // page out (to show a canvas wider than the screen, say) reports a wider window there,
    // and the field would be fitted to that and stay too wide once the zoom comes back.
    var pageWidth = document.documentElement.clientWidth || window.innerWidth;
    var pageHeight = document.documentElement.clientHeight || window.innerHeight;
    var room = worldNote.hidden ? 0 : worldNoteRoom;
    upright = touchShown && pageHeight > pageWidth;
    document.body.classList.toggle('upright', upright);
    var height = pageHeight - room - (upright ? controlsRoom : 0);
    var scale = Math.min(pageWidth / 800, height / 600);
    if (!(scale > 0)) scale = 1;
    var screenHeight = Math.floor(600 * scale);
    var middle = upright ? Math.floor(screenHeight / 2) : Math.floor(height / 2);
    screen.style.width = Math.floor(800 * scale) + 'px';
    screen.style.height = screenHeight + 'px';
    screen.style.top = room || upright ? middle + 'px' : '';
    screen.style.fontSize = (18 * scale).toFixed(1) + 'px';
    worldNote.style.top = middle - Math.floor(screenHeight / 2) + screenHeight + 'px';
    document.getElementById('touch').style.setProperty('--field-bottom', screen.getBoundingClientRect().bottom + room + 'px');
    canvas.classList.toggle('sharp', scale === Math.floor(scale));
  }
  window.addEventListener('resize', fitCanvas);
  // Full screen, and a phone turned, change the page's size; some browsers tell it only by
  // these, or tell resize before the new size is in place: fitted again then, and once
  // more a frame later. The touch controls read the field's place as it is shown, so they
  // follow the field.
  function refit() {
    fitCanvas();
    requestAnimationFrame(fitCanvas);
  }
  document.addEventListener('fullscreenchange', refit);
  window.addEventListener('orientationchange', refit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', refit);
  fitCanvas();

  function resumeSound() {
    var sdl = Module['SDL2'];
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  function goFullScreen() {
    fullScreenWanted = false;
    fullScreenAsked = true;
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
    if (endPage.style.display === 'flex' || event.target === nameField) return;
    showTouch(false);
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

  // --- Touch ---
  // The page's controls over or beside the field, for a phone or a tablet: the page turns
  // touches into a pad's buttons and stick, and taps on the field, and hands them to the
  // game (platform/browser.cpp), which reads them as it reads a pad, through the same
  // keys a replay records. The game says which controls its screen needs
  // (Module.showTouchControls); several fingers at once each keep their own control.
  var touchLayer = document.getElementById('touch');
  var stick = document.getElementById('stick');
  var knob = document.getElementById('knob');
  var nameField = document.getElementById('name-field');
  var controlSets = Array.prototype.slice.call(touchLayer.querySelectorAll('[data-for]'));
  var touchShown = false;
  var touchControls = 'none';
  var fingers = {};  // by touch identifier: {kind: 'button' | 'stick' | 'field' | 'keyboard', ...}
  // Where a tap may wander and still be one (CSS px).
  var tapSlack = 24;
  var upright = false;

  function callGame(name, types, values) {
    if (!Module['calledRun']) return;
    Module['ccall'](name, null, types, values);
  }
  function sendPad() {
    var buttons = 0, x = 0, y = 0;
    for (var id in fingers) {
      var finger = fingers[id];
      if (finger.kind === 'button') buttons |= 1 << finger.bit;
      if (finger.kind === 'stick') {
        x = finger.x;
        y = finger.y;
      }
    }
    knob.style.transform = 'translate(' + x * 40 + 'px, ' + y * 40 + 'px)';
    callGame('vorrakai_touch_pad', ['number', 'number', 'number'], [buttons >>> 0, x, y]);
  }
  function letGoOfAll() {
    for (var id in fingers) if (fingers[id].element) fingers[id].element.classList.remove('down');
    fingers = {};
    sendPad();
  }
  function showTouch(shown) {
    if (shown === touchShown) return;
    touchShown = shown;
    touchLayer.hidden = !shown;
    // The game's prompts then name the page's controls rather than a pad's buttons.
    callGame('vorrakai_touch_shown', ['number'], [shown ? 1 : 0]);
    if (!shown) {
      letGoOfAll();
      nameField.blur();
    }
    fitCanvas();
    if (shown) watchPads();
  }
  function showControls() {
    for (var i = 0; i < controlSets.length; ++i) {
      controlSets[i].hidden = controlSets[i].dataset.for.split(' ').indexOf(touchControls) < 0;
    }
  }
  Module['showTouchControls'] = function(controls) {
    if (controls === touchControls) return;
    touchControls = controls;
    // (A touch that came while the game was still loading was told to nobody.)
    callGame('vorrakai_touch_shown', ['number'], [touchShown ? 1 : 0]);
    // A finger on a control of the screen before lets go of it.
    letGoOfAll();
    if (controls !== 'name') {
      nameField.blur();
      nameField.value = '';
    }
    showControls();
  };
  showControls();

  function stickLean(finger, touch) {
    var box = stick.getBoundingClientRect();
    var radius = box.width / 2;
    var x = (touch.clientX - box.left - radius) / radius, y = (touch.clientY - box.top - radius) / radius;
    var length = Math.sqrt(x * x + y * y);
    if (length > 1) {
      x /= length;
      y /= length;
    }
    finger.x = x;
    finger.y = y;
  }
  // A tap on the field: on a menu, the game finds the item under it; on a prompt it is OK.
  function tapField(touch) {
    var box = canvas.getBoundingClientRect();
    var x = Math.floor((touch.clientX - box.left) / box.width * 800);
    var y = Math.floor((touch.clientY - box.top) / box.height * 600);
    if (x < 0 || y < 0 || x >= 800 || y >= 600) return;
    if (touchControls === 'menu') callGame('vorrakai_touch_tap', ['number', 'number'], [x, y]);
    if (touchControls === 'prompt') {
      fingers.tap = {kind: 'button', bit: 0};
      sendPad();
      delete fingers.tap;
      sendPad();
    }
  }

  window.addEventListener('touchstart', function(event) {
    if (event.target === nameField) return;
    event.preventDefault();
    var first = !touchShown;
    showTouch(true);
    if (!started) {
      // The first touch starts the page, as the first key does, and is not the game's.
      begin();
      return;
    }
    if (first) return;
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i];
      var under = document.elementFromPoint(touch.clientX, touch.clientY);
      var button = under && under.closest('[data-pad]');
      var finger;
      if (button) {
        finger = {kind: 'button', bit: Number(button.dataset.pad), element: button};
        button.classList.add('down');
      } else if (under && under.closest('#type-name')) {
        finger = {kind: 'keyboard'};
      } else if (under && under.closest('#stick')) {
        finger = {kind: 'stick', x: 0, y: 0, element: stick};
        stickLean(finger, touch);
      } else {
        finger = {kind: 'field', x: touch.clientX, y: touch.clientY};
      }
      fingers[touch.identifier] = finger;
    }
    sendPad();
  }, {capture: true, passive: false});
  // A finger moving is only read, never stopped: the page's touch-action and the touch's
  // start already keep the browser from scrolling or zooming. With a phone held upright,
  // Chromium gave a listener that could stop them none of the stick finger's moves; one
  // that only reads gets every move.
  window.addEventListener('touchmove', function(event) {
    if (event.target === nameField) return;
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i], finger = fingers[touch.identifier];
      if (!finger) continue;
      if (finger.kind === 'stick') stickLean(finger, touch);
      if (finger.kind === 'field' && Math.abs(touch.clientX - finger.x) + Math.abs(touch.clientY - finger.y) > tapSlack) {
        finger.kind = 'moved';
      }
    }
    sendPad();
  }, {capture: true, passive: true});
  function touchEnded(event) {
    if (event.target === nameField) return;
    event.preventDefault();
    // Full screen where the browser allows it, which is at the end of a touch, once.
    if (!fullScreenAsked || fullScreenWanted) goFullScreen();
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i], finger = fingers[touch.identifier];
      if (!finger) continue;
      delete fingers[touch.identifier];
      if (finger.element) finger.element.classList.remove('down');
      if (finger.kind === 'field' && event.type === 'touchend') tapField(touch);
      // The phone's keyboard opens only for a field focused during the touch.
      if (finger.kind === 'keyboard' && event.type === 'touchend') nameField.focus();
    }
    sendPad();
  }
  window.addEventListener('touchend', touchEnded, {capture: true, passive: false});
  window.addEventListener('touchcancel', touchEnded, {capture: true, passive: false});

  // The phone's own keyboard types into the name field: what it adds is typed into the
  // game's name, what it takes away is Backspace, and Enter keeps the name. Its keys are
  // not the game's keys too.
  var typedSoFar = '';
  nameField.addEventListener('input', function() {
    var now = nameField.value;
    if (now.indexOf(typedSoFar) === 0) {
      if (now.length > typedSoFar.length) callGame('vorrakai_touch_type', ['string'], [now.slice(typedSoFar.length)]);
    } else {
      for (var gone = typedSoFar.length - now.length; gone > 0; --gone) callGame('vorrakai_touch_key', ['number'], [8]);
    }
    typedSoFar = now;
  });
  nameField.addEventListener('focus', function() {
    nameField.value = typedSoFar = '';
  });
  ['keydown', 'keypress', 'keyup'].forEach(function(type) {
    nameField.addEventListener(type, function(event) {
      event.stopPropagation();
      if (type !== 'keydown') return;
      if (event.key === 'Enter') {
        event.preventDefault();
        callGame('vorrakai_touch_key', ['number'], [13]);
        nameField.blur();
      } else if (event.key === 'Backspace' && !nameField.value) {
        callGame('vorrakai_touch_key', ['number'], [8]);
      }
    });
  });

  // A pad used hides the controls, as a key does.
  function watchPads() {
    if (!touchShown) return;
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad) continue;
      for (var b = 0; b < pad.buttons.length; ++b) {
        if (pad.buttons[b].pressed) return showTouch(false);
      }
    }
    requestAnimationFrame(watchPads);
  }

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
