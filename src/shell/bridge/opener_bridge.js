// URL-opener functions of the page bridge object. Pages are not granted these commands; site links go
// through the program's own open_site command instead.
(function () {
  'use strict';
  var host = window.VTHost;
  if (!host || host.opener) return;
  Object.defineProperty(host, 'opener', {
    enumerable: true,
    value: Object.freeze({
      openUrl: function (url, openWith) {
        return host.invoke('plugin:opener|open_url', { url: url, with: openWith === undefined ? null : openWith });
      },
      openPath: function (path, openWith) {
        return host.invoke('plugin:opener|open_path', { path: path, with: openWith === undefined ? null : openWith });
      },
      revealItemInDir: function (path) {
        return host.invoke('plugin:opener|reveal_item_in_dir', { path: path });
      }
    })
  });
})();
