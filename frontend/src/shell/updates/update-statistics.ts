// The opt-in update statistics: anonymous events (versions, platform, day, a random
// installation id) queued in the update state and sent, oldest first, to the maker's web
// service only. Nothing here is ever shown to the user.
import { isDesktop } from "../../page/bridge";
import {
  MAX_PENDING_EVENTS, readUpdateState, writeUpdateState, type UpdateEvent, type UpdateEventKind, type UpdatePlatform,
  type UpdateState,
} from "./update-state";

/** The maker's web service, given to the build; the page's security policy allows it alone. */
const SERVICE_ORIGIN: string = import.meta.env.VITE_QUORVALEX_UPDATE_ORIGIN ?? "https://updates.quorvalex.invalid";
export const EVENTS_URL = `${SERVICE_ORIGIN}/api/desktop/events`;
const SEND_LIMIT_MS = 5_000;

export function updatePlatform(userAgent: string = navigator.userAgent): UpdatePlatform {
  const text = userAgent.toLowerCase();
  if (text.includes("windows")) return "windows";
  if (text.includes("mac")) return "macos";
  if (text.includes("linux")) return "linux";
  return "unknown";
}

const sameEvent = (a: UpdateEvent, b: UpdateEvent) =>
  a.kind === b.kind && a.from === b.from && a.to === b.to && a.platform === b.platform && a.day === b.day;

let sending = false;

export async function recordUpdateEvent(kind: UpdateEventKind, from: string, to: string): Promise<void> {
  const state = readUpdateState();
  if (!isDesktop || !state.statistics) return;
  state.installation ??= crypto.randomUUID();
  const event: UpdateEvent = { kind, from, to, platform: updatePlatform(), day: new Date().toISOString().slice(0, 10) };
  if (!state.pending.some((queued) => sameEvent(queued, event))) {
    state.pending = [...state.pending, event].slice(-MAX_PENDING_EVENTS);
  }
  writeUpdateState(state);
  await sendUpdateEvents();
}

async function post(event: UpdateEvent, installation: string): Promise<number> {
  const response = await fetch(EVENTS_URL, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ...event, installation }),
    credentials: "omit",
    redirect: "error",
    signal: AbortSignal.timeout(SEND_LIMIT_MS),
  });
  return response.ok ? 200 : response.status;
}

export async function sendUpdateEvents(): Promise<void> {
  if (!isDesktop || sending) return;
  sending = true;
  try {
    for (;;) {
      const state: UpdateState = readUpdateState();
      const oldest = state.pending[0];
      if (!state.statistics || !state.installation || !oldest) return;
      const status = await post(oldest, state.installation).catch(() => null);
      // Rejected as bad or too large: dropped, never retried. Anything else waits for later.
      if (status !== 200 && status !== 400 && status !== 413) return;
      const now = readUpdateState();
      now.pending = now.pending.filter((event) => !sameEvent(event, oldest));
      writeUpdateState(now);
    }
  } finally {
    sending = false;
  }
}

export function setStatistics(on: boolean): void {
  const state = readUpdateState();
  state.statistics = on;
  if (!on) {
    state.pending = [];
    delete state.installation;
  }
  writeUpdateState(state);
}
