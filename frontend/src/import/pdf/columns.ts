// Side-by-side text columns. Lines of two columns share baselines, so grouping by baseline
// alone would read across the gutter; a band of lines that all keep clear of one gutter is
// read column by column instead.
import type { Box } from "../../shared/pdf";
import { countBelow } from "../../shared/count-below";
import { bottom, right } from "./geometry";
import { gapsOf, groupLines, wideGap, type Line } from "./group-lines";

export interface ColumnBand {
  top: number;
  bottom: number;
  /** The gutter's x: no line of the band crosses it. The bands of a page share it. */
  gutter: number;
}

/** Lines on each side of the gutter that make a band. */
const MIN_SPLIT_LINES = 3;

/** The widest stretch of `boxes` (of one line) without a wide gap: a justified line split into words is one stretch. */
function widestStretch(boxes: readonly Box[], size: number): number {
  const ordered = [...boxes].sort((a, b) => a.x - b.x);
  let widest = 0;
  let start = 0;
  for (let index = 0; index < ordered.length; index++) {
    if (index === 0 || wideGap(ordered[index]!.x - right(ordered[index - 1]!), size)) start = ordered[index]!.x;
    widest = Math.max(widest, right(ordered[index]!) - start);
  }
  return widest;
}

const crosses = (box: Box, gutter: number) => box.x < gutter - 1 && right(box) > gutter + 1;
const crossesLine = (line: Line, gutter: number) => line.boxes.some((box) => crosses(box, gutter));

/** A line's gaps as spans that never overlap (touching ones merged), so a point meets a line once. */
function disjointSpans(gaps: readonly [number, number][]): [number, number][] {
  const spans: [number, number][] = [];
  for (const [start, end] of gaps) {
    const last = spans[spans.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else spans.push([start, end]);
  }
  return spans;
}

/**
 * The gutter that most lines keep a gap across. Each candidate is counted against the sorted
 * ends of all gaps, so a page of many gaps costs their number times its logarithm.
 */
function bestGutter(lines: readonly Line[], W: number): number | null {
  const lineGaps = lines.map(gapsOf);
  const spans = lineGaps.flatMap(disjointSpans);
  const starts = spans.map(([start]) => start).sort((a, b) => a - b);
  const ends = spans.map(([, end]) => end).sort((a, b) => a - b);
  // Spans that start at or before the point, less those that end before it.
  const linesAcross = (point: number) => countBelow(starts, point, true) - countBelow(ends, point);
  let best: number | null = null;
  let bestCount = 0;
  for (const [start, end] of lineGaps.flat()) {
    if (end <= 0.3 * W || start >= 0.7 * W) continue;
    const middle = Math.min(Math.max((start + end) / 2, 0.3 * W), 0.7 * W);
    const count = linesAcross(middle);
    if (count > bestCount) [best, bestCount] = [middle, count];
  }
  return bestCount >= MIN_SPLIT_LINES ? best : null;
}

/**
 * A gutter too narrow to show as a wide gap in a line, or between columns whose baselines
 * drift apart: just left of the x in the middle of the page at which the most lines start a box.
 */
function columnStartGutter(lines: readonly Line[], W: number): number | null {
  const starts = new Map<number, number>();
  for (const line of lines) {
    const xs = new Set(line.boxes.filter((box) => box.x > 0.3 * W && box.x < 0.7 * W).map((box) => Math.round(box.x)));
    for (const x of xs) starts.set(x, (starts.get(x) ?? 0) + 1);
  }
  let best: number | null = null;
  let bestCount = 0;
  for (const [x, count] of starts) {
    // Starts a point apart are one edge, rounded either way.
    const near = count + (starts.get(x + 1) ?? 0);
    if (near > bestCount) [best, bestCount] = [x, near];
  }
  return best !== null && bestCount >= MIN_SPLIT_LINES ? best - 2 : null;
}

/** Bands of `lines` read as two columns; `barriers` (tables, figures) that cross the gutter end a band. */
export function findColumnBands(lines: readonly Line[], barriers: readonly Box[], W: number): ColumnBand[] {
  const wide = bestGutter(lines, W);
  const bands = wide === null ? [] : bandsAt(wide, lines, barriers, W);
  if (bands.length > 0) return bands;
  const narrow = columnStartGutter(lines, W);
  return narrow === null ? [] : bandsAt(narrow, lines, barriers, W);
}

/** How the lines of a run stand about a gutter: with text left of it, and with text on both sides on one baseline; the widest text of each side. */
interface Sides {
  left: number;
  shared: number;
  leftWidth: number;
  rightWidth: number;
}

function sidesOf(run: readonly Line[], gutter: number, leftWidth: number, rightWidth: number): Sides {
  const sides = { left: 0, shared: 0, leftWidth, rightWidth };
  for (const line of run) {
    if (!line.boxes.some((box) => right(box) <= gutter)) continue;
    sides.left++;
    if (line.boxes.some((box) => box.x >= gutter)) sides.shared++;
  }
  return sides;
}

/**
 * Rows of a label and its text (a CV's dates beside what was done, a form's fields): most
 * lines on the left have text on the same baseline right of the gap, and the labels are
 * narrow beside that text. Columns are alike in width, or part their baselines.
 */
const looksLikeRows = ({ left, shared, leftWidth, rightWidth }: Sides) => shared >= 0.5 * left && leftWidth < 0.6 * rightWidth;

function bandsAt(gutter: number, lines: readonly Line[], barriers: readonly Box[], W: number): ColumnBand[] {
  const walk = [
    ...lines.map((line) => ({ box: line as Box, line: line as Line | null })),
    ...barriers.filter((box) => crosses(box, gutter)).map((box) => ({ box, line: null })),
  ].sort((a, b) => a.box.y - b.box.y);
  const bands: ColumnBand[] = [];
  let run: Line[] = [];
  const closeRun = () => {
    // Each side's lines, and its widest stretch of text: a column, not a row of labels.
    const side = (onSide: (box: Box) => boolean) => {
      const stretches = run.map((line) => widestStretch(line.boxes.filter(onSide), line.size)).filter((width) => width > 0);
      return { lines: stretches.length, width: Math.max(0, ...stretches) };
    };
    const leftSide = side((b) => right(b) <= gutter);
    const rightSide = side((b) => b.x >= gutter);
    const columns = Math.min(leftSide.lines, rightSide.lines) >= MIN_SPLIT_LINES && leftSide.width > 0.2 * W && rightSide.width > 0.2 * W;
    if (columns && !looksLikeRows(sidesOf(run, gutter, leftSide.width, rightSide.width))) {
      bands.push({ top: Math.min(...run.map((l) => l.y)), bottom: Math.max(...run.map(bottom)), gutter });
    }
    run = [];
  };
  for (const { line } of walk) {
    if (line === null || crossesLine(line, gutter)) closeRun();
    else run.push(line);
  }
  closeRun();
  return bands;
}

/** Bands by their tops, with the lowest bottom reached so far at each, for a search by position. */
interface BandIndex {
  tops: number[];
  reach: number[];
}

const bandIndexes = new WeakMap<readonly ColumnBand[], BandIndex>();

function indexOf(bands: readonly ColumnBand[]): BandIndex {
  let index = bandIndexes.get(bands);
  if (!index) {
    const reach: number[] = [];
    for (const band of bands) reach.push(Math.max(band.bottom, reach[reach.length - 1] ?? -Infinity));
    index = { tops: bands.map((band) => band.top), reach };
    bandIndexes.set(bands, index);
  }
  return index;
}

/** The band that holds `box`; a line is judged by its own boxes, which may stand on both sides. */
export function bandOf(box: Box | Line, bands: readonly ColumnBand[]): ColumnBand | null {
  const middle = box.y + box.height / 2;
  const clear = (gutter: number) => ("boxes" in box ? !crossesLine(box, gutter) : !crosses(box, gutter));
  // Bands are made top to bottom: the first that reaches down to the middle holds it when it
  // starts above it, and no later band does otherwise. Its gutter is every band's.
  const { tops, reach } = indexOf(bands);
  const first = countBelow(reach, middle);
  const band = first < countBelow(tops, middle, true) ? bands[first]! : null;
  return band && clear(band.gutter) ? band : null;
}

/** The reading key of a part: a column band's parts are read column by column. */
export function flowKey(box: Box, position: number, bands: readonly ColumnBand[]): number[] {
  const band = bandOf(box, bands);
  if (!band) return [position, 0, position, box.x];
  const side = box.x + box.width / 2 < band.gutter ? 0 : 1;
  return [band.top, side, position, box.x];
}

/** The lines in reading order: a band's lines are split at its gutter, left column first. */
export function linesInReadingOrder(lines: readonly Line[], bands: readonly ColumnBand[]): Line[] {
  const lineBands = lines.map((line) => bandOf(line, bands));
  const members = new Map<ColumnBand, Line[]>();
  lineBands.forEach((band, index) => {
    if (!band) return;
    const bandLines = members.get(band);
    if (bandLines) bandLines.push(lines[index]!);
    else members.set(band, [lines[index]!]);
  });
  const ordered: Line[] = [];
  lineBands.forEach((band, index) => {
    if (!band) {
      ordered.push(lines[index]!);
      return;
    }
    const bandLines = members.get(band);
    // A band is read where its first line stands.
    if (!bandLines) return;
    members.delete(band);
    const boxes = bandLines.flatMap((line) => line.boxes);
    const leftSide = new Set(boxes.filter((b) => b.x + b.width / 2 < band.gutter));
    ordered.push(...groupLines([...leftSide]), ...groupLines(boxes.filter((b) => !leftSide.has(b))));
  });
  return ordered;
}

export function compareKeys(a: readonly number[], b: readonly number[]): number {
  for (let index = 0; index < a.length; index++) if (a[index] !== b[index]) return a[index]! - b[index]!;
  return 0;
}
