// A block list sent as its change to the list the page already holds: the blocks kept at
// the start and the end, the new blocks between them, and how far the kept blocks moved.
// An edit in one paragraph of a long document then crosses to the page as that paragraph.
import type { BlockPatch, PreviewBlock } from "./preview-messages";

/** The patch that turns `base` into `next`; kept blocks are those with the same HTML. */
export function diffBlocks(baseId: number, base: readonly PreviewBlock[], next: readonly PreviewBlock[]): BlockPatch {
  const most = Math.min(base.length, next.length);
  let start = 0;
  while (start < most && base[start]!.html === next[start]!.html) start++;
  let end = 0;
  while (end < most - start && base[base.length - 1 - end]!.html === next[next.length - 1 - end]!.html) end++;

  const moves: number[] = [];
  let delta = 0;
  const kept = (index: number, baseIndex: number) => {
    const moved = next[index]!.line - base[baseIndex]!.line;
    if (moved === delta) return;
    moves.push(index, moved);
    delta = moved;
  };
  for (let i = 0; i < start; i++) kept(i, i);
  const shift = base.length - next.length;
  for (let i = next.length - end; i < next.length; i++) kept(i, i + shift);
  return { base: baseId, start, end, blocks: next.slice(start, next.length - end), moves };
}

/** The list a patch stands for, from the list it was made against. */
export function applyBlockPatch(base: readonly PreviewBlock[], patch: BlockPatch): PreviewBlock[] {
  const { start, end, blocks, moves } = patch;
  if (start + end > base.length) throw new Error("The preview patch does not fit its base list.");
  const length = start + blocks.length + end;
  const shift = base.length - length;
  const result: PreviewBlock[] = new Array(length);
  let run = 0;
  let delta = 0;
  const kept = (index: number, baseIndex: number) => {
    while (run < moves.length && moves[run]! <= index) {
      delta = moves[run + 1]!;
      run += 2;
    }
    const block = base[baseIndex]!;
    result[index] = delta === 0 ? block : { line: block.line + delta, html: block.html };
  };
  for (let i = 0; i < start; i++) kept(i, i);
  for (let i = 0; i < blocks.length; i++) result[start + i] = blocks[i]!;
  for (let i = length - end; i < length; i++) kept(i, i + shift);
  return result;
}
