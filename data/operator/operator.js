'use strict';
// The operator's page: reads teams/<course> every second, and the event's state
// (messages, corrections, audit log, the server's clock) every few seconds, from
// `horror serve` through /operator/db and /operator/api (the session cookie), or from
// the hosted database over its REST protocol (the `auth` token of the form, kept in
// memory; there the page shows teams and sends messages, and corrections need
// `horror serve`).
const mode = document.documentElement.dataset.mode;
const hosted = { base: '', token: '' };
const POLL_MS = 1000, STATE_MS = 5000;
const COLUMNS = ['순위', '팀', 'ID', '단계', '점수', '하트', '마지막 수신', '정확도', '장면', '걸린 시간', '상태'];
const $ = (id) => document.getElementById(id);
const h = horror;
let course = '';
let missions = [];     // {number, title, lat, lon}
let teams = [];        // valid team rows, ranked
let skipped = [];      // ids of team nodes that were skipped
let selected = '';     // the team chosen in the table, the leaderboard or on the plan
let state = null;      // the server's event state (null against the hosted database)
let offset = 0;        // the server's clock minus this browser's
let settings = { quietAfterMinutes: 3, lostAfterMinutes: 10, messageChars: 150, messageMinutes: 30 };
let timer = null, lastState = 0, down = 0;
let planInfo = { placed: 0, hidden: 0 };

class HttpError extends Error {
  constructor(status, message) { super(message); this.status = status; }
}

function url(path, params) {
  const enc = path.split('/').map(encodeURIComponent).join('/');
  const query = new URLSearchParams(params || {});
  if (mode === 'server') return '/operator/db/' + enc + '.json' + (query.toString() ? '?' + query : '');
  query.set('auth', hosted.token);
  return hosted.base.replace(/\/+$/, '') + '/' + enc + '.json?' + query;
}

// Session gone (a restart without its sessions, or the end of 12 hours): the login,
// which brings the operator back to this course.
function relogin() {
  location.href = '/operator' + (course ? '?course=' + encodeURIComponent(course) : '');
}

async function send(method, address, body) {
  const init = { method, cache: 'no-store', credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers['Content-Type'] = 'application/json';
    if (mode === 'server') init.headers['X-Horror-Operator'] = '1';
  }
  let res;
  try {
    res = await fetch(address, init);
  } catch (e) {
    throw new HttpError(0, '서버에 연결할 수 없습니다');
  }
  if (res.status === 401 && mode === 'server') { relogin(); throw new HttpError(401, '다시 로그인합니다'); }
  let answer = null;
  try { answer = await res.json(); } catch (e) { answer = null; }
  if (!res.ok) throw new HttpError(res.status, (answer && answer.error) || 'HTTP ' + res.status);
  return answer;
}
const request = (method, path, params, body) => send(method, url(path, params), body);
const api = (method, rest, body) => send(method, '/operator/api/' + encodeURIComponent(course) + '/' + rest, body);

const serverNow = () => Date.now() + offset;
function reference() {
  const e = state && state.event;
  return e && e.state === 'ended' && h.isNum(e.time) ? e.time : serverNow();
}

function cells(t) {
  return [String(t.rank), t.name, t.id, t.stage + '/5', h.scoreText(t), String(t.lives), h.clock(t.lastSeen),
          t.fix ? '±' + Math.round(t.fix.accuracy) + ' m' : '위치 없음', t.scene, h.duration(t.seconds), h.status(t)];
}

function fillRow(tr, values, classes) {
  while (tr.cells.length > values.length) tr.deleteCell(-1);
  values.forEach((v, i) => {
    const td = tr.cells[i] || tr.insertCell(-1);
    if (td.textContent !== v) td.textContent = v;   // text only: names are never markup
    if (td.className !== (classes[i] || '')) td.className = classes[i] || '';
  });
}

function fillBody(tbody, rows, values, classes) {
  rows.forEach((t, i) => {
    const tr = tbody.rows[i] || tbody.insertRow(-1);
    tr.dataset.team = t.id;
    tr.classList.toggle('selected', t.id === selected);
    fillRow(tr, values(t), classes(t));
  });
  while (tbody.rows.length > rows.length) tbody.deleteRow(-1);
}

function renderTables() {
  const head = $('teams').tHead;
  if (!head.rows.length) fillRow(head.insertRow(-1), COLUMNS, []);
  const ref = reference();
  fillBody($('teams').tBodies[0], teams, cells,
           (t) => ['num', 'name', 'id', 'num', 'num', 'num', '', 'num', '', 'num', h.statusClass(t)]);
  fillBody($('board').tBodies[0], teams,
           (t) => [String(t.rank), t.name, h.scoreText(t), t.stage + '/5', h.duration(t.seconds) + (t.finished ? '' : '*'),
                   h.status(t) + (t.finished || t.disqualified ? '' : ' · ' + h.ago(ref - t.lastSeen))],
           (t) => ['num', 'name', 'num', 'num', 'num', h.statusClass(t)]);
  $('skipped').textContent = skipped.length
      ? '형식이 맞지 않는 팀 기록 ' + skipped.length + '개를 건너뛰었습니다: ' + skipped.join(', ') : '';
  const to = $('messageTo');
  const want = [''].concat(teams.map((t) => t.id));
  if (to.options.length !== want.length || want.some((id, i) => to.options[i].value !== id ||
      (i && to.options[i].textContent !== teams[i - 1].name))) {
    const keep = to.value;
    to.replaceChildren(...want.map((id, i) => {
      const o = document.createElement('option');
      o.value = id;
      o.textContent = i ? teams[i - 1].name : '모든 팀';
      return o;
    }));
    to.value = want.includes(keep) ? keep : '';
  }
  const t = teams.find((x) => x.id === selected);
  $('chosen').textContent = t ? t.name + ' (' + h.status(t) + ', ' + h.scoreText(t) + '점)' : '팀을 고르세요';
  $('disqualify').textContent = t && t.disqualified ? '실격 취소' : '실격';
}

function renderPlan() {
  planInfo = plan.render($('plan'), missions, teams, selected, select);
  const noFix = teams.filter((t) => !t.fix).length;
  $('planNote').textContent = (planInfo.hidden ? '이름 ' + planInfo.hidden + '개는 자리가 없어 숨김 (점을 누르면 선택) · ' : '') +
      (noFix ? '위치 없는 팀 ' + noFix + '개' : '');
}

function select(id) {
  selected = selected === id ? '' : id;
  renderTables();
  renderPlan();
  const row = $('teams').querySelector('tr[data-team="' + CSS.escape(selected) + '"]');
  if (row && selected) row.scrollIntoView({ block: 'nearest' });
}
for (const table of ['teams', 'board'])
  $(table).tBodies[0].addEventListener('click', (e) => {
    const tr = e.target.closest('tr[data-team]');
    if (tr) select(tr.dataset.team);
  });

function renderState() {
  if (!state) return;
  const e = state.event;
  const names = { running: '진행 중', paused: '일시 정지', ended: '끝남' };
  $('eventState').textContent = e ? names[e.state] + ' (' + h.clock(e.time) + ')' : '시작 전';
  $('eventState').className = e ? e.state : '';
  $('eventStart').textContent = e && e.state === 'paused' ? '다시 시작' : '시작';
  $('eventStart').disabled = e && e.state === 'running';
  $('eventPause').disabled = !e || e.state !== 'running';
  $('eventEnd').disabled = e && e.state === 'ended';
  const now = serverNow();
  const list = Object.entries(state.messages || {}).sort((a, b) => b[1].time - a[1].time);
  const body = $('messages').tBodies[0];
  body.replaceChildren(...list.map(([id, m]) => {
    const tr = document.createElement('tr');
    const who = m.to ? ((teams.find((t) => t.id === m.to) || { name: m.to }).name) : '모든 팀';
    const left = m.expires - now;
    tr.className = left > 0 ? '' : 'expired';
    const info = document.createElement('td');
    info.textContent = h.clock(m.time) + ' → ' + who + (left > 0 ? ' · ' + Math.ceil(left / 60000) + '분 남음' : ' · 만료');
    const text = document.createElement('td');
    text.textContent = m.text;
    const act = document.createElement('td');
    const b = document.createElement('button');
    b.type = 'button'; b.textContent = '지우기'; b.dataset.message = id;
    act.append(b);
    tr.append(info, text, act);
    return tr;
  }));
  const audit = $('audit').tBodies[0];
  const what = { adjust: '점수 조정', reset: '초기화', disqualify: '실격', reinstate: '실격 취소', start: '행사 시작',
                 pause: '일시 정지', end: '행사 끝' };
  audit.replaceChildren(...(state.audit || []).slice().reverse().map((a) => {
    const tr = document.createElement('tr');
    for (const v of [h.clock(a.time), a.who || '', what[a.what] || a.what, a.name || a.team || '',
                     h.isNum(a.points) ? (a.points > 0 ? '+' : '') + a.points : '', a.why || '']) {
      const td = document.createElement('td');
      td.textContent = v;
      tr.append(td);
    }
    return tr;
  }));
  if (state.board) { $('boardLink').href = state.board; $('boardLink').hidden = false; }
}

async function refreshState() {
  if (mode !== 'server' || !course) return;
  const asked = Date.now();
  const s = await api('GET', 'state');
  offset = s.now - Math.round((asked + Date.now()) / 2);
  state = s;
  settings = { ...settings, ...s.settings };
  lastState = Date.now();
  renderState();
}

async function refresh() {
  if (!course) return;
  try {
    if (mode === 'server' && Date.now() - lastState >= STATE_MS) await refreshState();
    if (mode === 'hosted') {
      const n = (await request('GET', 'notices/' + course)) || {};
      state = { messages: n.messages || {}, event: n.event || null };
      renderState();
    }
    const raw = (await request('GET', 'teams/' + course)) || {};
    const list = [];
    skipped = [];
    const ref = reference();
    for (const [id, node] of Object.entries(raw)) {
      const t = h.parseTeam(id, node);
      if (t) list.push(h.classify(t, ref, settings)); else skipped.push(id);
    }
    teams = h.rank(list);
    renderTables();
    renderPlan();
    $('error').textContent = '';
    down = 0;
    $('status').className = '';
    $('status').textContent = teams.length + '개 팀 · ' + h.clock(Date.now()) + ' 갱신';
  } catch (e) {
    if (e.status === 401) return;
    down = down || Date.now();
    $('status').className = 'down';
    $('status').textContent = e.status === 0
        ? '서버에 연결할 수 없습니다 · ' + Math.round((Date.now() - down) / 1000) + '초째 다시 시도하는 중 (마지막 화면 유지)'
        : '읽지 못했습니다: ' + e.message;
  }
}

async function chooseCourse(key) {
  course = key;
  teams = []; skipped = []; selected = ''; state = null; lastState = 0;
  if (mode === 'server') history.replaceState(null, '', '/operator?course=' + encodeURIComponent(key));
  try { missions = missionsOf(await request('GET', 'pacakge/' + key + '/set')); } catch (e) { missions = []; }
  await refresh();
}

function missionsOf(set) {
  const out = [];
  for (let n = 1; n <= 5; n++) {
    const m = set && set['Mission ' + n];
    if (!m) continue;
    const lat = parseFloat(m['lat' + n]), lon = parseFloat(m['lon' + n]);
    if (!isFinite(lat) || !isFinite(lon) || (lat === 0 && lon === 0)) continue;
    out.push({ number: n, title: String(m['title' + n] || ''), lat, lon });
  }
  return out;
}

async function loadCourses() {
  const keys = Object.keys((await request('GET', 'pacakge', { shallow: 'true' })) || {}).sort();
  const choice = $('course');
  choice.replaceChildren(...keys.map((k) => { const o = document.createElement('option'); o.value = k; o.textContent = k; return o; }));
  const wanted = new URLSearchParams(location.search).get('course');
  if (wanted && keys.includes(wanted)) choice.value = wanted;
  if (choice.value) await chooseCourse(choice.value);
  clearInterval(timer);
  timer = setInterval(refresh, POLL_MS);
}

// A cell a spreadsheet would run as a formula gets a leading apostrophe (as TeamTable's CSV):
// a score below zero stays a number, and one character alone is no formula.
function csvField(v) {
  if (v.length > 1 && /^[=+\-@\t\r]/.test(v) && !/^-?[0-9]+(\.[0-9]+)?$/.test(v)) v = "'" + v;
  return /[",\r\n]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v;
}
window.operatorExport = {
  csv: () => [COLUMNS].concat(teams.map(cells)).map((r) => r.map(csvField).join(',')).join('\r\n') + '\r\n',
  json: () => JSON.stringify({ course, exported: new Date().toISOString(), event: state ? state.event : null,
                               teams: teams.map((t) => ({ rank: t.rank, id: t.id, status: h.status(t), ...t.node })),
                               skipped, audit: state && state.audit ? state.audit : [],
                               messages: state ? state.messages : {} }, null, 2),
  plan: () => planInfo,
};
function download(name, type, text) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}
$('exportCsv').addEventListener('click', () => download('results-' + course + '.csv', 'text/csv;charset=utf-8', '\ufeff' + operatorExport.csv()));
$('exportJson').addEventListener('click', () => download('results-' + course + '.json', 'application/json', operatorExport.json()));
$('print').addEventListener('click', () => window.print());
// The sheet's head: the course, the event's state and when it was printed.
window.addEventListener('beforeprint', () => {
  const e = state && state.event;
  const names = { running: '진행 중', paused: '일시 정지', ended: '끝남 ' + (e ? h.clock(e.time) : '') };
  $('printTitle').textContent = '결과 · ' + course + (e ? ' · 행사 ' + names[e.state] : '') + ' · ' +
      new Date().toLocaleString('ko-KR') + ' 인쇄';
});
$('course').addEventListener('change', (e) => chooseCourse(e.target.value));

function newKey() {
  const abc = '-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz';
  const bytes = crypto.getRandomValues(new Uint8Array(20));
  return Array.from(bytes, (b) => abc[b % 64]).join('');
}
function showResult(id, ok, text) {
  $(id).textContent = text;
  $(id).className = 'result' + (ok ? '' : ' bad');
}
function countMessage() {
  const n = h.characters($('message').value.trim());
  $('count').textContent = n + '/' + settings.messageChars;
  $('count').className = n > settings.messageChars ? 'over' : '';
  return n;
}
$('message').addEventListener('input', countMessage);
$('messageForm').addEventListener('submit', async (e) => {
  e.preventDefault();
  const text = $('message').value.trim();
  if (!text || !course) return;
  const n = countMessage();
  if (n > settings.messageChars) {
    showResult('sent', false, '보내지 못했습니다: 메시지는 1~' + settings.messageChars + '자입니다 (지금 ' + n + '자)');
    return;
  }
  const to = $('messageTo').value, minutes = parseInt($('messageMinutes').value, 10) || settings.messageMinutes;
  try {
    if (mode === 'server') {
      await api('POST', 'message', { text, minutes, ...(to ? { to } : {}) });
      lastState = 0;
    } else {
      const now = Date.now();
      await request('PUT', 'notices/' + course + '/messages/' + newKey(), undefined,
                    { text, time: now, expires: now + minutes * 60000, ...(to ? { to } : {}) });
    }
    showResult('sent', true, h.clock(Date.now()) + ' 보냄');
    $('message').value = '';
    countMessage();
    refresh();
  } catch (err) {
    showResult('sent', false, '보내지 못했습니다: ' + err.message);
  }
});
$('messages').addEventListener('click', async (e) => {
  const id = e.target.dataset && e.target.dataset.message;
  if (!id) return;
  try {
    if (mode === 'server') await api('DELETE', 'message/' + encodeURIComponent(id));
    else await request('DELETE', 'notices/' + course + '/messages/' + id);
    lastState = 0;
    refresh();
  } catch (err) {
    showResult('sent', false, '지우지 못했습니다: ' + err.message);
  }
});

async function setEvent(wanted, question) {
  if (question && !confirm(question)) return;
  try {
    await api('POST', 'event', { state: wanted, reason: $('eventReason').value.trim() });
    $('eventReason').value = '';
    showResult('eventResult', true, '');
    lastState = 0;
    refresh();
  } catch (err) {
    showResult('eventResult', false, err.message);
  }
}
$('eventStart').addEventListener('click', () => setEvent('running'));
$('eventPause').addEventListener('click', () => setEvent('paused'));
$('eventEnd').addEventListener('click', () => setEvent('ended', '행사를 끝낼까요? 이후의 팀 보고는 받지 않고 순위가 굳습니다.'));

async function correct(kind, extra, question) {
  const t = teams.find((x) => x.id === selected);
  if (!t) { showResult('correctResult', false, '표나 배치도에서 팀을 고르세요'); return; }
  if (question && !confirm(t.name + ': ' + question)) return;
  try {
    await api('POST', 'correction', { kind, team: t.id, reason: $('reason').value.trim(), ...extra });
    showResult('correctResult', true, t.name + ': 반영했습니다');
    $('reason').value = '';
    $('points').value = '';
    lastState = 0;
    refresh();
  } catch (err) {
    showResult('correctResult', false, err.message);
  }
}
$('adjust').addEventListener('click', () => {
  const points = Number($('points').value);
  if (!Number.isInteger(points) || points === 0) { showResult('correctResult', false, '점수는 0이 아닌 정수로 적으세요'); return; }
  correct('adjust', { points });
});
$('disqualify').addEventListener('click', () => {
  const t = teams.find((x) => x.id === selected);
  correct(t && t.disqualified ? 'reinstate' : 'disqualify', {}, t && t.disqualified ? null : '실격시킬까요?');
});
$('reset').addEventListener('click', () => correct('reset', {}, '이 팀의 기록을 지우고 휴대폰의 진행을 처음으로 돌릴까요?'));

$('hosted').addEventListener('submit', (e) => {
  e.preventDefault();
  hosted.base = $('dbUrl').value.trim();
  hosted.token = $('dbToken').value;
  localStorage.setItem('horror.dbUrl', hosted.base);  // the address only; the token stays in memory
  loadCourses().catch((err) => { $('error').textContent = '연결하지 못했습니다: ' + err.message; });
});
if (mode === 'server') {
  loadCourses().catch((err) => { $('error').textContent = '읽지 못했습니다: ' + err.message; });
} else {
  $('dbUrl').value = localStorage.getItem('horror.dbUrl') || '';
}
