'use strict';
// The two packed encodings of the replay files: positions as little-endian int16 triples and
// yaws as one byte per sample, both as standard base64.

const SAMPLE_BYTES = 6;

function clampInt16(v) {
  return Math.max(-32768, Math.min(32767, Math.round(v)));
}

function encodePath(samples) {
  const buf = Buffer.alloc(samples.length * SAMPLE_BYTES);
  samples.forEach(([x, y, z], i) => {
    buf.writeInt16LE(clampInt16(x), i * 6);
    buf.writeInt16LE(clampInt16(y), i * 6 + 2);
    buf.writeInt16LE(clampInt16(z), i * 6 + 4);
  });
  return buf.toString('base64');
}

function decodePath(text) {
  const buf = Buffer.from(text, 'base64');
  const out = [];
  for (let i = 0; i + SAMPLE_BYTES <= buf.length; i += SAMPLE_BYTES) {
    out.push([buf.readInt16LE(i), buf.readInt16LE(i + 2), buf.readInt16LE(i + 4)]);
  }
  return out;
}

// Angle in radians, from +x towards +y, to the yaw byte (256 steps a turn).
function yawByte(radians) {
  const turns = radians / (2 * Math.PI);
  return ((Math.round(turns * 256) % 256) + 256) % 256;
}

function encodeYaw(bytes) {
  return Buffer.from(bytes).toString('base64');
}

module.exports = { SAMPLE_BYTES, encodePath, decodePath, yawByte, encodeYaw };
