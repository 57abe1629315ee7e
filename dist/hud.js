/* Analysis overlay: a 2D drawing over the replay, redrawn after every rendered frame.
   window.VTHud(canvas, options) -> { frame, resize, clear } */
(function () {
  'use strict';

  var MONO = 'ui-monospace, "SF Mono", SFMono-Regular, Menlo, Consolas, "Liberation Mono", monospace';
  var COLOUR = {
    label: 'rgba(135,148,168,.85)',
    number: 'rgba(231,236,243,.95)',
    dim: 'rgba(135,148,168,.45)',
    line: 'rgba(150,170,200,.38)',
    T: '#e9a23b',
    CT: '#6f9df5',
    Z: '#e7ecf3'
  };
  var HALO = 'rgba(8,11,16,.95)';
  var TRACK = 'rgba(150,170,200,.18)';
  var PAIR_GAP = 12;
  var EDGE = 8;
  var REACHES = [26, 70, 130];
  // up-right, down-right, up-left, down-left
  var DIAGONALS = [[1, -1], [1, 1], [-1, -1], [-1, 1]];
  var AXES = [
    { letter: 'X', d: [400, 0, 0], colour: COLOUR.T },
    { letter: 'Y', d: [0, 400, 0], colour: COLOUR.CT },
    { letter: 'Z', d: [0, 0, 400], colour: COLOUR.Z }
  ];

  function pad(v, k) {
    var s = String(Math.max(0, Math.floor(v)));
    while (s.length < k) s = '0' + s;
    return s;
  }

  function padLeft(s, k, ch) {
    while (s.length < k) s = ch + s;
    return s;
  }

  function turn360(deg) {
    var d = deg % 360;
    if (d < 0) d += 360;
    // a tiny negative angle plus 360 rounds to 360 itself
    return d >= 360 ? d - 360 : d;
  }

  function coord(v) {
    return (v < 0 ? '-' : '+') + padLeft(Math.abs(v).toFixed(1), 6, '0');
  }

  function timecode(g) {
    var s = Math.max(0, g / 2);
    return pad(s / 60, 2) + ':' + pad(s % 60, 2) + '.' + pad((s % 1) * 100, 2);
  }

  function tick(g) {
    return pad(g * 32, 5);
  }

  function speed(vel) {
    return padLeft(String(Math.round(vel)), 3, ' ') + ' u/s';
  }

  function direction(dir) {
    return pad(turn360(dir), 3) + '°';
  }

  function life(sec) {
    return sec.toFixed(1) + 's';
  }

  function azimuth(az) {
    return padLeft(turn360(az).toFixed(1), 5, '0') + '°';
  }

  function elevation(el) {
    return el.toFixed(1) + '°';
  }

  function distance(d) {
    return Math.round(d) + 'u';
  }

  function surveyLabel(x, y) {
    return Math.round(x) + ', ' + Math.round(y);
  }

  function overlaps(a, b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
  }

  // The first of the twelve block places that keeps clear of the margins and of every avoided box.
  function placeBlock(px, py, r, bw, bh, W, H, avoid) {
    for (var i = 0; i < REACHES.length; i++) {
      var reach = REACHES[i];
      for (var j = 0; j < DIAGONALS.length; j++) {
        var sx = DIAGONALS[j][0];
        var sy = DIAGONALS[j][1];
        var ex = px + sx * (r + 0.6 * reach);
        var ey = py + sy * (r + reach);
        var bx = sx > 0 ? ex + 10 : ex - 10 - bw;
        var by = sy < 0 ? ey - bh + 4 : ey - 6;
        var box = { left: bx - 4, top: by - 12, right: bx - 4 + bw + 8, bottom: by - 12 + bh + 14 };
        if (box.left < EDGE || box.top < EDGE || box.right > W - EDGE || box.bottom > H - EDGE) continue;
        var free = true;
        for (var k = 0; avoid && k < avoid.length; k++) {
          if (overlaps(box, avoid[k])) {
            free = false;
            break;
          }
        }
        if (free) return { sx: sx, sy: sy, ex: ex, ey: ey, bx: bx, by: by };
      }
    }
    return null;
  }

  function prefersReducedMotion() {
    return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  window.VTHud = function (canvas, options) {
    var opts = options || {};
    var gizmoAt = opts.gizmo === undefined ? 'br' : opts.gizmo;
    var showTimecode = opts.timecode === undefined ? true : opts.timecode;
    var showSurvey = opts.survey === undefined ? true : opts.survey;
    var reduce = prefersReducedMotion();
    var ctx = canvas.getContext('2d');
    var W = 0;
    var H = 0;
    var ratio = 1;
    var trackedName = null;
    var changedAt = 0;
    // The context's state as last set, so that repeats are skipped; forgotten when the canvas is resized.
    var currentFont = '';
    var currentFill = '';
    var currentAlign = '';
    var haloOn = false;
    var fixedWidths = {};
    var fixedCount = 0;
    var advances = {};

    function displayedSize() {
      var box = canvas.getBoundingClientRect();
      return [box.width, box.height];
    }

    function resize() {
      ratio = Math.min(2, window.devicePixelRatio || 1);
      var size = displayedSize();
      W = size[0];
      H = size[1];
      var bw = Math.round(W * ratio);
      var bh = Math.round(H * ratio);
      // assigning a canvas dimension reallocates its backing store even when the value is unchanged
      if (canvas.width !== bw) canvas.width = bw;
      if (canvas.height !== bh) canvas.height = bh;
      freshState();
    }

    // A resized canvas starts from the default state.
    function freshState() {
      currentFont = '';
      currentFill = '';
      currentAlign = '';
      haloOn = false;
      ctx.textBaseline = 'alphabetic';
      ctx.shadowBlur = 0;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 0;
      ctx.shadowColor = HALO;
    }

    function clear() {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
    }

    function setFont(weight, px) {
      var f = weight + ' ' + px + 'px ' + MONO;
      // parsing a font string is the costliest state change here, so skip repeats
      if (f !== currentFont) {
        ctx.font = f;
        currentFont = f;
      }
    }

    // Measuring text shapes it anew on every call, the costliest call of a frame. The numbers change
    // every frame but are made of a few characters, and the face is monospaced without kerning, so a
    // number's width is the sum of its characters' advances, each measured once per font.
    function width(s) {
      var table = advances[currentFont];
      if (!table) table = advances[currentFont] = {};
      var w = 0;
      for (var i = 0; i < s.length; i++) {
        var ch = s.charAt(i);
        var a = table[ch];
        if (a === undefined) a = table[ch] = ctx.measureText(ch).width;
        w += a;
      }
      return w;
    }

    // Keys, names and survey labels stay the same for long, so each is measured whole, once per font.
    function fixedWidth(s) {
      var id = currentFont + '|' + s;
      var w = fixedWidths[id];
      if (w === undefined) {
        // names of many pros over a long uptime: start afresh rather than grow without end
        if (++fixedCount > 512) {
          fixedWidths = {};
          fixedCount = 1;
        }
        w = fixedWidths[id] = ctx.measureText(s).width;
      }
      return w;
    }

    function fill(colour) {
      if (colour !== currentFill) {
        ctx.fillStyle = colour;
        currentFill = colour;
      }
    }

    // The halo colour stays set; a zero blur with no offset draws no shadow, so the halo is on for
    // text and off for everything else.
    function halo(on) {
      if (on !== haloOn) {
        ctx.shadowBlur = on ? 4 : 0;
        haloOn = on;
      }
    }

    function text(s, x, y, colour, align) {
      var a = align || 'left';
      if (a !== currentAlign) {
        ctx.textAlign = a;
        currentAlign = a;
      }
      fill(colour);
      halo(true);
      ctx.fillText(s, x, y);
    }

    function stroke() {
      halo(false);
      ctx.stroke();
    }

    // Key-value pairs on one baseline; a right-aligned row ends at x.
    function pairs(list, x, y, alignRight) {
      setFont(500, 11);
      var blank = fixedWidth(' ');
      var total = 0;
      var parts = [];
      for (var i = 0; i < list.length; i++) {
        var kw = fixedWidth(list[i][0]);
        var vw = width(list[i][1]);
        parts.push([kw, vw]);
        total += kw + blank + vw + (i > 0 ? PAIR_GAP : 0);
      }
      var at = alignRight ? x - total : x;
      for (var j = 0; j < list.length; j++) {
        text(list[j][0], at, y, COLOUR.label);
        at += parts[j][0] + blank;
        text(list[j][1], at, y, COLOUR.number);
        at += parts[j][1] + PAIR_GAP;
      }
    }

    function line(x0, y0, x1, y1) {
      ctx.moveTo(x0, y0);
      ctx.lineTo(x1, y1);
    }

    function stripBottom() {
      return H - Math.max(30, 0.06 * H);
    }

    function survey(input) {
      var lo = input.lo;
      var hi = input.hi;
      var corners = [[lo[0], lo[1]], [hi[0], lo[1]], [hi[0], hi[1]], [lo[0], hi[1]]];
      setFont(500, 10);
      for (var i = 0; i < corners.length; i++) {
        var q = input.project(corners[i][0], corners[i][1], lo[2]);
        if (!q) continue;
        var x = q[0];
        var y = q[1];
        if (!(x >= EDGE && y >= EDGE && x <= W - EDGE && y <= H - EDGE)) continue;
        ctx.strokeStyle = COLOUR.dim;
        ctx.lineWidth = 1;
        ctx.beginPath();
        line(x - 6, y, x + 6, y);
        line(x, y - 6, x, y + 6);
        stroke();
        var label = surveyLabel(corners[i][0], corners[i][1]);
        if (x + 8 + fixedWidth(label) > W - EDGE) text(label, x - 8, y - 6, COLOUR.dim, 'right');
        else text(label, x + 8, y - 6, COLOUR.dim, 'left');
      }
    }

    function gizmo(input) {
      var lo = input.lo;
      var hi = input.hi;
      var c = [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, lo[2]];
      var cs = input.project(c[0], c[1], c[2]);
      if (!cs) return;
      var gx = W - 70;
      var gy = stripBottom() - 86;
      ctx.globalAlpha = 0.85;
      ctx.lineWidth = 1.5;
      for (var i = 0; i < AXES.length; i++) {
        var a = AXES[i];
        var q = input.project(c[0] + a.d[0], c[1] + a.d[1], c[2] + a.d[2]);
        if (!q) continue;
        var dx = q[0] - cs[0];
        var dy = q[1] - cs[1];
        var len = Math.sqrt(dx * dx + dy * dy);
        if (len > 0) {
          dx = (dx / len) * 26;
          dy = (dy / len) * 26;
        } else {
          dx = 0;
          dy = 0;
        }
        ctx.strokeStyle = a.colour;
        ctx.beginPath();
        line(gx, gy, gx + dx, gy + dy);
        stroke();
        setFont(700, 10);
        text(a.letter, gx + 1.35 * dx, gy + 1.35 * dy + 4, a.colour, 'center');
      }
      ctx.globalAlpha = 1;
      fill(COLOUR.number);
      halo(false);
      ctx.beginPath();
      ctx.arc(gx, gy, 1.8, 0, Math.PI * 2);
      ctx.fill();
      var cam = input.cam;
      if (cam) {
        pairs([['AZ', azimuth(cam.az)], ['EL', elevation(cam.el)], ['R', distance(cam.dist)]], W - 18, gy + 50, true);
      }
    }

    function timecodeStrip(input) {
      var g = input.g;
      var end = input.end;
      var bottom = stripBottom();
      var right = W - 18;
      pairs([['T+', timecode(g)], ['TICK', tick(g)], ['RATE', '64 Hz']], right, bottom, true);
      var left = right - 220;
      var top = bottom + 10;
      halo(false);
      fill(TRACK);
      ctx.fillRect(left, top, 220, 2);
      var span = Math.max(1, end);
      fill(COLOUR.number);
      ctx.fillRect(left, top, 220 * Math.min(1, Math.max(0, g / span)), 2);
      fill(COLOUR.dim);
      for (var sec = 0; sec <= end / 2; sec += 10) {
        ctx.fillRect(left + (220 * sec * 2) / span, top - 3, 1, sec % 30 === 0 ? 5 : 3);
      }
    }

    function tracker(focus, avoid, now) {
      if (focus.name !== trackedName) {
        trackedName = focus.name;
        changedAt = now;
      }
      var intro = Math.min(1, (now - changedAt) / 0.35);
      var r = (reduce ? 15 : 15 + 2 * Math.sin(3.2 * now)) + 22 * (1 - intro);
      var px = focus.p[0];
      var py = focus.p[1];
      var sideColour = focus.side === 'T' ? COLOUR.T : COLOUR.CT;

      ctx.globalAlpha = 0.9;
      ctx.strokeStyle = sideColour;
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      for (var i = 0; i < DIAGONALS.length; i++) {
        var sx = DIAGONALS[i][0];
        var sy = DIAGONALS[i][1];
        ctx.moveTo(px + sx * r, py + sy * (r - 6));
        ctx.lineTo(px + sx * r, py + sy * r);
        ctx.lineTo(px + sx * (r - 6), py + sy * r);
      }
      stroke();

      var compact = W < 700;
      var bw = compact ? 170 : 236;
      var bh = compact ? 30 : 62;
      var at = placeBlock(px, py, r, bw, bh, W, H, avoid);
      if (!at) {
        ctx.globalAlpha = 1;
        return;
      }

      ctx.globalAlpha = 0.7;
      ctx.strokeStyle = COLOUR.line;
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(px + at.sx * 0.72 * r, py + at.sy * 0.72 * r);
      ctx.lineTo(at.ex, at.ey);
      ctx.lineTo(at.ex + at.sx * 8, at.ey);
      stroke();

      ctx.globalAlpha = intro;
      var alignRight = at.sx < 0;
      var edge = alignRight ? at.bx + bw : at.bx;
      var name = String(focus.name);
      var side = String(focus.side);
      setFont(700, 11);
      var sideWidth = fixedWidth(side);
      setFont(700, 12);
      if (alignRight) {
        text(name, edge - sideWidth - 8, at.by + 10, COLOUR.number, 'right');
      } else {
        text(name, edge, at.by + 10, COLOUR.number, 'left');
      }
      var nameEnd = edge + fixedWidth(name);
      setFont(700, 11);
      if (alignRight) text(side, edge, at.by + 10, sideColour, 'right');
      else text(side, nameEnd + 8, at.by + 10, sideColour, 'left');

      var xyz = focus.xyz;
      pairs([['X', coord(xyz[0])], ['Y', coord(xyz[1])], ['Z', coord(xyz[2])]], edge, at.by + 26, alignRight);
      if (!compact) {
        pairs(
          [['VEL', speed(focus.vel)], [focus.dirLabel, direction(focus.dir)], ['LIFE', life(focus.life)]],
          edge, at.by + 41, alignRight);
        pairs([['T+', timecode(focus.g)], ['TICK', tick(focus.g)]], edge, at.by + 56, alignRight);
      }
      ctx.globalAlpha = 1;
    }

    function frame(input) {
      var size = displayedSize();
      if (size[0] !== W || size[1] !== H) resize();
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, W, H);
      if (!input) return;
      ctx.globalAlpha = 1;
      var roomy = W >= 700;
      if (showSurvey && input.lo && roomy) survey(input);
      if (gizmoAt && input.lo && roomy) gizmo(input);
      if (showTimecode && input.end) timecodeStrip(input);
      var focus = input.focus;
      if (focus && focus.p) tracker(focus, input.avoid, performance.now() / 1000);
      // the halo belongs to the overlay's text alone
      halo(false);
    }

    resize();
    return { frame: frame, resize: resize, clear: clear };
  };
})();
