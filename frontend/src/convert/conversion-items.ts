// The Converter's rows: one per source and output format, kept in the page's storage so the
// activity list survives a reload, and saved whole as the conversion report.
import type { OutputFormat } from "../shared/export-records";
import type { Source } from "../shared/source";

export type ConversionStatus =
  | "Queued"
  | "Reading"
  | "Converting"
  | "Saving"
  | "Completed"
  | "Failed"
  | "Cancelled"
  | "Interrupted";

/**
 * One output row. Members are created in this order, which is also their order in storage
 * and in the report. A row read back from storage is only known to have a text `name` and a
 * text `status`; its other members are as they were stored.
 */
export interface ConversionItem {
  name: string;
  sourceIndex: number;
  format: OutputFormat;
  status: ConversionStatus;
  time: string;
  message: string;
  path?: string;
  bytes?: number;
  pageCount?: number;
}

export const ACTIVITY_KEY = "quorvalex.conversion-report.v1";
const STORED_MAX = 100;
const REPORT_MAPPING = "Text/table conversion with simplified layout; review OCR results.";

const FINISHED: ReadonlySet<string> = new Set(["Completed", "Failed", "Cancelled", "Interrupted"]);
const UNDER_WAY: ReadonlySet<string> = new Set(["Queued", "Reading", "Converting", "Saving"]);
/** How far into its row an active stage is, for the progress bar. A map: a stored status may be any text,
 * "constructor" too, which an object's prototype would answer. */
const STAGE_WEIGHT: ReadonlyMap<string, number> = new Map([["Reading", 0.15], ["Converting", 0.5], ["Saving", 0.9]]);

export function isFinished(item: ConversionItem): boolean {
  return FINISHED.has(item.status);
}

export function isActive(item: ConversionItem): boolean {
  return STAGE_WEIGHT.has(item.status);
}

/** Rows that "Retry unfinished" would run again. */
export function canRetry(item: ConversionItem): boolean {
  return item.status === "Failed" || item.status === "Cancelled" || item.status === "Interrupted";
}

function isStoredRow(value: unknown): value is ConversionItem {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const row = value as Record<string, unknown>;
  return typeof row.name === "string" && typeof row.status === "string";
}

/**
 * The stored activity list. A row that was queued or under way when the page was left can
 * never finish now: it reads back as Interrupted.
 */
export function readStoredItems(storage: Pick<Storage, "getItem">): ConversionItem[] {
  let stored: unknown;
  try {
    stored = JSON.parse(storage.getItem(ACTIVITY_KEY) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  return stored
    .slice(0, STORED_MAX)
    .filter(isStoredRow)
    .map((row) => (UNDER_WAY.has(row.status) ? { ...row, status: "Interrupted" } : row));
}

export function storeItems(storage: Pick<Storage, "setItem">, items: readonly ConversionItem[]): void {
  try {
    storage.setItem(ACTIVITY_KEY, JSON.stringify(items.slice(0, STORED_MAX)));
  } catch {
    // Storage full or off: the list lives on in the page.
  }
}

/** For each source in pick order, one queued row per chosen format; a read error shows at once. */
export function makeItems(sources: readonly Source[], formats: readonly OutputFormat[], now: string): ConversionItem[] {
  return sources.flatMap((source, sourceIndex) =>
    formats.map((format) => ({
      name: source.name,
      sourceIndex,
      format,
      status: "Queued" as const,
      time: now,
      message: source.error ?? "",
    })),
  );
}

export interface BatchProgress {
  /** 0 to 1. */
  value: number;
  finished: number;
  total: number;
  /** The first row under way, if any. */
  active?: ConversionItem;
}

export function batchProgress(items: readonly ConversionItem[]): BatchProgress {
  const finished = items.filter(isFinished).length;
  const active = items.find(isActive);
  const total = items.length;
  const weight = active ? STAGE_WEIGHT.get(active.status)! : 0;
  return { value: total === 0 ? 0 : (finished + weight) / total, finished, total, active };
}

/** The pieces of the closing summary "{C} completed · {F} failed · {X} cancelled". */
export function summaryParts(items: readonly ConversionItem[]) {
  const count = (status: ConversionStatus) => items.filter((item) => item.status === status).length;
  const failed = count("Failed");
  return { completed: `${count("Completed")} completed`, failed: { count: failed, text: `${failed} failed` }, cancelled: `${count("Cancelled")} cancelled` };
}

/** The report file: the whole list, indented by two spaces. */
export function conversionReport(items: readonly ConversionItem[], createdAt: string): string {
  return JSON.stringify({ version: 1, createdAt, mapping: REPORT_MAPPING, items }, null, 2);
}
