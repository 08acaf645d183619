// The page's side of the browser build's platform (platform/browser.cpp calls these): the
// files in the page's storage, downloads, full screen, the end of play, the touch controls
// the game's screen needs and the score server the page came from. The storage is
// emscripten's IndexedDB file system mounted on the working folder (web/page.js mounts it
// and reads it in before the game starts); each save is written through to it at once, one file at a time, so that a save in one tab never
// removes what another tab has saved, and the game asks how the storage answered. A file
// that another tab may be changing too (the high-score table) is read, changed and written
// in one transaction of the storage.
mergeInto(LibraryManager.library, {
  $VorrakaiStorage: {
    // Set by web/page.js when the browser gave the page no storage: saves then fail, as
    // they do on a bad disk.
    refused: false,
    // The last save of each file: {pending: saves the storage has not answered yet, error:
    // 0 when the last one to end was kept, else an errno value}.
    saves: {},
    // The change (vorrakai_change_file) whose transaction is open now: {path, store, failed}.
    changing: null,
    began: function(path) {
      var save = VorrakaiStorage.saves[path] || (VorrakaiStorage.saves[path] = {pending: 0, error: 0});
      ++save.pending;
    },
    ended: function(path, error) {
      var save = VorrakaiStorage.saves[path];
      --save.pending;
      save.error = VorrakaiStorage.errno(error);
    },
    // What a failure of the storage means for a save, in the words of a disk.
    errno: function(error) {
      if (!error) return 0;
      if (typeof error === 'number') return error;
      if (error.name === 'QuotaExceededError') return {{{ cDefine('ENOSPC') }}};
      return {{{ cDefine('EIO') }}};
    },
    // Runs work(store, transaction) in a transaction on the storage's file table; done(error)
    // at its end.
    withStore: function(mode, work, done) {
      var mountPoint = FS.lookupPath(FS.cwd()).node.mount.mountpoint;
      IDBFS.getDB(mountPoint, function(error, db) {
        if (error) return done(error);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], mode);
        } catch (e) {
          return done(e);
        }
        transaction.oncomplete = function() { done(null); };
        transaction.onabort = function() { done(transaction.error || new Error('aborted')); };
        work(transaction.objectStore(IDBFS.DB_STORE_NAME), transaction);
      });
    },
    // Puts the page's copy of a file into the storage; failed(error) when the storage
    // refuses it (a refusal it reports later undoes the whole transaction too).
    put: function(store, path, failed) {
      var entry = null;
      IDBFS.loadLocalEntry(path, function(error, found) { if (!error) entry = found; });
      if (!entry) return failed(new Error('the page has no file at ' + path));
      try {
        var request = store.put(entry, path);
        request.onerror = function() { failed(request.error); };
      } catch (e) {
        failed(e);
      }
    },
  },

  vorrakai_storage_error__deps: ['$VorrakaiStorage'],
  vorrakai_storage_error: function() {
    return VorrakaiStorage.refused ? {{{ cDefine('EACCES') }}} : 0;
  },

  vorrakai_persist_file__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_persist_file: function(pathPointer) {
    if (VorrakaiStorage.refused) return;
    var path = PATH_FS.resolve(UTF8ToString(pathPointer));
    var changing = VorrakaiStorage.changing;
    if (changing && changing.path === path) {
      // Written by a change: it goes into the change's own transaction, with the read.
      VorrakaiStorage.put(changing.store, path, changing.failed);
      return;
    }
    var refusal = null;
    VorrakaiStorage.began(path);
    VorrakaiStorage.withStore('readwrite', function(store) {
      VorrakaiStorage.put(store, path, function(error) { refusal = error; });
    }, function(error) {
      error = error || refusal;
      if (error) err('Vorrakai: the browser did not keep ' + path + ': ' + error);
      VorrakaiStorage.ended(path, error);
    });
  },

  // A read-change-write of one file in one transaction of the storage, which keeps other
  // tabs' transactions on the file before or after it, never between: the stored file is
  // put into the page's folder, the game's change runs on it there
  // (vorrakai_run_file_change), and what the change wrote goes back into the storage.
  vorrakai_change_file__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_change_file: function(pathPointer, ticket) {
    var path = PATH_FS.resolve(UTF8ToString(pathPointer));
    // How the file stood, as platform/files.h's TFileFound counts.
    var held = 0, missing = 1, unheld = 2;
    var changeError = 0, refusal = null;
    VorrakaiStorage.began(path);
    VorrakaiStorage.withStore('readwrite', function(store, transaction) {
      var request = store.get(path);
      request.onsuccess = function() {
        var stored = request.result, found = held;
        try {
          if (stored && FS.isFile(stored['mode'])) {
            IDBFS.storeLocalEntry(path, stored, function(error) { if (error) throw error; });
          } else {
            // Nothing stored: the page's copy, if any, is one the storage never kept.
            found = missing;
            if (FS.analyzePath(path).exists) FS.unlink(path);
          }
        } catch (e) {
          found = unheld;
        }
        VorrakaiStorage.changing = {path: path, store: store, failed: function(error) { refusal = error; }};
        try {
          changeError = _vorrakai_run_file_change(ticket, found);
        } finally {
          VorrakaiStorage.changing = null;
        }
        if (refusal) transaction.abort();
      };
    }, function(error) {
      error = error || refusal || changeError;
      if (error && typeof error !== 'number') err('Vorrakai: the browser did not keep ' + path + ': ' + error);
      // The next change of the file, if one was asked for meanwhile, begins before this one
      // counts as ended, so that the file's save is under way throughout.
      _vorrakai_file_change_ended(ticket);
      VorrakaiStorage.ended(path, error);
    });
  },

  vorrakai_save_pending__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_save_pending: function(pathPointer) {
    var save = VorrakaiStorage.saves[PATH_FS.resolve(UTF8ToString(pathPointer))];
    return save && save.pending > 0 ? 1 : 0;
  },

  vorrakai_save_error__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_save_error: function(pathPointer) {
    var save = VorrakaiStorage.saves[PATH_FS.resolve(UTF8ToString(pathPointer))];
    return save ? save.error : 0;
  },

  // A file for the player, straight from the game's memory: nothing of it is stored.
  vorrakai_offer_download: function(namePointer, bytesPointer, size) {
    var name = UTF8ToString(namePointer);
    var bytes = HEAPU8.slice(bytesPointer, bytesPointer + size);
    var link = document.createElement('a');
    var type = /\.png$/.test(name) ? 'image/png' : 'application/octet-stream';
    link.href = URL.createObjectURL(new Blob([bytes], {type: type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
  },

  vorrakai_show_end_page: function() {
    if (Module['showEndOfPlay']) Module['showEndOfPlay']();
  },

  vorrakai_note_frame_shown: function() {
    if (!Module['framesShown']) Module['firstFrameMs'] = performance.now();
    Module['framesShown'] = (Module['framesShown'] || 0) + 1;
  },

  // The set of touch controls the game's screen needs (platform/touch.h's TTouchControls).
  vorrakai_show_touch_controls: function(controls) {
    var names = ['none', 'menu', 'play', 'paused', 'prompt', 'name'];
    if (Module['showTouchControls']) Module['showTouchControls'](names[controls] || 'none');
  },

  vorrakai_full_screen_on_next_key: function() {
    if (Module['fullScreenOnNextKey']) Module['fullScreenOnNextKey']();
  },

  // The score server that served the page, as web/page.js found it while the page loaded
  // (its own origin, "http://host:port"), in memory the game frees; none (0) until a score
  // server has answered there, and for a page served by anything else.
  vorrakai_page_scores_server__deps: ['$stringToNewUTF8'],
  vorrakai_page_scores_server: function() {
    var server = Module['scoresServer'];
    return server ? stringToNewUTF8(server) : 0;
  },

  // Whether the player lets the page send games (the checkbox under the game, on unless
  // cleared).
  vorrakai_page_sends_scores: function() {
    return Module['sendsScores'] ? 1 : 0;
  },
});
