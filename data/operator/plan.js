'use strict';
// The plan: local metres around the middle of the mission points (east right, north
// up), the mission points, each team's trail and dot, and its name placed at the dot
// where it overlaps no other name, dot or mission (a leader line when it had to move
// away). A name with no free place within kReach px is not drawn; its dot keeps the
// name as its tooltip, and a selected team's name is placed first, so it always shows.
const plan = (() => {
  const SVG = 'http://www.w3.org/2000/svg';
  const SIZE = 600, DOT = 6, REACH = 40, LINE = 15;
  const measure = document.createElement('canvas').getContext('2d');
  const widths = new Map();
  function textWidth(text, px) {
    const key = px + ' ' + text;
    if (!widths.has(key)) {
      measure.font = px + 'px sans-serif';
      widths.set(key, Math.ceil(measure.measureText(text).width) + 2);
    }
    return widths.get(key);
  }
  function el(name, attrs, text) {
    const e = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  const hue = (id) => { let h = 0; for (const c of id) h = (h * 31 + c.charCodeAt(0)) % 360; return h; };

  function projector(points) {
    const use = points.length ? points : [{ lat: 0, lon: 0 }];
    const lat0 = use.reduce((s, p) => s + p.lat, 0) / use.length;
    const lon0 = use.reduce((s, p) => s + p.lon, 0) / use.length;
    const k = Math.cos(lat0 * Math.PI / 180);
    return (lat, lon) => ({ x: (lon - lon0) * 111320 * k, y: (lat - lat0) * 110540 });
  }

  const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  // Distance from a point to a box (0 inside).
  function gap(px, py, b) {
    const dx = Math.max(b.x - px, 0, px - (b.x + b.w)), dy = Math.max(b.y - py, 0, py - (b.y + b.h));
    return Math.hypot(dx, dy);
  }
  // Candidate boxes of width w around (x, y): beside, above and below first, then further out.
  function* candidates(x, y, w, h) {
    for (const d of [0, 6, 12, 20, 28]) {
      const r = DOT + 3 + d;
      yield { x: x + r, y: y - h / 2, w, h };
      yield { x: x - r - w, y: y - h / 2, w, h };
      yield { x: x - w / 2, y: y - r - h, w, h };
      yield { x: x - w / 2, y: y + r, w, h };
      yield { x: x + r * 0.7, y: y - r * 0.7 - h, w, h };
      yield { x: x - r * 0.7 - w, y: y - r * 0.7 - h, w, h };
      yield { x: x + r * 0.7, y: y + r * 0.7, w, h };
      yield { x: x - r * 0.7 - w, y: y + r * 0.7, w, h };
    }
  }
  // Greedy placement: each label takes its first free candidate. `items`: {x, y, text, px}.
  function place(items, fixed) {
    const taken = fixed.slice();
    const out = [];
    for (const it of items) {
      const w = textWidth(it.text, it.px), h = it.px + 3;
      let box = null;
      for (const c of candidates(it.x, it.y, w, h)) {
        if (c.x < 0 || c.y < 0 || c.x + c.w > SIZE || c.y + c.h > SIZE) continue;
        if (gap(it.x, it.y, c) > REACH) continue;
        if (taken.some((t) => t.owner !== it && overlaps(t, c))) continue;
        box = c;
        break;
      }
      if (box) taken.push(box);
      out.push({ item: it, box });
    }
    return out;
  }

  // Draws into `svg`. `teams`: ranked rows with fix and trail; `selected`: a team id or ''.
  // Answers {placed, hidden}: the labels drawn and those left out for want of room.
  function render(svg, missions, teams, selected, onSelect) {
    const project = projector(missions);
    const pts = missions.map((m) => ({ ...project(m.lat, m.lon), m }));
    const withFix = teams.filter((t) => t.fix);
    let half = 20;
    for (const p of pts) half = Math.max(half, Math.abs(p.x) * 1.25 + 10, Math.abs(p.y) * 1.25 + 10);
    const missionHalf = half;
    const teamPts = withFix.map((t) => ({ ...project(t.fix.lat, t.fix.lon), t }));
    // Teams far outside the course do not shrink it to a dot: they sit at the edge.
    for (const p of teamPts) {
      const far = Math.max(Math.abs(p.x), Math.abs(p.y));
      if (far <= missionHalf * 3) half = Math.max(half, Math.abs(p.x) * 1.1 + 10, Math.abs(p.y) * 1.1 + 10);
    }
    const scale = SIZE / (2 * half);
    const clampPx = (v) => Math.min(SIZE - DOT - 1, Math.max(DOT + 1, v));
    const sx = (x) => clampPx(SIZE / 2 + x * scale), sy = (y) => clampPx(SIZE / 2 - y * scale);
    svg.replaceChildren();
    const step = [5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000].find((s) => s * scale >= 60) || 10000;
    const grid = el('g', { class: 'grid' });
    for (let v = -Math.floor(half / step) * step; v <= half; v += step) {
      grid.append(el('line', { x1: SIZE / 2 + v * scale, x2: SIZE / 2 + v * scale, y1: 0, y2: SIZE }));
      grid.append(el('line', { y1: SIZE / 2 - v * scale, y2: SIZE / 2 - v * scale, x1: 0, x2: SIZE }));
    }
    svg.append(grid, el('text', { class: 'scale', x: 6, y: SIZE - 8 }, '격자 ' + step + ' m'));

    const fixed = [];  // boxes no label may cover: dots and mission marks
    for (const p of pts) {
      const x = sx(p.x), y = sy(p.y);
      svg.append(el('circle', { class: 'mission', cx: x.toFixed(1), cy: y.toFixed(1), r: 9, 'data-mission': p.m.number }));
      fixed.push({ x: x - 9, y: y - 9, w: 18, h: 18 });
    }
    const dots = teamPts.map((p) => ({ x: sx(p.x), y: sy(p.y), t: p.t, off: Math.max(Math.abs(p.x), Math.abs(p.y)) > half }));
    for (const d of dots) fixed.push({ x: d.x - DOT, y: d.y - DOT, w: 2 * DOT, h: 2 * DOT, owner: null });

    const trails = el('g', { class: 'trails' });
    for (const p of teamPts) {
      if (p.t.trail.length < 2) continue;
      const line = p.t.trail.map((q) => { const m = project(q.lat, q.lon); return sx(m.x).toFixed(1) + ',' + sy(m.y).toFixed(1); });
      trails.append(el('polyline', { points: line.join(' '), stroke: 'hsl(' + hue(p.t.id) + ',70%,60%)',
                                     class: 'trail' + (p.t.id === selected ? ' selected' : ''), 'data-team': p.t.id }));
    }
    svg.append(trails);

    // Mission names first, then the selected team, then teams from the centre outwards.
    const missionItems = pts.map((p) => ({ x: sx(p.x), y: sy(p.y), text: p.m.number + ' ' + p.m.title, px: 13, mission: true }));
    const teamItems = dots.map((d) => ({ x: d.x, y: d.y, text: d.t.name + (d.off ? ' (밖)' : ''), px: 12, t: d.t }));
    teamItems.sort((a, b) => (b.t.id === selected) - (a.t.id === selected) ||
                             Math.hypot(a.x - SIZE / 2, a.y - SIZE / 2) - Math.hypot(b.x - SIZE / 2, b.y - SIZE / 2));
    const placed = place(missionItems.concat(teamItems), fixed);
    const labels = el('g', { class: 'labels' });
    let shown = 0, hidden = 0;
    for (const { item, box } of placed) {
      if (!box) { if (!item.mission) hidden++; continue; }
      if (!item.mission) shown++;
      const g = gap(item.x, item.y, box);
      if (g > DOT + 5) {
        const nx = Math.min(Math.max(item.x, box.x), box.x + box.w), ny = Math.min(Math.max(item.y, box.y), box.y + box.h);
        labels.append(el('line', { class: 'leader', x1: item.x.toFixed(1), y1: item.y.toFixed(1), x2: nx.toFixed(1), y2: ny.toFixed(1) }));
      }
      const attrs = { class: item.mission ? 'mission-label' : 'team-label' + (item.t.id === selected ? ' selected' : ''),
                      x: (box.x + 1).toFixed(1), y: (box.y + box.h - 3).toFixed(1),
                      'data-box': [box.x, box.y, box.w, box.h].map((v) => v.toFixed(1)).join(',') };
      if (!item.mission) attrs['data-team'] = item.t.id;
      labels.append(el('text', attrs, item.text));
    }
    for (const d of dots) {
      const c = el('circle', { class: 'team ' + horror.statusClass(d.t) + (d.t.id === selected ? ' selected' : ''),
                               cx: d.x.toFixed(1), cy: d.y.toFixed(1), r: d.t.id === selected ? DOT + 2 : DOT,
                               fill: 'hsl(' + hue(d.t.id) + ',70%,60%)', 'data-team': d.t.id });
      c.append(el('title', {}, d.t.name + ' · ' + horror.status(d.t)));
      labels.append(c);
    }
    svg.append(labels);
    svg.onclick = (e) => {
      const id = e.target && e.target.getAttribute && e.target.getAttribute('data-team');
      if (id) onSelect(id);
    };
    return { placed: shown, hidden };
  }

  return { render, textWidth, LINE };
})();
