// The page's side of the browser build's platform (platform/browser.cpp calls these): the
// files in the page's storage, downloads, full screen and the end of play. The storage is
// emscripten's IndexedDB file system mounted on the working folder (web/page.js mounts it
// and reads it in before the game starts); each save is written through to it at once, one
// file at a time, so that a save in one tab never removes what another tab has saved.
mergeInto(LibraryManager.library, {
  $VorrakaiStorage: {
    // Set by web/page.js when the browser gave the page no storage, or here when a write
    // to it failed: from then on saves say they failed, as they do on a bad disk.
    failed: false,
    refreshing: {},  // path: 'pending' while fetched, 'done' until the next ask
    // Runs work(store) in a transaction on the storage's file table; done(error) at its end.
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
        work(transaction.objectStore(IDBFS.DB_STORE_NAME));
      });
    },
  },

  vorrakai_storage_error__deps: ['$VorrakaiStorage'],
  vorrakai_storage_error: function() {
    return VorrakaiStorage.failed ? {{{ cDefine('EACCES') }}} : 0;
  },

  vorrakai_persist_file__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_persist_file: function(pathPointer) {
    if (VorrakaiStorage.failed) return;
    var path = PATH_FS.resolve(UTF8ToString(pathPointer));
    var entry = null;
    IDBFS.loadLocalEntry(path, function(error, found) { if (!error) entry = found; });
    if (!entry) return;
    VorrakaiStorage.withStore('readwrite', function(store) {
      IDBFS.storeRemoteEntry(store, path, entry, function() {});
    }, function(error) {
      if (!error) return;
      VorrakaiStorage.failed = true;
      err('Vorrakai: the browser did not keep ' + path + ': ' + error);
    });
  },

  vorrakai_refresh_file__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_refresh_file: function(pathPointer) {
    var path = PATH_FS.resolve(UTF8ToString(pathPointer));
    var state = VorrakaiStorage.refreshing[path];
    if (state === 'done') {
      delete VorrakaiStorage.refreshing[path];
      return 1;
    }
    if (state === 'pending') return 0;
    if (VorrakaiStorage.failed) return 1;
    VorrakaiStorage.refreshing[path] = 'pending';
    var stored = null;
    VorrakaiStorage.withStore('readonly', function(store) {
      IDBFS.loadRemoteEntry(store, path, function(error, found) { if (!error && found) stored = found; });
    }, function(error) {
      if (!error && stored && FS.isFile(stored['mode'])) {
        IDBFS.storeLocalEntry(path, stored, function(error) {
          if (error) err('Vorrakai: cannot read back ' + path + ': ' + error);
        });
      }
      VorrakaiStorage.refreshing[path] = 'done';
    });
    return 0;
  },

  // The file leaves the page's folder and storage: the player has it now.
  vorrakai_offer_download__deps: ['$VorrakaiStorage', '$PATH_FS'],
  vorrakai_offer_download: function(pathPointer) {
    var path = PATH_FS.resolve(UTF8ToString(pathPointer));
    var bytes = FS.readFile(path);
    FS.unlink(path);
    if (!VorrakaiStorage.failed) {
      VorrakaiStorage.withStore('readwrite', function(store) { store.delete(path); }, function() {});
    }
    var link = document.createElement('a');
    var type = /\.png$/.test(path) ? 'image/png' : 'application/octet-stream';
    link.href = URL.createObjectURL(new Blob([bytes], {type: type}));
    link.download = path.split('/').pop();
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

  vorrakai_full_screen_on_next_key: function() {
    if (Module['fullScreenOnNextKey']) Module['fullScreenOnNextKey']();
  },
});
