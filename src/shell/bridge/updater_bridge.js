// Self-updater functions of the page bridge object. Pages are not granted these commands; the host runs
// its update cycle on its own.
(function () {
  'use strict';
  var host = window.VTHost;
  if (!host || host.updater) return;
  Object.defineProperty(host, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: function () { return host.invoke('plugin:updater|check', {}); },
      download: function () { return host.invoke('plugin:updater|download', {}); },
      install: function () { return host.invoke('plugin:updater|install', {}); },
      downloadAndInstall: function () { return host.invoke('plugin:updater|download_and_install', {}); }
    })
  });
})();
