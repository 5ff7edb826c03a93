// Which stored drafts a page offers, and under what name a restored one comes back.
import type { DraftRecord } from "./drafts-store";

function isDraft(value: unknown): value is DraftRecord {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.text === "string" && typeof record.name === "string";
}

// A stored time that is not a finite number sorts as the oldest instead of breaking the order.
function sortTime(record: DraftRecord): number {
  return typeof record.updatedAt === "number" && Number.isFinite(record.updatedAt) ? record.updatedAt : 0;
}

/** Other pages' drafts, newest first. */
export function recoverableDrafts(records: readonly unknown[], pageId: string): DraftRecord[] {
  return records
    .filter(isDraft)
    .filter((record) => record.id !== pageId)
    .sort((a, b) => sortTime(b) - sortTime(a));
}

/** "notes.md" comes back as "notes-recovered.md", "notes" as "notes-recovered.md". */
export function recoveredName(name: string): string {
  return name.replace(/\.[^.]+$/, "") + "-recovered.md";
}
