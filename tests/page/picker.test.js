'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { SETTINGS_INIT, WALL_INIT } = require('./support/browser');
const { SID } = require('./support/sample');
const F = require('./support/fixtures');

// The pros and maps the cases pick between, each round a short walk: Pellucid's Nuke list is missing
// and Marrow's Mirage list is empty.
const PROS = [
  { sid: SID.vantor, name: 'Vantor', team: 'Northwind', maps: { de_nuke: 2, de_mirage: 3, de_inferno: 1 } },
  { sid: SID.kestrel, name: 'Kestrel', team: 'Halcyon', maps: { de_nuke: 8, de_mirage: 14, de_ancient: 8 } },
  { sid: SID.oblique, name: 'oblique', maps: { de_inferno: 9, de_basalt: 7 } },
  { sid: SID.pellucid, name: 'Pellucid', team: 'Halcyon', maps: { de_inferno: 1, de_nuke: 2 } },
  { sid: SID.marrow, name: 'Marrow', team: 'Sable', maps: { de_mirage: 0, de_basalt: 1 } },
];
const DATA = F.dataSet({ pros: PROS });
DATA.delete(`p/${SID.pellucid}/de_nuke.json`);
const h = harness(DATA);
const settings = (opts = {}) => h.open({ init: SETTINGS_INIT, ...opts });
const settled = (page) => page.waitForFunction(() => cur !== null && !loading);
const pickerItems = (page) => page.$$eval('#pros li', (lis) => lis.map((li) => ({
  sid: li.dataset.sid || null, text: li.textContent, selected: li.getAttribute('aria-selected'), disabled: li.getAttribute('aria-disabled'),
})));

test('the plate shows the round, and its result once it is over', async () => {
  const page = await settings();
  await settled(page);
  const base = { ev: 'Major <Final>', date: '', side: 'CT', rnd: 14, sc: [7, 6], vs: 'Rivals & Co', k: [[1, 0, 0, 0], [2, 0, 0, 0]], w: 'OT' };
  const cases = [
    ['won, after the round', { ...base, won: true }, true, 'Major <Final>', [['Mirage', ''], ['Round 14', ''], ['CT', 'ct'], ['7–6 vs Rivals & Co', ''], ['OT', ''], ['2 kills', ''], ['Round won', 'w']]],
    ['lost, after the round', { ...base, won: false, side: 'T', w: '', k: [], date: '2024-01-02' }, true, 'Major <Final> · 2024-01-02', [['Mirage', ''], ['Round 14', ''], ['T', 't'], ['7–6 vs Rivals & Co', ''], ['Round lost', 'l']]],
    ['before the end', { ...base, won: false, ev: '' }, false, '', [['Mirage', ''], ['Round 14', ''], ['CT', 'ct'], ['7–6 vs Rivals & Co', ''], ['OT', ''], ['2 kills', '']]],
  ];
  for (const [name, r, done, ev, items] of cases) {
    const got = await page.evaluate(([round, d]) => {
      D = { ...D, map: 'de_mirage', name: 'Vantor' };
      plate(round, d);
      return {
        ev: document.getElementById('ev').textContent,
        name: document.getElementById('pname').textContent,
        items: [...document.querySelectorAll('#pline > span')].map((s) => [s.textContent, s.className]),
        markup: document.querySelectorAll('#pline *:not(span)').length,
      };
    }, [r, done]);
    assert.deepEqual(got, { ev, name: 'Vantor', items, markup: 0 }, name);
  }
});

test('the picker lists, searches and limits the pros', async () => {
  const many = Array.from({ length: 250 }, (_, i) => ({ sid: `s${i}`, name: `Player ${i}`, team: i % 2 ? 'Odd Squad' : undefined, maps: { de_nuke: 2, de_cache: 1 } }));
  const saved = h.server.data;
  h.server.data = F.dataSet({ pros: many });
  const page = await settings();
  await settled(page);
  const search = async (text) => {
    await page.fill('#q', text);
    return pickerItems(page);
  };
  try {
    const all = await pickerItems(page);
    assert.equal(all.length, 200);
    assert.deepEqual(all[0], { sid: 's0', text: 'Player 0 · 3 rounds', selected: 'true', disabled: null });
    assert.equal(all[1].text, 'Player 1Odd Squad · 3 rounds');
    const cases = [
      ['blanks list every pro up to the limit', '   ', 200],
      ['a name', ' player 24', 11],
      ['a team, any case', 'ODD sq', 125],
      ['beyond the first 200', 'player 249', 1],
    ];
    for (const [name, text, count] of cases) assert.equal((await search(text)).length, count, name);
    const none = await search('zzz');
    assert.deepEqual(none, [{ sid: null, text: 'No pro matches that search.', selected: null, disabled: 'true' }]);
    const calls = await page.evaluate(() => __vt.calls.length);
    await page.click('#pros li', { force: true });
    assert.equal(await page.evaluate(() => [__vt.calls.length, S.sid].join()), [calls, 's0'].join(), 'the no-match item does nothing');
    await search('player 249');
    await page.focus('#pros li');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.sid === 's249' && D.name === 'Player 249' && !loading);
    assert.deepEqual((await pickerItems(page)).map((i) => i.selected), ['true']);
  } finally {
    h.server.data = saved;
  }
});

test('the map box lists the pro\'s maps, most rounds first', async () => {
  const page = await settings();
  await settled(page);
  const cases = [
    [SID.kestrel, 'de_nuke', ['de_mirage|Mirage · 14 rounds', 'de_ancient|Ancient · 8 rounds', 'de_nuke|Nuke · 8 rounds'], 'de_nuke'],
    [SID.oblique, 'de_mirage', ['de_inferno|Inferno · 9 rounds', 'de_basalt|basalt · 7 rounds'], 'de_inferno'],
  ];
  for (const [sid, map, options, selected] of cases) {
    await page.evaluate(([s, m]) => choose(s, m, false), [sid, map]);
    const got = await page.$$eval('#map option', (os) => os.map((o) => `${o.value}|${o.textContent}`));
    assert.deepEqual(got, options);
    assert.equal(await page.$eval('#map', (s) => s.value), selected);
  }
  const oblique = await page.$eval(`#pros li[data-sid="${SID.oblique}"]`, (li) => [li.textContent, li.getAttribute('aria-selected')]);
  assert.deepEqual(oblique, ['oblique · 16 rounds', 'true']);
  await page.selectOption('#map', 'de_basalt');
  await page.waitForFunction(() => S.map === 'de_basalt' && D.map === 'de_basalt' && !loading);
  assert.match(await page.evaluate(() => location.search), /^\?p=76561198040119203&m=de_basalt&s=2&v=solo&f=1&u=1$/);
});

test('the settings change at once and land in the address', async () => {
  const page = await settings();
  await settled(page);
  await page.selectOption('#speed', '4');
  await page.check('input[name="view"][value="all"]');
  await page.uncheck('#optFire');
  await page.uncheck('#optHud');
  await page.click('#pkEls summary');
  await page.uncheck('input[data-el="grid"]');
  await page.uncheck('input[data-el="clock"]');
  const got = await page.evaluate(() => [S.speed, S.view, S.fire, S.hud, [...S.hide], grid.visible,
    document.documentElement.className, getComputedStyle(document.getElementById('clock')).display, location.pathname + location.search]);
  assert.deepEqual(got, [4, 'all', false, false, ['grid', 'clock'], false, 'no-clock', 'none',
    `/en/wall?p=${SID.vantor}&m=de_mirage&s=4&v=all&f=0&u=1&h=0&x=grid,clock`]);
  await page.click('#pkHide');
  assert.deepEqual(await page.evaluate(() => [picker.hidden, pkShow.hidden, document.body.classList.contains('picking')]), [true, false, false]);
  await page.click('#pkShow');
  assert.deepEqual(await page.evaluate(() => [picker.hidden, pkShow.hidden, document.body.classList.contains('picking')]), [false, true, true]);
});

test('a reload of the settings window keeps the pro and map last picked', async () => {
  const page = await settings();
  await settled(page);
  await page.click(`#pros li[data-sid="${SID.kestrel}"]`);
  await page.waitForFunction(() => D.name === 'Kestrel' && !loading);
  await page.selectOption('#map', 'de_ancient');
  await page.waitForFunction(() => D.map === 'de_ancient' && !loading);
  await page.reload();
  await page.waitForFunction(() => typeof cur !== 'undefined' && cur !== null && !loading);
  assert.deepEqual(await page.evaluate(() => [S.sid, S.map, D.name]), [SID.kestrel, 'de_ancient', 'Kestrel']);
});

test('Apply sends the whole choice and reports the answer', async () => {
  const cases = [
    [null, 'Applied: Kestrel · Ancient'],
    ['bad choice', 'Couldn’t apply: bad choice'],
  ];
  for (const [applyError, message] of cases) {
    const page = await settings({ applyError, init: { ...SETTINGS_INIT, auto: true, s: 3, x: ['spin'], q: { fps: 60, quality: 'high', battery: 'same', full: false } } });
    await settled(page);
    await page.evaluate((sid) => choose(sid, 'de_ancient', false), SID.kestrel);
    assert.equal(await page.$eval('#speed', (s) => s.selectedIndex), -1, 'a speed of 3 selects nothing');
    await page.click('#pkPerf summary');
    await page.selectOption('#quality', 'low');
    await page.click('#apply');
    await page.waitForFunction(() => applyMsg.textContent !== '');
    const [calls, text, disabled] = await page.evaluate(() => [__vt.calls.filter(([c]) => c === 'apply_wallpaper'), applyMsg.textContent, apply.disabled]);
    assert.deepEqual(calls, [['apply_wallpaper', {
      sid: SID.kestrel, map: 'de_ancient', speed: 3, view: 'solo', fire: true, util: true, hud: true, hide: ['spin'],
      perf: { fps: 60, quality: 'low', battery: 'same', full: false }, autostart: true,
    }]]);
    assert.equal(text, message);
    assert.equal(disabled, false);
  }
});

test('site links go to the browser, not the window', async () => {
  for (const lang of ['en', 'zh-tw']) {
    const page = await settings({ lang });
    await settled(page);
    const before = page.url();
    await page.click('.brand span b');
    await page.waitForFunction(() => __vt.calls.some(([c]) => c === 'open_site'));
    assert.deepEqual(await page.evaluate(() => __vt.calls.filter(([c]) => c === 'open_site')), [['open_site', { path: `/${lang}/` }]]);
    assert.equal(page.url(), before);
  }
});

test('wall:set in a wallpaper window applies the new choice', async () => {
  const page = await h.open({ init: { ...WALL_INIT, s: 4 } });
  await settled(page);
  await page.evaluate(async () => {
    for (let i = 0; i < 3; i++) await nextRound();
  });
  assert.equal(await page.evaluate(() => history.length), 3);
  assert.deepEqual(await page.evaluate(() => __vt.listening()), ['wall:pause', 'wall:power', 'wall:set']);
  const cases = [
    ['same pro and map still deals afresh', { sid: SID.vantor, map: 'de_mirage' }, { speed: 4, view: 'solo', sid: SID.vantor, map: 'de_mirage', history: 0 }],
    ['speed 0 keeps, capitals give solo, unknown names drop, no sid takes the first pro',
      { speed: 0, view: 'ALL', x: ['cloud', 'nope'], fire: false, util: 'yes', map: 'de_nuke', q: { fps: 15, quality: 'low' } },
      { speed: 4, view: 'solo', fire: false, util: true, hide: ['cloud'], fps: 15, quality: 'low', sid: SID.vantor, map: 'de_nuke', cloudShown: false }],
    ['a pro without the map gets his biggest map', { speed: 7, view: 'all', sid: SID.kestrel, map: 'de_inferno', x: [] },
      { speed: 7, view: 'all', sid: SID.kestrel, map: 'de_mirage', hide: [], cloudShown: true }],
  ];
  for (const [name, payload, want] of cases) {
    const got = await page.evaluate(async (p) => {
      const before = cur;
      __vt.emit('wall:set', p);
      while (cur === before || cur === null || loading) await new Promise((r) => setTimeout(r, 10));
      return { speed: S.speed, view: S.view, fire: S.fire, util: S.util, hide: [...S.hide], fps: S.perf.fps, quality: S.perf.quality,
        sid: S.sid, map: S.map, history: history.length, cloudShown: layers.cloud.visible, dealt: D.map === S.map && cur !== null };
    }, payload);
    for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${name}: ${key}`);
    assert.ok(got.dealt, name);
  }
});

test('the settings window ignores wall:set and wall:pause but follows wall:power', async () => {
  const page = await settings({ init: { ...SETTINGS_INIT, q: { fps: 60, quality: 'high', battery: 'save', full: true } } });
  await settled(page);
  assert.deepEqual(await page.evaluate(() => __vt.listening()), ['wall:power']);
  const got = await page.evaluate(() => {
    const before = [perfNow().fps, renderer.getPixelRatio()];
    __vt.emit('wall:power', true);
    const battery = [perfNow().fps, perfNow().quality, renderer.getPixelRatio()];
    __vt.emit('wall:power', false);
    return [before, battery, [perfNow().fps, renderer.getPixelRatio()]];
  });
  assert.deepEqual(got, [[60, 1], [15, 'low', 0.75], [60, 1]]);
});

test('the clock is 24-hour and dated in the page\'s language', async () => {
  const cases = [
    ['en', '00:07', 'Mon, Dec 16'],
    ['zh-cn', '00:07', '12月16日周一'],
    ['zh-tw', '00:07', '12月16日週一'],
  ];
  for (const [lang, hm, dt] of cases) {
    const page = await settings({ lang, clock: Date.UTC(2024, 11, 16, 0, 7, 30) });
    const got = await page.evaluate(() => [document.getElementById('hm').textContent, document.getElementById('dt').textContent]);
    assert.deepEqual(got, [hm, dt], lang);
  }
  // A wallpaper ticks for days: every tick reuses the clock's formatters instead of making new ones.
  const page = await settings({ clock: Date.UTC(2024, 11, 16, 0, 7, 30) });
  const ticked = await page.evaluate(() => {
    let made = 0;
    const Real = Intl.DateTimeFormat;
    Intl.DateTimeFormat = function (...args) {
      made += 1;
      return new Real(...args);
    };
    const shown = [];
    for (let minute = 0; minute < 3; minute += 1) {
      window.__frames.step(1, 60000);
      clock();
      shown.push(document.getElementById('hm').textContent);
    }
    return [shown, made];
  });
  assert.deepEqual(ticked, [['00:08', '00:09', '00:10'], 0]);
});

test('a pro\'s missing round list or empty list', async () => {
  const page = await settings();
  await settled(page);
  const missing = await page.evaluate(async (sid) => {
    await choose(sid, 'de_nuke', false);
    return [S.sid, S.map, pname.textContent];
  }, SID.pellucid);
  assert.deepEqual(missing, [SID.pellucid, 'de_nuke', 'Couldn’t load the data. Refresh to try again.']);
  const empty = await page.evaluate(async (sid) => {
    await choose(sid, 'de_mirage', false);
    advance(0.1, 1000);
    return [S.map, D.rounds.length, cur, layers.cloud.geometry.attributes.position.count > 0];
  }, SID.marrow);
  assert.deepEqual(empty, ['de_mirage', 0, null, true]);
});
