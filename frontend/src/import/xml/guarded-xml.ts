// Parsing the XML of an Office part with the web view's parser, inside limits: no document
// type or entity (so nothing expands), a node count and a depth, and a step to yield at
// every 256 nodes so a large part never holds the page.

export interface XmlGuard {
  maxNodes: number;
  maxDepth: number;
  damaged: string;
  tooComplex: string;
  /** Nodes counted so far; a guard shared by several parts counts across them. */
  nodes: number;
  /** Refuses a part's text before it is parsed (its size, for one). */
  admit(text: string): void;
}

const YIELD_EVERY = 256;
const DECLARATIONS = /<!(?:DOCTYPE|ENTITY)/i;

export function* guardedParse(text: string, guard: XmlGuard): Generator<void, Document, undefined> {
  guard.admit(text);
  if (DECLARATIONS.test(text)) throw new Error(guard.damaged);
  const parsed = new DOMParser().parseFromString(text, "application/xml");
  if (parsed.getElementsByTagNameNS("*", "parsererror").length > 0) throw new Error(guard.damaged);
  const stack: [Node, number][] = [[parsed, 0]];
  for (let entry = stack.pop(); entry; entry = stack.pop()) {
    const [node, depth] = entry;
    guard.nodes += 1;
    if (guard.nodes > guard.maxNodes || depth > guard.maxDepth) throw new Error(guard.tooComplex);
    if (guard.nodes % YIELD_EVERY === 0) yield;
    for (let child = node.lastChild; child; child = child.previousSibling) stack.push([child, depth + 1]);
  }
  return parsed;
}
