'use strict';
// The big screen: the leaderboard of one course, read only, from its display link
// (/board/<course>?k=KEY); every 2 s it reads /board/<course>/data.json with the same key.
(() => {
  const h = horror;
  const $ = (id) => document.getElementById(id);
  const key = new URLSearchParams(location.search).get('k') || '';
  const data = location.pathname.replace(/\/+$/, '') + '/data.json?k=' + encodeURIComponent(key);
  const names = { running: '진행 중', paused: '잠시 멈춤', ended: '끝' };
  async function refresh() {
    try {
      const asked = Date.now();
      const res = await fetch(data, { cache: 'no-store' });
      if (!res.ok) throw new Error('HTTP ' + res.status);
      const d = await res.json();
      const offset = d.now - Math.round((asked + Date.now()) / 2);
      const e = d.event;
      const ref = e && e.state === 'ended' ? e.time : Date.now() + offset;
      const list = [];
      (d.teams || []).forEach((n, i) => { const t = h.parseTeam(String(i), n); if (t) list.push(h.classify(t, ref, d.settings)); });
      h.rank(list);
      $('title').textContent = '순위 · ' + d.course;
      $('event').textContent = e ? names[e.state] || '' : '';
      $('event').className = e ? e.state : '';
      const body = $('board').tBodies[0];
      body.replaceChildren(...list.map((t) => {
        const tr = document.createElement('tr');
        const cells = [[String(t.rank), 'num'], [t.name, 'name'], [h.scoreText(t), 'num'], [t.stage + '/5', 'num'],
                       [h.duration(t.seconds) + (t.finished ? '' : '*'), 'num'], [h.status(t), h.statusClass(t)]];
        for (const [v, c] of cells) { const td = document.createElement('td'); td.textContent = v; td.className = c; tr.append(td); }
        return tr;
      }));
      $('updated').textContent = h.clock(Date.now()) + ' 갱신';
      $('down').textContent = '';
    } catch (err) {
      $('down').textContent = '읽지 못했습니다 (' + err.message + ') · 다시 시도하는 중';
    }
  }
  refresh();
  setInterval(refresh, 2000);
})();
