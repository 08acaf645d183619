// The page around the game (web/shell.html): the page's storage as the game's folder, the
// canvas scaled to the window, the keys kept from the browser, the "Press any key" start
// that lets sound begin, full screen on a key press, and the page after Exit.
(function() {
  var canvas = document.getElementById('canvas');
  var screen = document.getElementById('screen');
  var startNote = document.getElementById('start');
  var endPage = document.getElementById('ended');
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
  // whole multiples, smoothed otherwise.
  function fitCanvas() {
    var scale = Math.min(window.innerWidth / 800, window.innerHeight / 600);
    if (!(scale > 0)) scale = 1;
    screen.style.width = Math.floor(800 * scale) + 'px';
    screen.style.height = Math.floor(600 * scale) + 'px';
    screen.style.fontSize = (18 * scale).toFixed(1) + 'px';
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
    endPage.style.display = 'flex';
    document.getElementById('again').focus();
  };
  document.getElementById('again').addEventListener('click', function() { location.reload(); });
})();
