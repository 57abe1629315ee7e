// A bridge object speaking the shell's envelopes, for the shell probe: window.VTHost with invoke,
// listen and a launch-at-login namespace; host events arrive through window.__vantelloEvent.
(function () {
  'use strict';
  if (window.VTHost) return;
  var nextId = 1, handlers = Object.create(null);
  function invoke(cmd, args) {
    var envelope = { id: nextId++, cmd: cmd, args: args || {} };
    return window.webkit.messageHandlers.vantello.postMessage(envelope).then(function (reply) {
      if (!reply || reply.id !== envelope.id) throw 'malformed reply';
      if (!reply.ok) throw reply.error;
      return reply.value === undefined ? null : reply.value;
    });
  }
  function listen(event, handler) {
    (handlers[event] = handlers[event] || []).push(handler);
    return invoke('plugin:event|listen', { event: event, handler: 1 });
  }
  Object.defineProperty(window, '__vantelloEvent', {
    value: function (event, payload) {
      (handlers[event] || []).forEach(function (h) { h({ event: event, payload: payload }); });
    }
  });
  var host = { invoke: invoke, listen: listen };
  host.autostart = { enable: function () { return invoke('plugin:autostart|enable', {}); } };
  Object.defineProperty(window, 'VTHost', { value: host });
})();
