// Pieces of the Markdown source looked up in the text extracted from its PDF: content that
// went missing, changed or moved.
import type Token from "markdown-it/lib/token.mjs";
import { createMarkdown } from "../../shared/markdown-factory";
import { isPdfFontCovered } from "../../shared/pdf-font-coverage";
import { throwIfAborted } from "../../page/conversion-runtime";
import { normalForm, type ContentComparison, type SourceFragment } from "./review-records";

const PIECE = 120;
const MAX_FRAGMENTS = 1_000;
const MAX_DIFFERENCES = 30;
const BUDGET_MS = 2_000;
const YIELD_EVERY = 50;
const FLOW_MIN_LENGTH = 12;

export interface CompareOptions {
  signal?: AbortSignal;
}

const yieldToEvents = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

interface Collected {
  fragments: SourceFragment[];
  skipped: number;
  truncated: boolean;
}

function collectFragments(source: string, signal?: AbortSignal): Collected {
  const tokens = createMarkdown({ math: true }).parse(source, {});
  const collected: Collected = { fragments: [], skipped: 0, truncated: false };
  let line = 1;
  let kind: SourceFragment["kind"] = "text";
  const add = (content: string, fragmentKind: SourceFragment["kind"]) => {
    const codePoints = [...content];
    for (let start = 0; start < codePoints.length && !collected.truncated; start += PIECE) {
      const piece = codePoints.slice(start, start + PIECE).join("");
      if (normalForm(piece) === "") continue;
      if (collected.fragments.length >= MAX_FRAGMENTS) {
        collected.truncated = true;
        return;
      }
      // The writer prints what its font lacks as a code number, which no source text matches.
      if ([...piece].some((c) => !/\s/u.test(c) && !isPdfFontCovered(c.codePointAt(0)!))) {
        collected.skipped++;
        continue;
      }
      collected.fragments.push({ line, kind: fragmentKind, text: piece });
    }
  };
  const walk = (list: Token[]) => {
    for (const token of list) {
      throwIfAborted(signal);
      if (token.map) line = token.map[0] + 1;
      if (token.type === "heading_open") kind = "heading";
      else if (token.type === "heading_close") kind = "text";
      else if (token.type === "table_open") kind = "table";
      else if (token.type === "table_close") kind = "text";
      else if (token.type === "fence" || token.type === "code_block") add(token.content, "code");
      else if (token.type === "math_block" || token.type === "math_inline" || token.type === "image") collected.skipped++;
      else if (token.type === "inline" && token.children) {
        for (const child of token.children) {
          if (child.type === "text" || child.type === "code_inline") add(child.content, kind);
          else if (child.type === "math_inline" || child.type === "image") collected.skipped++;
        }
      }
    }
  };
  walk(tokens);
  return collected;
}

/** Non-overlapping occurrences of `needle` in `text`, counted no further than `limit`. */
function occurrences(text: string, needle: string, limit: number): { count: number; first: number } {
  let count = 0;
  let first = -1;
  for (let at = text.indexOf(needle); at !== -1 && count < limit; at = text.indexOf(needle, at + needle.length)) {
    if (count === 0) first = at;
    count++;
  }
  return { count, first };
}

export async function compareSourceText(source: string, pdfText: string, comparable: boolean, options: CompareOptions = {}): Promise<ContentComparison> {
  const { signal } = options;
  throwIfAborted(signal);
  const started = performance.now();
  const spent = () => performance.now() - started > BUDGET_MS;
  const { fragments, skipped, truncated: collectedTruncated } = collectFragments(source, signal);
  let truncated = collectedTruncated;
  const text = normalForm(pdfText);
  let examined = 0;
  let found = 0;
  const differences: SourceFragment[] = [];
  for (const fragment of fragments) {
    throwIfAborted(signal);
    if (spent()) {
      truncated = true;
      break;
    }
    examined++;
    if (text.includes(normalForm(fragment.text))) found++;
    else if (differences.length < MAX_DIFFERENCES) differences.push(fragment);
    if (examined % YIELD_EVERY === 0) await yieldToEvents();
  }
  const notLocated = examined - found;

  const prose = fragments.filter((f) => f.kind !== "table" && [...normalForm(f.text)].length >= FLOW_MIN_LENGTH);
  const groups = new Map<string, number>();
  for (const fragment of prose) groups.set(normalForm(fragment.text), (groups.get(normalForm(fragment.text)) ?? 0) + 1);
  const flow = { complete: false, repeatedGroups: 0, possibleMissingOccurrences: 0, uniqueFragments: 0, possibleOrderChanges: 0 };
  const positions = new Map<string, number>();
  let flowStopped = false;
  let visited = 0;
  for (const [form, size] of groups) {
    throwIfAborted(signal);
    if (spent()) {
      flowStopped = true;
      break;
    }
    const { count, first } = occurrences(text, form, size + 1);
    if (size > 1) {
      flow.repeatedGroups++;
      if (count >= 1 && count < size) flow.possibleMissingOccurrences += size - count;
    } else if (count === 1) {
      flow.uniqueFragments++;
      positions.set(form, first);
    }
    if (++visited % YIELD_EVERY === 0) await yieldToEvents();
  }
  let previous = -1;
  for (const fragment of prose) {
    const position = positions.get(normalForm(fragment.text));
    if (position === undefined) continue;
    if (position < previous) flow.possibleOrderChanges++;
    previous = position;
  }
  flow.complete = comparable && !truncated && !flowStopped && skipped === 0;
  const status = examined === 0 && skipped > 0 ? "not-comparable" : !comparable || truncated || skipped > 0 ? "partial" : "complete";
  return { status, examined, found, notLocated, skipped, differences, flow };
}
