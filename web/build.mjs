// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the page into dist/: index.html, one script bundle, one style
// sheet (chessgroundx's base rules and ours) and the piece drawings.
import { build } from 'esbuild';
import { cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const dist = join(here, 'dist');
rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });

await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  sourcemap: true,
  target: 'es2020',
  outfile: join(dist, 'app.js'),
  legalComments: 'eof',
});

const base = readFileSync(join(here, 'node_modules', 'chessgroundx', 'assets', 'chessground.base.css'), 'utf8');
writeFileSync(join(dist, 'app.css'), base + '\n' + readFileSync(join(here, 'src', 'app.css'), 'utf8'));
cpSync(join(here, 'index.html'), join(dist, 'index.html'));
cpSync(join(here, 'pieces'), join(dist, 'pieces'), { recursive: true });
