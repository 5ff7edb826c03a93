// The native updater and process restart, as the page calls them through the bridge. A found
// update is a handle on the native side until it is closed.
import { invokeCommand, listenEvent } from "../../page/bridge";

export const CHECK_LIMIT_MS = 15_000;
export const DOWNLOAD_LIMIT_MS = 600_000;

export interface FoundUpdate {
  rid: number;
  version: string;
  notes: string;
}

export type DownloadEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

let nextChannel = 0;

/** Why this installation cannot update itself (a source build, no update server, another package manager), or null. */
export function updatesUnavailable(): Promise<string | null> {
  return invokeCommand<string | null>("updater:availability");
}

export function checkUpdate(): Promise<FoundUpdate | null> {
  return invokeCommand<FoundUpdate | null>("updater:check", { timeout: CHECK_LIMIT_MS });
}

/** Downloads and verifies; `onEvent` sees the progress of this download only. */
export async function downloadUpdate(rid: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = ++nextChannel;
  const stop = await listenEvent("updater:progress", (payload) => {
    const message = payload as (DownloadEvent & { channel: number }) | null;
    if (message?.channel === channel) onEvent(message);
  });
  try {
    await invokeCommand("updater:download", { rid, channel, timeout: DOWNLOAD_LIMIT_MS });
  } finally {
    stop();
  }
}

export function installUpdate(rid: number): Promise<unknown> {
  return invokeCommand("updater:install", { rid });
}

export function releaseUpdate(rid: number): Promise<unknown> {
  return invokeCommand("resources:close", { rid });
}

export function restartApplication(): Promise<unknown> {
  return invokeCommand("process:restart");
}
