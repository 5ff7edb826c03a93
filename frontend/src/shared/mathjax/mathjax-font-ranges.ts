// The font's further ranges, each its own chunk, loaded when a formula first needs it: most
// formulas need none, and all of them together are 9.6 MB for the web view to hand over and
// evaluate. Each file registers its glyphs with the font of mathjax-engine.ts.
const RANGES = import.meta.glob("/node_modules/@mathjax/mathjax-newcm-font/svg/dynamic/*.js");
const BY_FILE = new Map(Object.entries(RANGES).map(([path, load]) => [path.slice(path.lastIndexOf("/") + 1), load]));

/** Loads the range MathJax names ("[mathjax-newcm]/svg/dynamic/latin.js" and the like). */
export function loadFontRange(name: string): Promise<unknown> {
  const load = BY_FILE.get(name.slice(name.lastIndexOf("/") + 1));
  return load ? load() : Promise.reject(new Error(`No font range ${name}.`));
}
