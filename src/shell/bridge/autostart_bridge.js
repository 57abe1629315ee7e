// Launch-at-login functions of the page bridge object. Pages are not granted these commands.
(function () {
  'use strict';
  var host = window.VTHost;
  if (!host || host.autostart) return;
  Object.defineProperty(host, 'autostart', {
    enumerable: true,
    value: Object.freeze({
      enable: function () { return host.invoke('plugin:autostart|enable', {}); },
      disable: function () { return host.invoke('plugin:autostart|disable', {}); },
      isEnabled: function () { return host.invoke('plugin:autostart|is_enabled', {}); }
    })
  });
})();
