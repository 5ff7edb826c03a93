// The Enter rule for Markdown lists and block quotes, as a pure function of one line.

/** A change relative to the start of the caret's line; `caret` is the new caret offset from that start. */
export interface LineChange {
  from: number;
  to: number;
  insert: string;
  caret: number;
}

const listItem = /^(\s*)((?:>\s*)*)(?:([-+*])\s+(?:(\[[ xX]\])\s*)?|(\d+)([.)])\s+)/;
const quoteLine = /^(\s*)((?:>\s*)+)/;
const lastQuoteGroup = />\s*$/;

/** The marker that follows a list item, or null when its number cannot be counted on exactly. */
function nextMarker(item: RegExpExecArray): string | null {
  const [, , , bullet, task, digits, delimiter] = item;
  if (bullet !== undefined) return task === undefined ? `${bullet} ` : `${bullet} [ ] `;
  const next = Number.parseInt(digits!, 10) + 1;
  return Number.isSafeInteger(next) ? `${next}${delimiter} ` : null;
}

function endBlock(indent: string, quote: string, caret: number): LineChange {
  const kept = indent + quote.replace(lastQuoteGroup, "");
  return { from: 0, to: caret, insert: kept, caret: kept.length };
}

function breakLine(prefix: string, caret: number): LineChange {
  const insert = "\n" + prefix;
  return { from: caret, to: caret, insert, caret: caret + insert.length };
}

/** What Enter does at `caret` in `line`: continue or end a list item or quote, or null to leave it to the default. */
export function continueMarkup(line: string, caret: number): LineChange | null {
  const before = line.slice(0, caret);
  const atEnd = caret >= line.length;
  const item = listItem.exec(before);
  const marker = item && nextMarker(item);
  if (item && marker !== null) {
    const [matched, indent, quote] = item as unknown as [string, string, string];
    if (atEnd && before.slice(matched.length).trim() === "") return endBlock(indent, quote, caret);
    return breakLine(indent + quote + marker, caret);
  }
  const quoted = quoteLine.exec(before);
  if (!quoted) return null;
  const [matched, indent, quote] = quoted as unknown as [string, string, string];
  if (atEnd && before.slice(matched.length).trim() === "") return endBlock(indent, quote, caret);
  return breakLine(indent + quote, caret);
}
