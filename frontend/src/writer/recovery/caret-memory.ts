// Where the caret was in each recently opened file, keyed by the file's document id and
// kept in localStorage. A damaged store reads as empty; storage failures are not reported.

export interface CaretRecord {
  documentId: string;
  line: number;
  column: number;
  updatedAt: number;
}

const STORE_KEY = "quorvalex-writer-resume-v1";
const MAX_ITEMS = 50;
const DOCUMENT_ID = /^[0-9a-f]{64}$/i;

function isPosition(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 1;
}

function isCaretRecord(value: unknown): value is CaretRecord {
  if (typeof value !== "object" || value === null) return false;
  const item = value as Record<string, unknown>;
  return (
    typeof item.documentId === "string" &&
    DOCUMENT_ID.test(item.documentId) &&
    isPosition(item.line) &&
    isPosition(item.column) &&
    typeof item.updatedAt === "number" &&
    Number.isFinite(item.updatedAt)
  );
}

function readStore(): CaretRecord[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(STORE_KEY) ?? "{}");
    if (typeof stored !== "object" || stored === null) return [];
    const { version, items } = stored as Record<string, unknown>;
    if (version !== 1 || !Array.isArray(items)) return [];
    return items.filter(isCaretRecord);
  } catch {
    return [];
  }
}

export function readCaret(documentId: string): CaretRecord | undefined {
  if (!DOCUMENT_ID.test(documentId)) return undefined;
  return readStore().find((item) => item.documentId === documentId);
}

/** Puts the position first, drops the oldest beyond the limit; answers whether it was stored. */
export function rememberCaret(documentId: string, line: number, column: number): boolean {
  if (!DOCUMENT_ID.test(documentId) || !isPosition(line) || !isPosition(column)) return false;
  const items = [
    { documentId, line, column, updatedAt: Date.now() },
    ...readStore().filter((item) => item.documentId !== documentId),
  ].slice(0, MAX_ITEMS);
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify({ version: 1, items }));
    return true;
  } catch {
    return false;
  }
}
