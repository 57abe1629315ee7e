'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { harness } = require('./support/harness');
const { SETTINGS_INIT } = require('./support/browser');
const F = require('./support/fixtures');

const h = harness(F.dataSet({ pros: F.TWO_PROS }));
const LANGS = ['en', 'zh-cn', 'zh-tw'];

// Every element with its tag, id, class and attributes, leaving out what a language may change.
function structure() {
  const own = new Set(['lang', 'aria-label', 'placeholder', 'content', 'href']);
  return [...document.querySelectorAll('*')].map((el) => [el.tagName,
    ...[...el.attributes].filter((a) => !own.has(a.name) || (a.name === 'href' && !el.classList.contains('brand'))).map((a) => `${a.name}=${a.value}`)].join(' '));
}

test('the three language variants differ only in their texts', async () => {
  const seen = {};
  for (const lang of LANGS) {
    const page = await h.open({ lang, fail: ['index.json'] });
    seen[lang] = await page.evaluate(structure);
    const got = await page.evaluate(() => [document.documentElement.lang, window.LANG, document.querySelector('.brand').getAttribute('href')]);
    assert.deepEqual(got, { en: ['en', 'en', '/en/'], 'zh-cn': ['zh-Hans-CN', 'zh-cn', '/zh-cn/'], 'zh-tw': ['zh-Hant-TW', 'zh-tw', '/zh-tw/'] }[lang]);
  }
  assert.deepEqual(seen['zh-cn'], seen.en);
  assert.deepEqual(seen['zh-tw'], seen.en);
});

test('the text tables hold the page\'s texts exactly', async () => {
  const want = {
    en: ['Round {n}', 'vs', '{n} kills', 'Round won', 'Round lost', '{n} rounds', 'No pro matches that search.',
      'Couldn\u2019t load the data. Refresh to try again.', 'Applied: {name} \u00b7 {map}', 'Couldn\u2019t apply:', 'Copy link', 'Copied'],
    'zh-cn': ['第 {n} 回合', '对', '{n} 杀', '赢下这回合', '输掉这回合', '{n} 回合', '找不到符合的选手。', '数据加载失败，刷新再试一次。',
      '已应用\uff1a{name} \u00b7 {map}', '应用失败\uff1a', '复制链接', '已复制'],
    'zh-tw': ['第 {n} 回合', '對', '{n} 殺', '贏下這回合', '輸掉這回合', '{n} 回合', '找不到符合的選手。', '資料載入失敗，重新整理再試一次。',
      '已套用\uff1a{name} \u00b7 {map}', '套用失敗\uff1a', '複製連結', '已複製'],
  };
  const keys = ['w_round', 'w_vs', 'w_kills', 'w_won', 'w_lost', 'w_rounds', 'w_no_match', 'w_load_err', 'w_applied', 'w_apply_err', 'w_copy', 'w_copied'];
  for (const lang of LANGS) {
    const page = await h.open({ lang, fail: ['index.json'] });
    const table = await page.evaluate(() => window.T);
    assert.deepEqual(table, Object.fromEntries(keys.map((k, i) => [k, want[lang][i]])), lang);
  }
});

test('text lookup and escaping', async () => {
  const page = await h.open({ fail: ['index.json'] });
  const cases = [
    [['w_round', { n: 12 }], 'Round 12'],
    [['w_applied'], 'Applied:  \u00b7 '],
    [['w_applied', { name: 'ropz', map: null }], 'Applied: ropz \u00b7 '],
    [['w_kills', { n: 0 }], '0 kills'],
    [['no_such_key'], 'no_such_key'],
    [['w_vs', { n: 1 }], 'vs'],
  ];
  for (const [args, want] of cases) assert.equal(await page.evaluate((a) => t(...a), args), want, args.join());
  const escaped = await page.evaluate(() => [esc(`<img src=x onerror="a('b')">&`), esc(null), esc(undefined), esc(0)]);
  assert.deepEqual(escaped, ['&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;', '', '', '0']);
  const names = await page.evaluate(() => ['de_dust2', 'de_basalt', 'cs_office', 'de_'].map(mapName));
  assert.deepEqual(names, ['Dust II', 'basalt', 'cs_office', '']);
});

test('the root document leads to the English page; icons and fonts load', async () => {
  const page = await h.open({ fail: ['index.json'] });
  await page.goto(`${h.server.origin}/`);
  await page.waitForURL(/\/en\/wall\.html$/);
  const got = await page.evaluate(async () => {
    await document.fonts.ready;
    const imgs = [...document.images].map((i) => [i.getAttribute('src'), i.naturalWidth > 0]);
    const icon = await fetch('/img/icon.svg').then((r) => r.text());
    await document.fonts.load('900 20px "Big Shoulders Display"');
    await document.fonts.load('800 20px "Big Shoulders Display"');
    return { imgs, iconBox: /viewBox="0 0 512 512"/.test(icon), fonts: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.weight).sort() };
  });
  assert.ok(got.imgs.length === 2 && got.imgs.every(([, ok]) => ok), JSON.stringify(got.imgs));
  assert.ok(got.iconBox);
  assert.deepEqual(got.fonts, ['800', '900']);
});

test('hidden states and the narrow layout', async () => {
  const look = (page) => page.evaluate(() => {
    const d = (id) => getComputedStyle(document.getElementById(id)).display;
    return {
      picker: d('picker'), pkShow: d('pkShow'), legend: getComputedStyle(document.querySelector('.mark')).display,
      hm: getComputedStyle(document.getElementById('hm')).fontSize, plate: d('plate'),
      pickerBox: (({ left, top, width, height }) => [left, top, width, height].map(Math.round))(document.getElementById('picker').getBoundingClientRect()),
    };
  });
  const wall = await h.open({ viewport: { width: 1280, height: 800 } });
  await wall.waitForFunction(() => cur !== null);
  assert.deepEqual(await look(wall), { picker: 'none', pkShow: 'none', legend: 'flex', hm: '89.6px', plate: 'block', pickerBox: [0, 0, 0, 0] });
  await wall.evaluate(() => { S.hide = new Set(['clock', 'plate']); applyShow(); });
  assert.deepEqual(await wall.evaluate(() => ['clock', 'plate'].map((id) => getComputedStyle(document.getElementById(id)).display)), ['none', 'none']);
  const cases = [
    [761, { legend: 'flex', hm: '53.27px', plate: 'block', pickerBox: [0, 0, 380, 800] }],
    [760, { legend: 'none', hm: '44px', plate: 'none', pickerBox: [0, 304, 760, 496] }],
  ];
  for (const [width, want] of cases) {
    const page = await h.open({ init: SETTINGS_INIT, viewport: { width, height: 800 } });
    await page.waitForFunction(() => cur !== null);
    assert.deepEqual(await look(page), { picker: 'block', pkShow: 'none', ...want }, `${width} px`);
  }
});
