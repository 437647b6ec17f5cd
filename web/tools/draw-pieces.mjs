// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the piece set, web/pieces/{w,b}{LETTER}.svg, one drawing per piece
// type in a 100 x 100 box. Every piece stands on the same pedestal so the set
// reads as one family; the silhouette above it tells the types apart, and
// the three magicians carry one, two and three stars besides their shapes.
// Run it again after changing a drawing: node tools/draw-pieces.mjs
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const colours = {
  w: { fill: '#fbf7ec', line: '#1d1d1d', mark: '#1d1d1d', accent: '#c9a227' },
  b: { fill: '#2f2c2a', line: '#050505', mark: '#f1ead8', accent: '#d8b23a' },
};

const pedestal = c =>
  `<path d="M24 91h52a5 5 0 0 0 0-10H24a5 5 0 0 0 0 10z" fill="${c.fill}" stroke="${c.line}" stroke-width="3"/>`;

const star = (cx, cy, r, fill) => {
  const pts = [];
  for (let i = 0; i < 10; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    const rr = i % 2 ? r * 0.45 : r;
    pts.push(`${(cx + rr * Math.cos(a)).toFixed(1)},${(cy + rr * Math.sin(a)).toFixed(1)}`);
  }
  return `<polygon points="${pts.join(' ')}" fill="${fill}"/>`;
};

const body = (c, d) => `<path d="${d}" fill="${c.fill}" stroke="${c.line}" stroke-width="3" stroke-linejoin="round"/>`;
// A stroke drawn as a light band with a dark edge, for bows, staves, strings.
const band = (c, d, w = 7) =>
  `<path d="${d}" fill="none" stroke="${c.line}" stroke-width="${w + 4}" stroke-linecap="round"/>` +
  `<path d="${d}" fill="none" stroke="${c.fill}" stroke-width="${w}" stroke-linecap="round"/>`;

const sword = (c, top, bottom) => {
  const len = bottom - top;
  const guard = top + len * 0.68;
  return body(c, `M50 ${top}l9 9v${guard - top - 9}h-18v${-(guard - top - 9)}z`) +
    body(c, `M31 ${guard}h38a3 3 0 0 1 0 7H31a3 3 0 0 1 0-7z`) +
    body(c, `M46 ${guard + 7}h8v${bottom - guard - 13}h-8z`) +
    `<circle cx="50" cy="${bottom - 3}" r="5" fill="${c.fill}" stroke="${c.line}" stroke-width="3"/>` +
    `<path d="M50 ${top + 8}V${guard - 3}" stroke="${c.mark}" stroke-width="2"/>`;
};

const hat = (c, tipX, tipY, brimY, halfWidth) =>
  body(c, `M${tipX} ${tipY}C${tipX - 6} ${tipY + 20} ${50 - halfWidth + 8} ${brimY - 18} ${50 - halfWidth + 6} ${brimY}H${50 + halfWidth - 6}C${50 + halfWidth - 10} ${brimY - 22} ${tipX + 4} ${tipY + 18} ${tipX} ${tipY}z`) +
  body(c, `M${50 - halfWidth} ${brimY}h${2 * halfWidth}a4 4 0 0 1 0 8H${50 - halfWidth}a4 4 0 0 1 0-8z`);

const crown = (c, top, bottom, left, right) => {
  const w = right - left, mid = (left + right) / 2, band = bottom - 9;
  return body(c, `M${left + 3} ${band}L${left} ${top + 10}L${left + w * 0.25} ${top + (band - top) * 0.55}L${mid} ${top}L${right - w * 0.25} ${top + (band - top) * 0.55}L${right} ${top + 10}L${right - 3} ${band}z`) +
    body(c, `M${left + 2} ${band}h${w - 4}v9H${left + 2}z`) +
    `<circle cx="${mid}" cy="${band + 4.5}" r="2.6" fill="${c.accent}"/>` +
    [left, mid, right].map(x => `<circle cx="${x}" cy="${x === mid ? top : top + 10}" r="3.6" fill="${c.accent}" stroke="${c.line}" stroke-width="2"/>`).join('');
};

const bow = (c, top, bottom, x) =>
  band(c, `M${x} ${top}Q${x + 52} ${(top + bottom) / 2} ${x} ${bottom}`) +
  `<path d="M${x} ${top}V${bottom}" stroke="${c.line}" stroke-width="2.5"/>` +
  band(c, `M${x - 12} ${(top + bottom) / 2}H${x + 36}`, 4) +
  body(c, `M${x + 44} ${(top + bottom) / 2}l-10 -7v14z`);

const drawings = {
  // Sword: a blade standing on its hilt.
  S: c => sword(c, 8, 80),
  // Magician1: a short pointed hat with one star.
  G: c => hat(c, 50, 22, 66, 24) + star(50, 52, 6, c.mark),
  // Magician: a tall bent hat and a staff with an orb, two stars.
  M: c => band(c, 'M80 24V80', 5) + `<circle cx="80" cy="20" r="7" fill="${c.accent}" stroke="${c.line}" stroke-width="3"/>` +
    hat(c, 58, 8, 68, 26) + star(42, 54, 5, c.mark) + star(56, 42, 5, c.mark),
  // Magician2: the tall hat with a great star on its tip, a staff on each side, three stars.
  H: c => band(c, 'M18 30V80', 5) + band(c, 'M82 30V80', 5) +
    `<circle cx="18" cy="26" r="6" fill="${c.accent}" stroke="${c.line}" stroke-width="3"/>` +
    `<circle cx="82" cy="26" r="6" fill="${c.accent}" stroke="${c.line}" stroke-width="3"/>` +
    hat(c, 50, 16, 68, 25) + star(50, 13, 11, c.line) + star(50, 13, 8, c.accent) +
    star(40, 58, 4.5, c.mark) + star(50, 44, 4.5, c.mark) + star(60, 58, 4.5, c.mark),
  // Assassin: a hood with a dark face and two eye slits, a dagger at the side.
  N: c => body(c, 'M50 8C28 8 20 34 24 58L20 81H80L76 58C80 34 72 8 50 8z') +
    `<ellipse cx="50" cy="44" rx="14" ry="17" fill="${c.line}"/>` +
    `<path d="M42 42l6 2M58 42l-6 2" stroke="${c.accent}" stroke-width="3" stroke-linecap="round"/>` +
    body(c, 'M70 48l14-22 2 2-10 24z'),
  // Archer: a drawn bow with its arrow.
  A: c => bow(c, 10, 80, 30),
  // Warrior: a shield with a cross.
  W: c => body(c, 'M50 8L82 18C82 50 70 70 50 82C30 70 18 50 18 18z') +
    `<path d="M50 18V72M28 34H72" stroke="${c.mark}" stroke-width="5" stroke-linecap="round"/>`,
  // Bondsman: a plain figure with a ring of chain at the neck.
  F: c => body(c, 'M34 81C34 60 38 48 50 46C62 48 66 60 66 81z') +
    `<circle cx="50" cy="30" r="13" fill="${c.fill}" stroke="${c.line}" stroke-width="3"/>` +
    `<ellipse cx="50" cy="47" rx="10" ry="4" fill="none" stroke="${c.mark}" stroke-width="3"/>` +
    `<path d="M50 51v10" stroke="${c.mark}" stroke-width="3"/><circle cx="50" cy="65" r="3.5" fill="none" stroke="${c.mark}" stroke-width="2.5"/>`,
  // Vorn: the full crown.
  K: c => crown(c, 14, 80, 16, 84),
  // Vorn_archer: a small crown above a bow.
  J: c => bow(c, 42, 82, 30) + crown(c, 6, 42, 26, 74),
  // Vorn_sword: a small crown above a sword.
  I: c => sword(c, 40, 82) + crown(c, 6, 42, 26, 74),
};

const here = dirname(fileURLToPath(import.meta.url));
for (const [letter, draw] of Object.entries(drawings))
  for (const [side, c] of Object.entries(colours)) {
    const svg = `<?xml version="1.0" encoding="UTF-8"?>\n<!-- SPDX-License-Identifier: GPL-3.0-or-later -->\n` +
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">` +
      (letter === 'S' || letter === 'W' || letter === 'K' ? '' : pedestal(c)) + draw(c) + `</svg>\n`;
    writeFileSync(join(here, '..', 'pieces', `${side}${letter}.svg`), svg);
  }
