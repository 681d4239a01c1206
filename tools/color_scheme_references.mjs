// Computes the reference colours that toolkit/test/color_scheme_test.cpp
// checks our tonal-spot scheme against, with the public colour utilities
// package from the npm registry. Run once, from a folder outside the repo:
//
//   mkdir -p /tmp/refs && cd /tmp/refs
//   npm pack @material/material-color-utilities@0.3.0 && tar xzf material-*.tgz
//   node <repo>/tools/color_scheme_references.mjs /tmp/refs/package \
//       > <repo>/toolkit/test/data/color_scheme_references.json
//
// Only this script and its output are kept in the repo.
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const root = process.argv[2];
if (!root) {
  console.error('usage: node color_scheme_references.mjs <unpacked package folder>');
  process.exit(2);
}
const lib = await import(pathToFileURL(path.join(root, 'index.js')).href);
const { Hct, SchemeTonalSpot, MaterialDynamicColors } = lib;

const seeds = [0xff3d5afe, 0xff6750a4, 0xffb33b15];
const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'background', 'onBackground', 'surface', 'onSurface', 'surfaceVariant', 'onSurfaceVariant',
  'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow',
  'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest',
  'inverseSurface', 'inverseOnSurface', 'outline', 'outlineVariant', 'shadow', 'scrim',
  'surfaceTint',
];
const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

// A few HCT round trips too, so the colour space is checked on its own.
const hctProbes = [0xff3d5afe, 0xff000000, 0xffffffff, 0xff00ff00, 0xff123456, 0xfff0e0d0];

const out = { seeds: [], hct: [] };
for (const seed of seeds) {
  for (const dark of [false, true]) {
    const scheme = new SchemeTonalSpot(Hct.fromInt(seed), dark, 0.0);
    const colours = {};
    for (const role of roles) colours[role] = hex(MaterialDynamicColors[role].getArgb(scheme));
    out.seeds.push({ seed: hex(seed), dark, colours });
  }
}
for (const argb of hctProbes) {
  const h = Hct.fromInt(argb);
  out.hct.push({ argb: hex(argb), hue: h.hue, chroma: h.chroma, tone: h.tone });
}
// Colours made from hue, chroma and tone (the solver's direction).
for (const [hue, chroma, tone] of [[282.8, 36, 40], [25, 84, 40], [120, 200, 50], [0, 0, 50], [300, 60, 95]]) {
  out.hct.push({ hue, chroma, tone, solved: hex(Hct.from(hue, chroma, tone).toInt()) });
}
console.log(JSON.stringify(out, null, 1));
