// Line charts as SVG, drawn here: one figure against the swept stage's pressure, a circle at
// each point (its value in a tooltip), a gap where a point met a fault, and a dashed line at the
// case's own pressure.
(function (root) {
  'use strict';

  const SVG = 'http://www.w3.org/2000/svg';
  const WIDTH = 640;
  const HEIGHT = 210;
  const MARGIN = { left: 64, right: 16, top: 26, bottom: 36 };

  // Ticks at 1, 2 or 5 times a power of ten, about count of them across [low, high].
  function ticks(low, high, count) {
    if (!(high > low)) {
      return [low];
    }
    const raw = (high - low) / count;
    const power = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
    const list = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
      list.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    }
    return list;
  }

  function label(value) {
    return Number(value.toPrecision(6)).toString();
  }

  function element(name, attributes, parent) {
    const e = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) {
      e.setAttribute(key, value);
    }
    if (parent) {
      parent.appendChild(e);
    }
    return e;
  }

  function text(content, attributes, parent) {
    const t = element('text', attributes, parent);
    t.textContent = content;
    return t;
  }

  // points: [{ x, y, atCase }], y null where the point met a fault; format(value) writes a
  // value for the tooltips.
  function lineChart({ title, xLabel, points, caseX, format }) {
    const svg = element('svg', {
      viewBox: `0 0 ${WIDTH} ${HEIGHT}`, role: 'img', 'aria-label': `${title} against ${xLabel}`,
    });
    element('title', {}, svg).textContent = `${title} against ${xLabel}`;
    const shown = points.filter((p) => p.y !== null && Number.isFinite(p.y));
    const xs = points.map((p) => p.x);
    const ys = shown.map((p) => p.y);
    const xLow = Math.min(...xs);
    const xHigh = Math.max(...xs);
    let yLow = ys.length ? Math.min(...ys) : 0;
    let yHigh = ys.length ? Math.max(...ys) : 1;
    if (yHigh === yLow) {
      const pad = Math.abs(yLow) * 0.01 || 1;
      yLow -= pad;
      yHigh += pad;
    }
    const pad = (yHigh - yLow) * 0.06;
    yLow -= pad;
    yHigh += pad;
    const left = MARGIN.left;
    const right = WIDTH - MARGIN.right;
    const top = MARGIN.top;
    const bottom = HEIGHT - MARGIN.bottom;
    const sx = (x) => left + ((x - xLow) / (xHigh - xLow || 1)) * (right - left);
    const sy = (y) => bottom - ((y - yLow) / (yHigh - yLow)) * (bottom - top);

    text(title, { x: left, y: 16, class: 'plot-title' }, svg);
    element('rect', {
      x: left, y: top, width: right - left, height: bottom - top, class: 'plot-frame',
    }, svg);
    const axis = element('g', { class: 'plot-axis' }, svg);
    for (const t of ticks(yLow, yHigh, 4)) {
      element('line', { x1: left, x2: right, y1: sy(t), y2: sy(t), class: 'plot-grid' }, axis);
      text(label(t), { x: left - 6, y: sy(t) + 4, 'text-anchor': 'end' }, axis);
    }
    for (const t of ticks(xLow, xHigh, 6)) {
      element('line', { x1: sx(t), x2: sx(t), y1: top, y2: bottom, class: 'plot-grid' }, axis);
      text(label(t), { x: sx(t), y: bottom + 15, 'text-anchor': 'middle' }, axis);
    }
    text(xLabel, { x: (left + right) / 2, y: HEIGHT - 4, 'text-anchor': 'middle' }, axis);
    if (caseX !== undefined && caseX >= xLow && caseX <= xHigh) {
      element('line', {
        x1: sx(caseX), x2: sx(caseX), y1: top, y2: bottom, class: 'plot-case',
      }, svg);
    }

    // A fault breaks the line: each run of computed points is a line of its own.
    let run = [];
    const runs = [run];
    for (const p of points) {
      if (p.y === null || !Number.isFinite(p.y)) {
        run = [];
        runs.push(run);
      } else {
        run.push(p);
      }
    }
    for (const r of runs.filter((r) => r.length > 1)) {
      element('polyline', {
        points: r.map((p) => `${sx(p.x).toFixed(2)},${sy(p.y).toFixed(2)}`).join(' '),
        class: 'plot-line',
      }, svg);
    }
    for (const p of shown) {
      const c = element('circle', {
        cx: sx(p.x).toFixed(2), cy: sy(p.y).toFixed(2), r: p.atCase ? 4.5 : 3,
        class: p.atCase ? 'point at-case' : 'point',
      }, svg);
      element('title', {}, c).textContent = `${format(p.x)}: ${format(p.y)}`;
    }
    return svg;
  }

  root.sepflashPlot = { lineChart, ticks };
})(typeof self !== 'undefined' ? self : this);
