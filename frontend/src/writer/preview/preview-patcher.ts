// Keeps the preview's DOM in step with the rendered blocks while touching only what
// changed: blocks are compared by their HTML, unchanged ones keep their nodes, and a block
// that only moved gets its source-line numbers rewritten.
import type { PreviewBlock } from "./preview-messages";

const MARKER = "quorvalex-preview-block";
const CHUNK_MAX = 64;
const CHUNK_SPLIT = 32;

interface SourceLine {
  node: Element;
  /** The number the block's HTML carried: 1 for the block's first line. */
  relative: number;
}

interface BlockRecord {
  /** Zero-based first source line; -1 until first placed. */
  line: number;
  html: string;
  /** Top-level nodes, the marker comment first. */
  nodes: ChildNode[];
  sourceLines: SourceLine[];
}

function newChunk(): HTMLDivElement {
  const chunk = document.createElement("div");
  chunk.className = "preview-chunk";
  return chunk;
}

function collectSourceLines(node: Node, into: SourceLine[]): void {
  if (!(node instanceof Element)) return;
  const lined = node.hasAttribute("data-source-line") ? [node] : [];
  for (const element of [...lined, ...node.querySelectorAll("[data-source-line]")]) {
    into.push({ node: element, relative: Number(element.getAttribute("data-source-line")) });
  }
}

/** The last element whose `data-source-line` is at most `line`, by binary search. */
export function findSourceLineNode(elements: readonly Element[], line: number): Element | undefined {
  let low = 0;
  let high = elements.length - 1;
  let found: Element | undefined;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (Number(elements[middle]!.getAttribute("data-source-line")) <= line) {
      found = elements[middle];
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

export class PreviewPatcher {
  private blocks: BlockRecord[] = [];
  private lineNodes: Element[] = [];

  constructor(private readonly container: HTMLElement) {}

  get sourceLineNodes(): readonly Element[] {
    return this.lineNodes;
  }

  clear(): void {
    this.blocks = [];
    this.lineNodes = [];
    this.container.replaceChildren();
  }

  /** True when the DOM or any source line changed. */
  render(next: readonly PreviewBlock[]): boolean {
    let emptied = false;
    if (this.blocks.length === 0 && this.container.firstChild) {
      this.container.replaceChildren();
      emptied = true;
    }
    const old = this.blocks;
    const most = Math.min(old.length, next.length);
    let prefix = 0;
    while (prefix < most && old[prefix]!.html === next[prefix]!.html) prefix++;
    let suffix = 0;
    while (suffix < most - prefix && old[old.length - 1 - suffix]!.html === next[next.length - 1 - suffix]!.html) {
      suffix++;
    }
    const kept = old.slice(0, prefix);
    const removed = old.slice(prefix, old.length - suffix);
    const trailing = old.slice(old.length - suffix);
    const fresh = this.parse(next.slice(prefix, next.length - suffix));

    const touched = new Set<Element>();
    this.remove(removed, touched);
    if (fresh.length > 0) this.insert(fresh, kept.at(-1), trailing[0], touched);

    this.blocks = [...kept, ...fresh, ...trailing];
    const structural = emptied || removed.length > 0 || fresh.length > 0;
    if (structural) this.spliceLineNodes(kept, removed, fresh);
    const renumbered = this.renumber(next);
    this.rechunk(touched, prefix, prefix + fresh.length);
    return structural || renumbered;
  }

  /** The source-line nodes of the removed blocks give way to those of the fresh ones. */
  private spliceLineNodes(kept: readonly BlockRecord[], removed: readonly BlockRecord[], fresh: readonly BlockRecord[]): void {
    let at = 0;
    for (const record of kept) at += record.sourceLines.length;
    let count = 0;
    for (const record of removed) count += record.sourceLines.length;
    const added = fresh.flatMap((record) => record.sourceLines.map((entry) => entry.node));
    this.lineNodes.splice(at, count, ...added);
  }

  private parse(blocks: readonly PreviewBlock[]): BlockRecord[] {
    if (blocks.length === 0) return [];
    const template = document.createElement("template");
    template.innerHTML = blocks.map((block) => `<!--${MARKER}-->${block.html}`).join("");
    const records: BlockRecord[] = [];
    for (const node of [...template.content.childNodes]) {
      if (node.nodeType === Node.COMMENT_NODE && (node as Comment).data === MARKER) {
        const block = blocks[records.length]!;
        records.push({ line: -1, html: block.html, nodes: [], sourceLines: [] });
      }
      const current = records.at(-1);
      if (!current) throw new Error("Preview block boundary is missing.");
      current.nodes.push(node);
      collectSourceLines(node, current.sourceLines);
    }
    return records;
  }

  private remove(removed: readonly BlockRecord[], touched: Set<Element>): void {
    let index = 0;
    while (index < removed.length) {
      const chunk = removed[index]!.nodes[0]!.parentElement!;
      let last = index;
      while (last + 1 < removed.length && removed[last + 1]!.nodes[0]!.parentElement === chunk) last++;
      const range = document.createRange();
      range.setStartBefore(removed[index]!.nodes[0]!);
      range.setEndAfter(removed[last]!.nodes.at(-1)!);
      range.deleteContents();
      touched.add(chunk);
      index = last + 1;
    }
  }

  private insert(
    fresh: readonly BlockRecord[],
    before: BlockRecord | undefined,
    after: BlockRecord | undefined,
    touched: Set<Element>,
  ): void {
    const anchor = after?.nodes[0] ?? null;
    let chunk = anchor?.parentElement ?? before?.nodes[0]!.parentElement ?? null;
    if (!chunk) {
      chunk = newChunk();
      this.container.append(chunk);
    }
    const nodes = fresh.flatMap((record) => record.nodes);
    if (anchor) anchor.before(...nodes);
    else chunk.append(...nodes);
    touched.add(chunk);
  }

  private renumber(next: readonly PreviewBlock[]): boolean {
    let changed = false;
    this.blocks.forEach((record, index) => {
      const line = next[index]!.line;
      if (record.line === line) return;
      for (const entry of record.sourceLines) entry.node.setAttribute("data-source-line", String(line + entry.relative));
      record.line = line;
      changed = true;
    });
    return changed;
  }

  /** Splits or drops the touched chunks; they hold only blocks next to the changed run `from`..`to`. */
  private rechunk(touched: Set<Element>, from: number, to: number): void {
    const inTouched = (index: number) => touched.has(this.blocks[index]!.nodes[0]!.parentElement!);
    while (from > 0 && inTouched(from - 1)) from--;
    while (to < this.blocks.length && inTouched(to)) to++;
    const near = this.blocks.slice(from, to);
    for (const chunk of touched) {
      const inside = near.filter((record) => record.nodes[0]!.parentElement === chunk);
      if (inside.length === 0) {
        chunk.remove();
      } else if (inside.length > CHUNK_MAX) {
        const parts: HTMLDivElement[] = [];
        for (let start = 0; start < inside.length; start += CHUNK_SPLIT) {
          const part = newChunk();
          part.append(...inside.slice(start, start + CHUNK_SPLIT).flatMap((record) => record.nodes));
          parts.push(part);
        }
        chunk.replaceWith(...parts);
      }
    }
  }
}
