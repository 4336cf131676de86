// Runs before the game's module starts: the page's settings from its address, the preference
// store's folder kept in the browser's IndexedDB, and the saving of that folder after each commit.
(function () {
  var params = new URLSearchParams(window.location.search);
  var dataDir = '/data';

  // ?fps=N runs the frames from a timer at N per second instead of the display's frames (a
  // headless browser without a display may run only the first animation frame).
  Module.frameRate = parseInt(params.get('fps') || '0', 10) || 0;
  Module.framesRun = 0;

  var args = ['--data-dir', dataDir, '--assets', '/assets'];
  // ?autoplay: the bot plays, through the same pointer events a finger makes.
  if (params.has('autoplay')) args.push('--autoplay');
  if (params.has('scene')) args.push('--scene', params.get('scene'));
  if (params.has('seed')) args.push('--seed', params.get('seed'));
  // ?log-level=warning (or error) keeps the console to the lines that matter.
  if (params.has('log-level')) args.push('--log-level', params.get('log-level'));
  // ?analytics=URL posts the analytics events to that collector (else the project's address).
  if (params.has('analytics')) args.push('--analytics-url', params.get('analytics'));
  var safe = Module.safeArea ? Module.safeArea() : null;
  if (safe) args.push('--safe-area', safe.top.toFixed(0) + ',' + safe.bottom.toFixed(0));
  Module.arguments = args;

  // One game per data folder: every tab of the page shares the folder in IndexedDB, and two games on
  // it would each keep a copy and overwrite the other's saves. The first tab holds a Web Lock while
  // it lives; another tab says so and waits, and loads again (and plays) once the first is closed.
  var inUse = 'The game is already running with this data folder';
  function withDataFolder(start) {
    if (!navigator.locks) return start();  // an old browser: as before
    navigator.locks.request('teleport-blade' + dataDir, { ifAvailable: true }, function (lock) {
      if (!lock) {
        Module.dataFolderInUse = true;
        // The page's failure screen (it logs the line too), without its Retry: this tab tries again
        // by itself.
        if (typeof fail == 'function')
          fail(inUse, 'Close the other tab to play here; this one starts by itself then.', false);
        else
          console.error('game: ' + inUse);
        navigator.locks.request('teleport-blade' + dataDir, function () { window.location.reload(); });
        return;
      }
      start();
      return new Promise(function () {});  // held until the tab goes
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency('browser-storage');
    // The folder is read only once this tab holds it: a waiting tab must not start on a stale copy.
    withDataFolder(function () {
      FS.syncfs(true, function (err) {
        // Without the stored copy the game starts with what it finds: nothing, as on a first start.
        if (err) console.error('prefs: cannot read the progress from the browser\'s storage (' + err + ')');
        removeRunDependency('browser-storage');
      });
    });
  });

  // The store calls this after each commit. One save runs at a time; a commit during a save is
  // saved after it; a failed save is logged and tried again, less often while it fails.
  var saving = false, again = false, failures = 0;
  Module.saveStorage = function () {
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    again = false;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) {
        if (failures++ === 0)
          console.error('prefs: saving the progress in the browser\'s storage failed (' + err + '); retrying');
        setTimeout(Module.saveStorage, Math.min(8000, 250 << Math.min(failures, 5)));
        return;
      }
      if (failures > 0) console.log('prefs: the progress is saved in the browser\'s storage again');
      failures = 0;
      Module.savedCount = (Module.savedCount || 0) + 1;
      if (again) Module.saveStorage();
    });
  };
})();
