'use strict';
// The data file name rule the program applies to every name it asks the site for; the sample
// site applies the same rule, so a name the program would refuse is never served.

const ALLOWED = /^[A-Za-z0-9\-._/]*$/;

function isValidDataPath(name) {
  if (typeof name !== 'string') return false;
  const length = Buffer.byteLength(name, 'utf8');
  if (length < 5 || length > 199) return false;
  if (!name.endsWith('.json')) return false;
  if (name.startsWith('/')) return false;
  if (name.includes('..')) return false;
  return ALLOWED.test(name);
}

module.exports = { isValidDataPath };
