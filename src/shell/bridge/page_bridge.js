// The page bridge object window.VTHost: commands to the host and host events to the page.
// Runs in every page before the page's own scripts. The envelope is described in README.md.
(function () {
  'use strict';
  if (window.VTHost) return;

  var nextRequestId = 1;
  var nextHandlerId = 1;
  var handlersByEvent = Object.create(null);

  // Tests put a function of their own here; the shell leaves it unset and the WebKit handler is used.
  function transport() {
    if (typeof window.__vantelloTransport === 'function') return window.__vantelloTransport;
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.vantello) {
      return function (envelope) { return handlers.vantello.postMessage(envelope); };
    }
    return null;
  }

  function errorText(error) {
    if (error && typeof error === 'object' && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function fetchEnvelope(address) {
    return fetch(address).then(function (response) {
      if (!response.ok) return null;
      return response.text().then(function (text) {
        try {
          return JSON.parse(text);
        } catch (error) {
          throw 'the command answered with invalid JSON';
        }
      });
    }, function () {
      return null;
    });
  }

  function invoke(command, args) {
    var send = transport();
    if (!send) return Promise.reject('no host to invoke ' + command);
    var envelope = { id: nextRequestId++, cmd: String(command), args: args === undefined ? {} : args };
    return new Promise(function (resolve, reject) {
      var sent;
      try {
        sent = Promise.resolve(send(envelope));
      } catch (error) {
        reject(errorText(error));
        return;
      }
      sent.then(function (reply) {
        // A big answer comes as the address of its envelope on the page's own origin, so that it is
        // read and parsed here rather than on the host's main thread.
        return typeof reply === 'string' ? fetchEnvelope(reply) : reply;
      }).then(function (reply) {
        if (!reply || typeof reply !== 'object' || reply.id !== envelope.id || typeof reply.ok !== 'boolean') {
          reject('malformed reply from the host for ' + envelope.cmd);
        } else if (reply.ok) {
          resolve(reply.value === undefined ? null : reply.value);
        } else {
          reject(errorText(reply.error));
        }
      }, function (error) {
        reject(errorText(error));
      });
    });
  }

  function removeHandler(event, handlerId) {
    var list = handlersByEvent[event];
    if (!list) return;
    handlersByEvent[event] = list.filter(function (entry) { return entry.id !== handlerId; });
  }

  // The handler is in place at once, so an event the host sends as soon as it has accepted the listener is
  // not lost; it is taken out again if the host refuses.
  function listen(event, handler) {
    var name = String(event);
    var handlerId = nextHandlerId++;
    (handlersByEvent[name] = handlersByEvent[name] || []).push({ id: handlerId, handler: handler });
    return invoke('plugin:event|listen', { event: name, handler: handlerId }).then(function () {
      return function unlisten() {
        removeHandler(name, handlerId);
        return invoke('plugin:event|unlisten', { event: name, eventId: handlerId });
      };
    }, function (error) {
      removeHandler(name, handlerId);
      throw error;
    });
  }

  // Called by the host for every event sent to this page.
  function deliver(event, payload) {
    var list = handlersByEvent[event];
    if (!list) return;
    list.slice().forEach(function (entry) {
      try {
        entry.handler({ event: event, id: entry.id, payload: payload });
      } catch (error) {
        // One failing handler must not keep the event from the others; the error still gets reported.
        setTimeout(function () { throw error; }, 0);
      }
    });
  }

  Object.defineProperty(window, '__vantelloEvent', { value: deliver });
  Object.defineProperty(window, 'VTHost', {
    value: { invoke: invoke, listen: listen },
    enumerable: true
  });
})();
