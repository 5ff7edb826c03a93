// The stored update state: the statistics choice, the random installation id, the events
// waiting to be sent, and what the last checks found. A damaged store reads as statistics off.
import { isReleaseVersion } from "./release-version";

export const UPDATE_STATE_KEY = "quorvalex.updates.v1";
export const MAX_PENDING_EVENTS = 20;

export type UpdateEventKind =
  | "available" | "download_started" | "download_completed" | "install_requested" | "install_failed" | "version_started";
export type UpdatePlatform = "windows" | "macos" | "linux" | "unknown";

export interface UpdateEvent {
  kind: UpdateEventKind;
  from: string;
  to: string;
  platform: UpdatePlatform;
  day: string;
}

export interface UpdateState {
  statistics: boolean;
  installation?: string;
  pending: UpdateEvent[];
  lastVersion?: string;
  checkedAt?: number;
  manifest?: { version: string };
  dismissed?: string;
}

const KINDS: readonly string[] = [
  "available", "download_started", "download_completed", "install_requested", "install_failed", "version_started",
];
const PLATFORMS: readonly string[] = ["windows", "macos", "linux", "unknown"];
const INSTALLATION_ID = /^[0-9a-fA-F-]{36}$/;
const DAY = /^\d{4}-\d{2}-\d{2}$/;

export const isInstallationId = (value: unknown): value is string =>
  typeof value === "string" && INSTALLATION_ID.test(value);

function readEvent(value: unknown): UpdateEvent | null {
  if (typeof value !== "object" || value === null) return null;
  const { kind, from, to, platform, day } = value as Record<string, unknown>;
  if (typeof kind !== "string" || !KINDS.includes(kind) || !isReleaseVersion(from) || !isReleaseVersion(to)) return null;
  if (typeof platform !== "string" || !PLATFORMS.includes(platform) || typeof day !== "string" || !DAY.test(day)) return null;
  return { kind: kind as UpdateEventKind, from, to, platform: platform as UpdatePlatform, day };
}

export function readUpdateState(): UpdateState {
  let stored: unknown;
  try {
    stored = JSON.parse(localStorage.getItem(UPDATE_STATE_KEY) ?? "{}");
  } catch {
    return { statistics: false, pending: [] };
  }
  const raw = (typeof stored === "object" && stored !== null ? stored : {}) as Record<string, unknown>;
  const state: UpdateState = { statistics: raw.statistics === true, pending: [] };
  if (isInstallationId(raw.installation)) state.installation = raw.installation;
  if (Array.isArray(raw.pending) && state.statistics && state.installation) {
    state.pending = raw.pending
      .slice(-MAX_PENDING_EVENTS)
      .map(readEvent)
      .filter((event): event is UpdateEvent => event !== null);
  }
  if (isReleaseVersion(raw.lastVersion)) state.lastVersion = raw.lastVersion;
  if (isReleaseVersion(raw.dismissed)) state.dismissed = raw.dismissed;
  const manifest = raw.manifest as Record<string, unknown> | undefined;
  if (typeof manifest === "object" && manifest !== null && isReleaseVersion(manifest.version)) {
    state.manifest = { version: manifest.version };
  }
  if (typeof raw.checkedAt === "number" && Number.isFinite(raw.checkedAt)) state.checkedAt = raw.checkedAt;
  return state;
}

export function writeUpdateState(state: UpdateState): void {
  try {
    localStorage.setItem(UPDATE_STATE_KEY, JSON.stringify(state));
  } catch {
    // Full or unavailable storage: the panel works on without it.
  }
}
