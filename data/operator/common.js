'use strict';
// What the operator's page and the big screen share: reading a team node, the
// leaderboard rule and the texts of times. The same rule ranks `horror course results`
// (src/operator/TeamTable.cpp); docs/operator.md "The leaderboard" writes it down.
const horror = (() => {
  const pad2 = (n) => String(n).padStart(2, '0');
  const isNum = (v) => typeof v === 'number' && isFinite(v);

  function clock(ms) {
    if (!isNum(ms) || ms <= 0) return '-';
    const d = new Date(ms);
    return pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
  }
  function duration(seconds) {
    const s = Math.max(0, Math.round(seconds));
    if (s >= 3600) return Math.floor(s / 3600) + '시간 ' + pad2(Math.floor(s / 60) % 60) + '분 ' + pad2(s % 60) + '초';
    return Math.floor(s / 60) + '분 ' + pad2(s % 60) + '초';
  }
  // "N분 전" from an age in ms.
  function ago(ms) {
    if (!isNum(ms)) return '-';
    const s = Math.max(0, Math.floor(ms / 1000));
    if (s < 60) return s + '초 전';
    if (s < 3600) return Math.floor(s / 60) + '분 전';
    return Math.floor(s / 3600) + '시간 ' + (Math.floor(s / 60) % 60) + '분 전';
  }

  // A team node as the game writes it (and the server stamps it); null when malformed.
  function parseTeam(id, n) {
    if (!n || typeof n !== 'object' || Array.isArray(n)) return null;
    if (typeof n.name !== 'string' || !Number.isInteger(n.stage) || n.stage < 0 || n.stage > 5) return null;
    if (!isNum(n.score) || !isNum(n.lives) || !isNum(n.start) || !isNum(n.updated)) return null;
    if (n.finish !== undefined && !isNum(n.finish)) return null;
    let fix = null;
    if (n.fix !== undefined) {
      const f = n.fix;
      if (!f || !isNum(f.lat) || !isNum(f.lon) || !isNum(f.accuracy) || !isNum(f.time)) return null;
      fix = f;
    }
    const op = n.operator && typeof n.operator === 'object' ? n.operator : {};
    const adjust = isNum(op.adjust) ? op.adjust : 0;
    const trail = Array.isArray(n.trail) ? n.trail.filter((p) => p && isNum(p.lat) && isNum(p.lon)) : [];
    const seconds = ((isNum(n.finish) ? n.finish : n.updated) - n.start) / 1000;
    return { id, name: n.name, stage: n.stage, reported: n.score, adjust, score: n.score + adjust, lives: n.lives,
             updated: n.updated, lastSeen: isNum(n.received) ? n.received : n.updated, byServer: isNum(n.received),
             scene: typeof n.scene === 'string' ? n.scene : '', fix, trail, seconds: Math.max(0, seconds),
             finished: isNum(n.finish), disqualified: op.disqualified === true, activity: 0, node: n };
  }

  const ACTIVE = 0, QUIET = 1, LOST = 2;
  // `ref`: the server's time now, or the event's end once it has ended (the table freezes).
  function classify(t, ref, settings) {
    if (t.finished || !isNum(ref)) { t.activity = ACTIVE; return t; }
    const age = ref - t.lastSeen;
    t.activity = age >= settings.lostAfterMinutes * 60000 ? LOST : age >= settings.quietAfterMinutes * 60000 ? QUIET : ACTIVE;
    return t;
  }
  function status(t) {
    if (t.disqualified) return '실격';
    if (t.finished) return '완료';
    return ['진행 중', '조용함', '연락 끊김'][t.activity];
  }
  const statusClass = (t) => (t.disqualified ? 'out' : t.finished ? 'done' : ['active', 'quiet', 'lost'][t.activity]);

  // Disqualified last; score higher first; finished first, shorter time first; unfinished:
  // more missions, then active before quiet before lost, then shorter time; name; id.
  function compare(a, b) {
    if (a.disqualified !== b.disqualified) return a.disqualified ? 1 : -1;
    if (a.score !== b.score) return b.score - a.score;
    if (a.finished !== b.finished) return a.finished ? -1 : 1;
    if (!a.finished) {
      if (a.stage !== b.stage) return b.stage - a.stage;
      if (a.activity !== b.activity) return a.activity - b.activity;
    }
    if (a.seconds !== b.seconds) return a.seconds - b.seconds;
    if (a.name !== b.name) return a.name < b.name ? -1 : 1;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  }
  function rank(list) {
    list.sort(compare);
    list.forEach((t, i) => { t.rank = i + 1; });
    return list;
  }
  function scoreText(t) {
    return String(t.score) + (t.adjust ? ' (' + (t.adjust > 0 ? '+' : '') + t.adjust + ')' : '');
  }
  // Code points, as the server counts a message.
  const characters = (s) => Array.from(s).length;

  return { pad2, isNum, clock, duration, ago, parseTeam, classify, status, statusClass, rank, compare, scoreText,
           characters, ACTIVE, QUIET, LOST };
})();
