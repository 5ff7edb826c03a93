// How the preview's parser reads a line of text and asterisk delimiters: the flanking of
// each delimiter run, CommonMark's pairing of openers and closers (nearest opener first, the
// rule of 3 for runs that can both open and close) and the merging of two paired
// characters into strong emphasis, as markdown-it does them. The emphasis writer checks
// each way of writing a line against it before it picks one.

export interface TextItem {
  kind: "text";
  text: string;
}

export interface DelimiterItem {
  kind: "delimiter";
  /** One asterisk for italic, two for bold. */
  width: 1 | 2;
  /** The pair the delimiter belongs to: its opener and its closer share it. */
  pair: number;
}

export type LineItem = TextItem | DelimiterItem;

export interface Reading {
  /** The pairs that do not come back as themselves: a character unmatched or matched elsewhere. */
  failed: Set<number>;
  /** Per item: whether a text item shows bold and italic; undefined for a delimiter. */
  bold: boolean[];
  italic: boolean[];
}

// The characters markdown-it counts as white space, and its punctuation (P and S categories).
const WHITE_SPACE = /^[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u202f\u205f\u3000]$/u;
const PUNCTUATION = /^[\p{P}\p{S}]$/u;

export const isSpace = (ch: string): boolean => WHITE_SPACE.test(ch);
export const isPunctuation = (ch: string): boolean => PUNCTUATION.test(ch);

/** The first character of `text` (a whole code point), or "" when it is empty. */
export function firstOf(text: string): string {
  const code = text.codePointAt(0);
  return code === undefined ? "" : String.fromCodePoint(code);
}

/** The last character of `text` (a whole code point), or "" when it is empty. */
export function lastOf(text: string): string {
  const low = text.charCodeAt(text.length - 1);
  const high = text.charCodeAt(text.length - 2);
  const pair = low >= 0xdc00 && low <= 0xdfff && high >= 0xd800 && high <= 0xdbff;
  return text.slice(text.length - (pair ? 2 : 1));
}

function endsEscaping(text: string): boolean {
  let slashes = 0;
  while (slashes < text.length && text[text.length - 1 - slashes] === "\\") slashes++;
  return slashes % 2 === 1;
}

/** One asterisk as the parser holds it. */
interface Star {
  item: number;
  /** Position among all stars' tokens: consecutive within a run, with a gap between runs. */
  token: number;
  length: number;
  open: boolean;
  close: boolean;
  /** The star this opener pairs with, or -1. */
  end: number;
  /** The opener this closer pairs with, or -1. */
  from: number;
}

function flanking(before: string, after: string): { open: boolean; close: boolean } {
  const beforeSpace = isSpace(before);
  const afterSpace = isSpace(after);
  const beforePunctuation = isPunctuation(before);
  const afterPunctuation = isPunctuation(after);
  return {
    open: !afterSpace && (!afterPunctuation || beforeSpace || beforePunctuation),
    close: !beforeSpace && (!beforePunctuation || afterSpace || afterPunctuation),
  };
}

function starsOf(items: readonly LineItem[], before: string, after: string, failed: Set<number>): Star[] {
  const stars: Star[] = [];
  let token = 0;
  for (let k = 0; k < items.length; ) {
    if (items[k]!.kind !== "delimiter") {
      k++;
      continue;
    }
    let end = k;
    let length = 0;
    while (end < items.length && items[end]!.kind === "delimiter") length += (items[end++] as DelimiterItem).width;
    const previous = items[k - 1] as TextItem | undefined;
    const next = items[end] as TextItem | undefined;
    // A backslash before the run makes its first asterisk plain text.
    if (previous && endsEscaping(previous.text)) failed.add((items[k] as DelimiterItem).pair);
    const { open, close } = flanking(previous ? lastOf(previous.text) : before, next ? firstOf(next.text) : after);
    for (let at = k; at < end; at++) {
      for (let c = 0; c < (items[at] as DelimiterItem).width; c++) stars.push({ item: at, token: token++, length, open, close, end: -1, from: -1 });
    }
    token++;
    k = end;
  }
  return stars;
}

/** Openers to closers, nearest opener first, with the rule of 3 and the parser's skip lists. */
function pairStars(stars: Star[]): void {
  const bottoms = [-1, -1, -1, -1, -1, -1];
  const jumps: number[] = [];
  let header = 0;
  let lastToken = -2;
  for (let closerAt = 0; closerAt < stars.length; closerAt++) {
    const closer = stars[closerAt]!;
    jumps.push(0);
    if (lastToken !== closer.token - 1) header = closerAt;
    lastToken = closer.token;
    if (!closer.close) continue;
    const bottomKey = (closer.open ? 3 : 0) + (closer.length % 3);
    let openerAt = header - jumps[header]! - 1;
    let newBottom = openerAt;
    for (; openerAt > bottoms[bottomKey]!; openerAt -= jumps[openerAt]! + 1) {
      const opener = stars[openerAt]!;
      if (!opener.open || opener.end >= 0) continue;
      const odd =
        (opener.close || closer.open) &&
        (opener.length + closer.length) % 3 === 0 &&
        (opener.length % 3 !== 0 || closer.length % 3 !== 0);
      if (odd) continue;
      const lastJump = openerAt > 0 && !stars[openerAt - 1]!.open ? jumps[openerAt - 1]! + 1 : 0;
      jumps[closerAt] = closerAt - openerAt + lastJump;
      jumps[openerAt] = lastJump;
      closer.open = false;
      closer.from = openerAt;
      opener.end = closerAt;
      opener.close = false;
      newBottom = -1;
      lastToken = -2;
      break;
    }
    if (newBottom !== -1) bottoms[bottomKey] = newBottom;
  }
}

/** What the parser makes of `items`, with `before` and `after` the characters around them. */
export function readLine(items: readonly LineItem[], before = " ", after = " "): Reading {
  const failed = new Set<number>();
  const stars = starsOf(items, before, after, failed);
  pairStars(stars);

  // A pair comes back when each of its stars pairs with a star of the same pair.
  const pairOf = (star: Star) => (items[star.item] as DelimiterItem).pair;
  for (const star of stars) {
    const partner = star.end >= 0 ? stars[star.end] : star.from >= 0 ? stars[star.from] : undefined;
    if (!partner || pairOf(partner) !== pairOf(star)) failed.add(pairOf(star));
  }

  // Strong where two adjacent openers pair with two adjacent closers, else emphasis; the
  // marks then count up between each opener's item and its closer's.
  const boldDepth = new Array<number>(items.length + 1).fill(0);
  const italicDepth = new Array<number>(items.length + 1).fill(0);
  for (let k = stars.length - 1; k >= 0; k--) {
    const start = stars[k]!;
    if (start.end < 0) continue;
    const finish = stars[start.end]!;
    const previous = stars[k - 1];
    const strong =
      previous !== undefined &&
      previous.end === start.end + 1 &&
      previous.token === start.token - 1 &&
      stars[start.end + 1]!.token === finish.token + 1;
    const depth = strong ? boldDepth : italicDepth;
    depth[start.item + 1]! += 1;
    depth[finish.item]! -= 1;
    if (strong) k--;
  }
  const bold: boolean[] = [];
  const italic: boolean[] = [];
  let boldOpen = 0;
  let italicOpen = 0;
  for (let k = 0; k < items.length; k++) {
    boldOpen += boldDepth[k]!;
    italicOpen += italicDepth[k]!;
    bold.push(boldOpen > 0);
    italic.push(italicOpen > 0);
  }
  return { failed, bold, italic };
}
